/*
 * Exercises QELImageButton and QELArrowButton by calling their mouse handlers, hit test and paint
 * methods directly, then checking state and rendered pixels instead of going through a window.
 * HintRecorder stands in for the help manager so the hints sent can be counted. PaintedArrow wraps
 * an arrow button with a look-and-feel whose button and outline colours are set, and paints it
 * into a fresh transparent image for pixel checks. The image-button tests cover the hit box edges,
 * the hover bubble's text and size following the toggle state, and when hints are sent. The arrow
 * tests cover the chevron's placement, direction, shadow, filled style and connected-edge corners.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "widgets/QELImageButton.h"

#include "WaitUntil.h"

using namespace widget_test;

namespace
{
// Stands in for the help manager and keeps every hint it is asked to show, in arrival order, so a
// test can check both how many were shown and which.
struct HintRecorder : juce::ContextualHelpManager
{
    void showHint (juce::Component*, juce::String hint) override { hints.add (hint); }
    juce::StringArray hints;
};

/** An arrow button painted into an image with an opaque blue button colour. */
struct PaintedArrow
{
    // Both colour IDs get the same value, so the background and the outline paint in one colour.
    // The 40 by 56 size matches the area that the pixel coordinates in the arrow tests assume.
    explicit PaintedArrow (float direction = 0.0f) : button ("arrow", direction, juce::Colours::white)
    {
        laf.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2050d0));
        laf.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff2050d0));
        button.setLookAndFeel (&laf);
        button.setSize (40, 56);
    }
    // Detaches the look-and-feel so the button holds no pointer to it once the wrapper goes.
    ~PaintedArrow() { button.setLookAndFeel (nullptr); }

    // Each call paints into a new cleared ARGB image, so up and down renderings never mix. The
    // mouse-over flag is always false here.
    juce::Image paint (bool down)
    {
        juce::Image image (juce::Image::ARGB, 40, 56, true);
        juce::Graphics g (image);
        button.paintButton (g, false, down);
        return image;
    }

    juce::LookAndFeel_V4 laf;
    juce::QELArrowButton button;
};
} // namespace

// With the hit box on, the top row and the left column are expected to miss, while the far corner
// (29, 19) of a 30 by 20 button still hits.
TEST (QELImageButton, HitBoxIsStrict)
{
    juce::QELImageButton button;
    button.setSize (30, 20);
    button.useHitBox = true;
    EXPECT_FALSE (button.hitTest (0, 10));
    EXPECT_FALSE (button.hitTest (10, 0));
    EXPECT_TRUE (button.hitTest (29, 19));
    EXPECT_TRUE (button.hitTest (1, 1));
}

TEST (QELImageButton, BubbleTextFollowsTheToggleAtOnce)
{
    juce::Component parent;
    parent.setBounds (0, 0, 300, 200);
    juce::QELImageButton button;
    parent.addAndMakeVisible (button);
    button.setBounds (100, 80, 40, 20);
    button.setClickingTogglesState (true);
    button.popupEnabled = true;
    button.popupParent = &parent;
    button.popupTextOff = "Favourite";
    button.popupTextOn = "Unfavourite";
    button.popupInset = { 5, 3 };

    // Hovering creates the bubble with the off text and starts a 2000 ms timer.
    button.mouseMove (mouseAt (button, { 10, 10 }));
    ASSERT_NE (button.popup, nullptr);
    EXPECT_EQ (button.popup->text, "Favourite");
    EXPECT_TRUE (button.popup->isTimerRunning());
    EXPECT_EQ (button.popup->getTimerInterval(), 2000);

    // triggerClick posts the click, so the toggle only changes once the message loop runs, and
    // waitUntil pumps until it does. The bubble is then expected to show the on text without
    // another mouse move.
    button.triggerClick();
    ASSERT_TRUE (
        test_support::waitUntil ([&] { return button.getToggleState(); }, "the posted click to toggle the button"));
    ASSERT_NE (button.popup, nullptr);
    EXPECT_EQ (button.popup->text, "Unfavourite");

    // Content width is the text width plus 18, and height is the font height times 1.6, truncated
    // to int.
    int w = 0, h = 0;
    button.popup->getContentSize (w, h);
    EXPECT_EQ (w, button.popup->font.getStringWidth ("Unfavourite") + 18);
    EXPECT_EQ (h, (int) (button.popup->font.getHeight() * 1.6f));

    // Leaving the button destroys the bubble instead of only hiding it.
    button.mouseExit (mouseAt (button, { 50, 10 }));
    EXPECT_EQ (button.popup, nullptr);
}

TEST (QELImageButton, HintOnlyWithText)
{
    HintRecorder help;
    juce::QELImageButton button;
    button.setSize (20, 20);
    button.helpManager = &help;

    // No hint is set yet, so this move sends nothing.
    button.mouseMove (mouseAt (button, { 5, 5 }));
    button.setHint ("Next preset");
    button.mouseMove (mouseAt (button, { 5, 5 }));
    EXPECT_EQ (button.getHint(), "Next preset");
    // With hints off the move is ignored, and an empty hint is ignored too, so only the one hint
    // from the enabled move is recorded.
    button.hintEnabled = false;
    button.mouseMove (mouseAt (button, { 5, 5 }));
    button.hintEnabled = true;
    button.setHint ("");
    button.mouseMove (mouseAt (button, { 5, 5 }));

    EXPECT_EQ (help.hints, juce::StringArray ("Next preset"));
}

TEST (QELArrowButton, ArrowFitsTheStyleArea)
{
    juce::QELArrowButton button ("prev", 0.0f, juce::Colours::white);
    button.setSize (40, 56);
    // In the default style the chevron is expected to span x 13.333 to 23.333 and y 14 to 42 in a
    // 40 by 56 button.
    const auto bounds = button.getPlacedArrow().getBounds();
    EXPECT_NEAR (bounds.getX(), 13.333f, 1e-3);
    EXPECT_NEAR (bounds.getY(), 14.0f, 1e-4);
    EXPECT_NEAR (bounds.getWidth(), 10.0f, 1e-4);
    EXPECT_NEAR (bounds.getHeight(), 28.0f, 1e-4);

    // Style 1 spreads the arrow to a 6-point inset on the left, right and bottom: 6 to 34 across
    // the 40 width, and a bottom of 50 out of 56.
    button.arrowStyle = 1;
    const auto filled = button.getPlacedArrow().getBounds();
    EXPECT_NEAR (filled.getX(), 6.0f, 1e-4);
    EXPECT_NEAR (filled.getRight(), 34.0f, 1e-4);
    EXPECT_NEAR (filled.getBottom(), 50.0f, 1e-4);
}

TEST (QELArrowButton, DirectionTurnsTheChevron)
{
    // The chevron's middle point is its tip: left (x = 0) for direction 0, right (x = 1) for 0.5.
    for (auto [direction, tipX] : { std::pair { 0.0f, 0.0f }, { 0.5f, 1.0f } })
    {
        juce::QELArrowButton button ("a", direction, juce::Colours::white);
        // Each path element contributes its first point, so the chevron is expected to yield its
        // start, tip and end in unit coordinates.
        juce::Path::Iterator it (button.arrowPath);
        std::vector<juce::Point<float>> points;
        while (it.next())
            points.emplace_back (it.x1, it.y1);
        ASSERT_EQ (points.size(), 3u);
        EXPECT_NEAR (points[1].x, tipX, 1e-5);
        EXPECT_NEAR (points[1].y, 0.5f, 1e-5);
        // The start sits on the side opposite the tip.
        EXPECT_NEAR (points[0].x, 1.0f - tipX, 1e-5);
    }
}

TEST (QELArrowButton, PaintsTheChevronAndASmallerShadowWhenDown)
{
    PaintedArrow arrow;
    // The background is off so only the stroke and its shadow reach the image.
    arrow.button.drawBackground = false;
    const auto up = arrow.paint (false);
    const auto down = arrow.paint (true);

    // The stroke is white along the chevron: its tip at (13.3, 28), its ends at (23.3, 14) and (23.3, 42).
    EXPECT_GT (up.getPixelAt (14, 28).getBrightness(), 0.9f);
    // (18, 21) lies midway along the upper stroke, between the tip (13.3, 28) and the end (23.3,
    // 14).
    EXPECT_GT (up.getPixelAt (18, 21).getBrightness(), 0.9f);
    // Radius 4 reaches 3 pixels left of the tip, radius 2 does not.
    // Radius 4 reaches 5 pixels left of the tip's stroke, radius 2 does not.
    EXPECT_GT (up.getPixelAt (8, 28).getAlpha(), 0);
    EXPECT_EQ (down.getPixelAt (8, 28).getAlpha(), 0);
    // The far corner stays transparent, since neither the stroke nor its shadow reaches it.
    EXPECT_EQ (up.getPixelAt (2, 2).getAlpha(), 0);
}

TEST (QELArrowButton, FilledStyleFillsTheClosedChevron)
{
    PaintedArrow arrow;
    arrow.button.drawBackground = false;
    arrow.button.arrowStyle = 1;
    const auto image = arrow.paint (false);
    // The filled triangle spans (6, 6) to (34, 50) with its tip at (6, 28).
    EXPECT_EQ (image.getPixelAt (25, 28), juce::Colour (juce::Colours::white));
    EXPECT_EQ (image.getPixelAt (10, 28), juce::Colour (juce::Colours::white));
}

TEST (QELArrowButton, ConnectedSideHasSquareCorners)
{
    PaintedArrow arrow;
    arrow.button.setConnectedEdges (juce::Button::ConnectedOnRight);
    const auto image = arrow.paint (false);
    // The background is on here, so corner alpha shows its shape: only an edge joined to a
    // neighbour keeps square corners.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);   // rounded top left
    EXPECT_EQ (image.getPixelAt (0, 55).getAlpha(), 0);  // rounded bottom left
    EXPECT_GT (image.getPixelAt (39, 0).getAlpha(), 60); // square top right
    EXPECT_GT (image.getPixelAt (39, 55).getAlpha(), 60);

    // Clearing the connected edges rounds the right-hand corners again.
    arrow.button.setConnectedEdges (0);
    EXPECT_EQ (arrow.paint (false).getPixelAt (39, 0).getAlpha(), 0);
}
