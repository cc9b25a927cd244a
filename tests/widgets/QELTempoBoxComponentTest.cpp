/*
 * Drives a tempo box through synthesized mouse and keyboard events and checks the whole number its
 * label shows, what its listener and callback receive, how it lays out and what it paints. The
 * TempoBox fixture attaches a recorder before sizing the box. Its drag helper feeds the slider a
 * press, one move and a release. The tests expect a range of 1 to 960, with 100 points of drag
 * spanning it.
 */
#include <gtest/gtest.h>

#include "editor/GuiTestSupport.h"
#include "widgets/QELTempoBoxComponent.h"

namespace
{
struct TempoRecorder : juce::QELTempoBoxComponent::TempoListener
{
    void onTempoChange (float bpm) override { tempos.push_back (bpm); }
    std::vector<float> tempos;
};

/** A tempo box with a recording listener, laid out at 200 x 60. */
struct TempoBox
{
    TempoBox()
    {
        box.listener = &recorder;
        box.setSize (200, 60);
    }

    /** Drags the number vertically by dy points (negative is up). */
    void drag (float dy, juce::ModifierKeys mods = {})
    {
        auto& s = box.slider;
        // (25, 15) is the centre of the 50 x 30 slider that the box lays out at 200 x 60.
        const juce::Point<float> down { 25.0f, 15.0f };
        s.mouseDown (gui_test::mouseEvent (s, down, mods));
        s.mouseDrag (gui_test::mouseEvent (s, down.translated (0.0f, dy), mods));
        s.mouseUp (gui_test::mouseEvent (s, down.translated (0.0f, dy), mods));
    }

    // The recorder is declared before box, so it is built first and destroyed last, and it
    // outlives the raw pointer the box keeps to it.
    TempoRecorder recorder;
    juce::QELTempoBoxComponent box;
};
} // namespace

TEST (QELTempoBoxComponent, StartsAt120WithoutTellingAnyone)
{
    TempoBox t;
    EXPECT_EQ (t.box.label.getText(), "120");
    EXPECT_DOUBLE_EQ (t.box.slider.getValue(), 120.0);
    EXPECT_TRUE (t.recorder.tempos.empty());
    EXPECT_EQ (t.box.slider.getMouseDragSensitivity(), 100);
    EXPECT_FALSE (t.box.slider.popupEnabled);
}

TEST (QELTempoBoxComponent, DragGivesWholeTemposWithinTheRange)
{
    TempoBox t;
    float lastCallback = 0.0f;
    t.box.tempoCallback = [&] (float bpm) { lastCallback = bpm; };

    // Dragging down lowers the tempo. 200 points is two full ranges, so it stops at the bottom, 1.
    // The 300 points up then stop at the top, 960.
    t.drag (200.0f); // a full range is 100 points
    EXPECT_EQ (t.box.label.getText(), "1");
    t.drag (-300.0f);
    EXPECT_EQ (t.box.label.getText(), "960");
    EXPECT_FLOAT_EQ (lastCallback, 960.0f);

    // From 960, 33.3 points down is 0.333 of the 959-wide range, about 640.6. The value must land
    // on a whole tempo within 1 of that.
    t.drag (33.3f); // 0.333 of the range down
    const double value = t.box.slider.getValue();
    EXPECT_EQ (value, std::floor (value));
    EXPECT_EQ (t.box.label.getText(), juce::String ((int) value));
    EXPECT_FLOAT_EQ (t.recorder.tempos.back(), (float) value);
    EXPECT_NEAR (value, 960.0 - 0.333 * 959.0, 1.0);
}

TEST (QELTempoBoxComponent, TypedTempoIsLimitedToTheRange)
{
    TempoBox t;
    // The constructor posts an update of its own; delivering it and then clearing the record
    // leaves only what the typed entry causes.
    gui_test::deliverPostedCalls(); // the constructor's own update
    t.recorder.tempos.clear();

    // x 150 is right of the 50-wide number, so a double-click anywhere on the box itself opens the
    // entry.
    t.box.mouseDoubleClick (gui_test::mouseEvent (t.box, { 150.0f, 5.0f }, {}, 2));
    auto& entry = t.box.slider.getTextEntry();
    ASSERT_TRUE (entry.isVisible());
    EXPECT_EQ (entry.getParentComponent(), &t.box);
    EXPECT_EQ (entry.getText(), "120");

    // 1200 is above the top of the range, so the box should settle on 960.
    entry.setText ("1200", false);
    t.box.slider.textEditorReturnKeyPressed (entry);
    // the value is applied with an asynchronous notification
    EXPECT_TRUE (gui_test::pumpUntil ([&] { return t.box.label.getText() == "960"; }));
    ASSERT_FALSE (t.recorder.tempos.empty());
    EXPECT_FLOAT_EQ (t.recorder.tempos.back(), 960.0f);
}

TEST (QELTempoBoxComponent, DoubleClickOnAChildIsIgnored)
{
    TempoBox t;
    // The event's component is the image, a child of the box, so no entry opens.
    t.box.mouseDoubleClick (gui_test::mouseEvent (t.box.image, { 1.0f, 1.0f }, {}, 2));
    EXPECT_FALSE (t.box.slider.getTextEntry().isVisible());
}

TEST (QELTempoBoxComponent, CtrlClickGoesToTheBottomOfTheRange)
{
    TempoBox t;
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    gui_test::click (t.box.slider, { 25.0f, 15.0f }, ctrl);
    EXPECT_EQ (t.box.label.getText(), "1");
    EXPECT_FLOAT_EQ (t.recorder.tempos.back(), 1.0f);
}

TEST (QELTempoBoxComponent, LayoutFollowsTheImageAndScale)
{
    TempoBox t;
    EXPECT_EQ (t.box.label.getBounds(), juce::Rectangle<int> (0, 17, 50, 30));
    EXPECT_EQ (t.box.slider.getBounds(), t.box.label.getBounds());
    EXPECT_FLOAT_EQ (t.box.label.getFont().getHeight(), 30.0f); // 0.15 x 200

    // A 20 x 10 image at scale 2 takes 40 x 20, so the number starts at x 40. The font follows the
    // width: 0.15 x 300 = 45.
    t.box.image.setImage (juce::Image (juce::Image::ARGB, 20, 10, true));
    t.box.scale = 2.0f;
    t.box.setSize (300, 60);
    EXPECT_EQ (t.box.image.getBounds(), juce::Rectangle<int> (0, -2, 40, 20));
    EXPECT_EQ (t.box.label.getBounds(), juce::Rectangle<int> (40, 34, 100, 60));
    EXPECT_EQ (t.box.slider.getBounds(), t.box.label.getBounds());
    EXPECT_FLOAT_EQ (t.box.label.getFont().getHeight(), 45.0f);
}

TEST (QELTempoBoxComponent, PaintsOnlyTheNumber)
{
    TempoBox t;
    // White text makes the number's pixels opaque. Any pixel with alpha above zero counts as ink,
    // so everything outside the number must stay fully transparent.
    t.box.label.setColour (juce::Label::textColourId, juce::Colours::white);
    const auto image = gui_test::paint (t.box);
    const auto number = t.box.label.getBounds();

    int inkInside = 0, inkOutside = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ++(number.contains (x, y) ? inkInside : inkOutside);
    EXPECT_GT (inkInside, 50);
    EXPECT_EQ (inkOutside, 0);
}
