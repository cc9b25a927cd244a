// The product's editor in a real window, driven through its window's own mouse and modifier-key entry points, so
// that JUCE finds the component under the pointer, sends enter, exit, press, drag and release as it does for a
// person's mouse, and the event modifiers are the keys held now.
#include "core/Params.h"
#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "plugin/ScopedHome.h"
#include "plugin/window/GestureRecorder.h"
#include "plugin/window/RealWindowTest.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace
{
using tessaro::test::GestureRecorder;
using test_support::deliverPostedCalls;
using test_support::waitUntil;

/** The editor shown in a window of its own, and the pointer as its window's peer receives it. */
struct FaceGestureWindowTest : tessaro::test::RealWindowTest
{
    tessaro::test::ScopedHome home;
    OrvaneTessaroAudioProcessor processor;
    std::unique_ptr<OrvaneTessaroAudioProcessorEditor> editor;

    void SetUp() override
    {
        RealWindowTest::SetUp();
        if (IsSkipped())
            return;
        // The real pointer away from where the window opens, so that only this test's events move it.
        auto& desktop = juce::Desktop::getInstance();
        desktop.getMainMouseSource().setScreenPosition (
            desktop.getDisplays().getTotalBounds (true).getBottomRight().toFloat() - juce::Point<float> (2.0f, 2.0f));
        editor = std::make_unique<OrvaneTessaroAudioProcessorEditor> (processor);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setTopLeftPosition (0, 0);
        editor->setVisible (true);
        ASSERT_TRUE (waitUntil ([&] { return editor->isShowing() && editor->getPeer() != nullptr; }, "the editor"));
        deliverPostedCalls();
    }

    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor.get());
            editor->removeFromDesktop();
            editor.reset();
        }
        deliverPostedCalls();
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.parameters.getParameter (id); }

    float valueOf (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    /** Where `point` of `component` lies in the window. */
    juce::Point<float> inWindow (juce::Component& component, juce::Point<int> point)
    {
        return editor->getLocalPoint (&component, point).toFloat();
    }

    /** The pointer at `position` in the window (far outside it to leave), with `keys` and `buttons` held; the
        keys are what JUCE then reports as held now. */
    void pointer (juce::Point<float> position, juce::ModifierKeys keys, juce::ModifierKeys buttons = {})
    {
        juce::ModifierKeys::currentModifiers = keys.withFlags (buttons.getRawFlags());
        editor->getPeer()->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys::currentModifiers,
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::Time::currentTimeMillis());
    }

    /** A key change the window hears (the keyboard focus is on it). */
    void keysHeard (juce::ModifierKeys keys)
    {
        juce::ModifierKeys::currentModifiers = keys;
        editor->getPeer()->handleModifierKeysChange();
    }
};

const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const juce::Point<float> outside { -400.0f, -400.0f };
} // namespace

// Shift held over the delay place shows the feedback arc; the pointer leaves the window, Shift is released out
// there (the window hears no key), and the pointer comes back: whether it moves over the face first or presses at
// once, a plain drag in the delay place moves the delay time, not the feedback.
TEST_F (FaceGestureWindowTest, ShiftReleasedOutsideTheWindowThenAPlainDragMovesTheDelayTime)
{
    auto& space = editor->mainPanel.spacePanel;
    parameter (Params::paramSpaceDelaySync).setValueNotifyingHost (0.0f); // the millisecond arc
    const auto place = inWindow (space, { 101, 530 });                    // the delay place's top band
    const auto above = inWindow (space, { 101, 490 });

    for (const bool movesFirst : { true, false })
    {
        SCOPED_TRACE (movesFirst ? "moving over the face first" : "pressing at once");
        parameter (Params::paramSpaceDelayTime).setValueNotifyingHost (0.2f);
        pointer (place, {});
        keysHeard (shift);
        ASSERT_TRUE (space.delayFeedbackArc.isVisible());
        pointer (outside, shift);
        juce::ModifierKeys::currentModifiers = {}; // released out there: no key event reaches the window

        const float feedbackBefore = valueOf (Params::paramSpaceDelayFeedback);
        const float timeBefore = valueOf (Params::paramSpaceDelayTime);
        GestureRecorder feedbackHost (parameter (Params::paramSpaceDelayFeedback));
        GestureRecorder timeHost (parameter (Params::paramSpaceDelayTime));

        if (movesFirst)
            pointer (place + juce::Point<float> (2.0f, 0.0f), {});
        pointer (place, {}, leftButton);
        pointer (above, {}, leftButton);
        pointer (above, {});

        EXPECT_FALSE (space.delayFeedbackArc.isVisible());
        EXPECT_TRUE (space.delayTimeArc.isVisible());
        EXPECT_EQ (valueOf (Params::paramSpaceDelayFeedback), feedbackBefore);
        EXPECT_TRUE (feedbackHost.events().empty());
        EXPECT_GT (valueOf (Params::paramSpaceDelayTime), timeBefore);
        const auto events = timeHost.events();
        ASSERT_GE (events.size(), 3u);
        EXPECT_EQ (events.front(), "begin");
        EXPECT_EQ (events.back(), "end");
        EXPECT_EQ (std::count (events.begin(), events.end(), "begin"), 1);
        pointer (outside, {});
    }
}

// Shift held over the face and released while another window has the keyboard; the pointer goes over the Gain
// panel, then straight back onto the delay place. Over Gain the Space panel shows the note arc and "Time" again; on
// the place neither caption shows, and no value but the note arc's.
TEST_F (FaceGestureWindowTest, ShiftReleasedUnheardShowsTheTimeArcAgainOverGainAndBack)
{
    auto& space = editor->mainPanel.spacePanel;
    parameter (Params::paramSpaceDelaySync).setValueNotifyingHost (1.0f); // the note arc
    pointer (inWindow (space, { 10, 500 }), {});
    keysHeard (shift);
    deliverPostedCalls();
    ASSERT_TRUE (space.feedbackCaption.isVisible());
    juce::ModifierKeys::currentModifiers = {}; // released where the window hears no key

    pointer (inWindow (editor->mainPanel.gainPanel, { 100, 500 }), {});
    deliverPostedCalls();
    EXPECT_TRUE (space.delayNoteArc.isVisible());
    EXPECT_FALSE (space.delayFeedbackArc.isVisible());
    EXPECT_TRUE (space.delayTimeCaption.isVisible());
    EXPECT_FALSE (space.feedbackCaption.isVisible());

    pointer (inWindow (space, { 101, 530 }), {});
    deliverPostedCalls();
    EXPECT_TRUE (space.delayNoteArc.isVisible());
    EXPECT_FALSE (space.delayTimeCaption.isVisible());
    EXPECT_FALSE (space.feedbackCaption.isVisible());
    EXPECT_EQ (space.delayFeedbackArc.getPopup(), nullptr);
    EXPECT_EQ (space.delayTimeArc.getPopup(), nullptr);
    pointer (outside, {});
}

// A click on an arrow of a type selector in the window reaches the host as one gesture per step.
TEST_F (FaceGestureWindowTest, TypeSelectorArrowClicksAreOneGesturePerStep)
{
    auto& selector = *editor->mainPanel.gainPanel.typeSelector;
    const auto right = inWindow (selector.rightButton, selector.rightButton.getLocalBounds().getCentre());
    GestureRecorder host (parameter (Params::paramGainType));

    for (int step = 1; step <= 3; ++step)
    {
        pointer (right, {});
        pointer (right, {}, leftButton);
        pointer (right, {});
        EXPECT_EQ (valueOf (Params::paramGainType), (float) step);
    }
    std::vector<juce::String> threeGestures;
    for (int step = 0; step < 3; ++step)
        threeGestures.insert (threeGestures.end(), { "begin", "value", "end" });
    EXPECT_EQ (host.events(), threeGestures);
    EXPECT_EQ (selector.label.getText(), "Warm Tube");
}

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
/** The X server's own pointer and keyboard, driven through XTest as a person's hands drive them, with the
    keyboard focus on no window: the plug-in's window hears no key, only what its pointer events carry. */
struct ServerHands
{
    ServerHands() : display (XOpenDisplay (nullptr))
    {
        if (display != nullptr)
            shiftKey = XKeysymToKeycode (display, XK_Shift_L);
    }

    ~ServerHands()
    {
        if (display == nullptr)
            return;
        shift (false);
        XSetInputFocus (display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync (display, False);
        XCloseDisplay (display);
    }

    /** The keyboard to no window: key presses and releases reach no client. */
    void keyboardToNoWindow()
    {
        XSetInputFocus (display, None, RevertToNone, CurrentTime);
        XSync (display, False);
    }

    void shift (bool down)
    {
        XTestFakeKeyEvent (display, shiftKey, down ? True : False, CurrentTime);
        XSync (display, False);
    }

    /** The pointer to a point of the screen in one motion event. */
    void moveTo (juce::Point<int> screen)
    {
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XSync (display, False);
    }

    void button (bool down)
    {
        XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        XSync (display, False);
    }

    Display* display;
    KeyCode shiftKey = 0;
};
} // namespace

// With the real X server's keys and pointer, the keyboard on no window: Shift pressed away from the window and
// the pointer brought onto the delay place in one motion shows the feedback arc with its value at once; Shift
// released there, with no event reaching the plug-in and the pointer at rest, brings back the time arc with its
// value; a press without moving then edits the time, the arc in view.
TEST_F (FaceGestureWindowTest, ServerShiftAndPointerShowOneArcWithItsValueAndThePressEditsIt)
{
    ServerHands hands;
    int unused = 0;
    if (hands.display == nullptr || ! XTestQueryExtension (hands.display, &unused, &unused, &unused, &unused))
        GTEST_SKIP() << "no XTest on this display";
    auto& space = editor->mainPanel.spacePanel;
    parameter (Params::paramSpaceDelaySync).setValueNotifyingHost (0.0f); // the millisecond arc
    parameter (Params::paramSpaceDelayTime).setValueNotifyingHost (0.2f);
    deliverPostedCalls();
    int keysAsked = 0;
    space.keysHeldNow = [&, serverKeys = space.keysHeldNow]
    {
        ++keysAsked;
        return serverKeys();
    };
    const auto place = editor->localPointToGlobal (inWindow (space, { 101, 530 })).roundToInt();
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto onThePlace = [&]
    {
        auto* under = mouse.getComponentUnderMouse();
        return under == &space.delayTimeArc || under == &space.delayFeedbackArc;
    };
    const auto textsShown = [&]
    {
        juce::StringArray texts;
        for (auto* arc : { &space.delayTimeArc, &space.delayNoteArc, &space.delayFeedbackArc })
            if (auto* popup = arc->getPopup(); popup != nullptr && popup->isVisible())
                texts.add (popup->getText());
        for (auto* caption : { &space.delayTimeCaption, &space.feedbackCaption })
            if (caption->isVisible())
                texts.add (caption->getText());
        return texts;
    };
    const auto valueOfArc = [] (juce::QELSlider& arc) { return arc.getTextFromValue (arc.getValue()); };

    hands.keyboardToNoWindow();
    hands.shift (true);
    hands.moveTo (place);
    ASSERT_TRUE (waitUntil (onThePlace, "the pointer on the delay place"));
    deliverPostedCalls();
    EXPECT_TRUE (space.delayFeedbackArc.isVisible());
    EXPECT_FALSE (space.delayTimeArc.isVisible());
    EXPECT_EQ (textsShown(), juce::StringArray (valueOfArc (space.delayFeedbackArc)));

    // Shift released, pressed and released again with no key event reaching the window and the pointer at rest.
    for (const bool shiftDown : { false, true, false })
    {
        hands.shift (shiftDown);
        const int asked = keysAsked;
        ASSERT_TRUE (waitUntil ([&] { return keysAsked > asked; }, "the keys held asked for"));
        deliverPostedCalls();
        auto& shown = shiftDown ? space.delayFeedbackArc : space.delayTimeArc;
        auto& hidden = shiftDown ? space.delayTimeArc : space.delayFeedbackArc;
        EXPECT_TRUE (shown.isVisible()) << "Shift " << (shiftDown ? "down" : "up");
        EXPECT_FALSE (hidden.isVisible());
        EXPECT_EQ (textsShown(), juce::StringArray (valueOfArc (shown)));
    }

    const float feedbackBefore = valueOf (Params::paramSpaceDelayFeedback);
    const float timeBefore = valueOf (Params::paramSpaceDelayTime);
    GestureRecorder feedbackHost (parameter (Params::paramSpaceDelayFeedback));
    GestureRecorder timeHost (parameter (Params::paramSpaceDelayTime));
    hands.button (true);
    hands.moveTo (place - juce::Point<int> (0, 40));
    hands.button (false);
    ASSERT_TRUE (waitUntil ([&] { return ! timeHost.events().empty() && timeHost.events().back() == "end"; },
                            "the time's gesture ended"));
    EXPECT_GT (valueOf (Params::paramSpaceDelayTime), timeBefore);
    EXPECT_EQ (valueOf (Params::paramSpaceDelayFeedback), feedbackBefore);
    EXPECT_TRUE (feedbackHost.events().empty());
    EXPECT_TRUE (space.delayTimeArc.isVisible());
    hands.moveTo (editor->getScreenBounds().getBottomRight() + juce::Point<int> (50, 50));
}
