// What the Space panel's delay place shows (one arc, its caption or its value, never two texts) whatever order
// Shift, keyboard focus and the pointer change in. Events go through JUCE's own mouse and key dispatch, into a
// stand-in window that needs no display.

#include "panels/GainComponent.h"
#include "panels/SpaceComponent.h"

#include "PanelTestSupport.h"
#include "StandInPeer.h"

#include <array>
#include <optional>
#include <vector>

using namespace tessaro::gui;

namespace
{
using panel_test::StandInPeer;

/** What a step does. Keys "heard" reach the plug-in as key events; "unheard" ones are released or pressed
    while another window has the keyboard, so only later mouse events carry them. */
enum class Do
{
    shiftDown,
    shiftUp,
    shiftUpUnheard,
    shiftDownUnheard,
    keysAsked,
    altDown,
    altUp,
    toDelayPlace,
    alongDelayPlace,
    toSpacePanel,
    toGainPanel,
    outOfWindow,
    press,
    dragUp,
    release,
    focusSpace,
    focusGain,
    focusNothing,
    windowLosesFocus,
    windowGainsFocus,
    syncOff,
};

/** The Space panel beside the Gain panel in a window; a pointer and keys as a windowing system delivers them. */
struct Face : juce::Component
{
    // Puts the Space panel in the left 202 pixels and the Gain panel in the right 202. It points
    // all three arcs' clock at clockMs, so the one-second jump in each perform sets any timed
    // showing of value text. It also makes keysHeldNow report the keys the test holds, including
    // unheard changes, and count each query.
    Face (juce::AudioProcessorValueTreeState& state, QELComponentInitializer* initializer,
          OrvaneTessaroAudioProcessor& processor)
        : space (state, initializer, processor), gain (state, initializer, processor)
    {
        setSize (404, 706);
        space.setBounds (0, 0, 202, 706);
        gain.setBounds (202, 0, 202, 706);
        addAndMakeVisible (space);
        addAndMakeVisible (gain);
        // The three arcs read the same clock, so their timed text can never drift apart between
        // steps.
        for (auto* arc : { &space.delayTimeArc, &space.delayNoteArc, &space.delayFeedbackArc })
            arc->clock = [this] { return clockMs; };
        // An unheard Shift change reaches the panel only through this query or through a later
        // mouse event that carries currentModifiers. No key event brings it.
        space.keysHeldNow = [this]
        {
            // Counting queries lets Do::keysAsked wait until the panel has polled again, rather
            // than guessing how long that takes.
            ++keysAskedFor;
            return std::optional<juce::ModifierKeys> (keys);
        };
        addToDesktop (0);
        setVisible (true);
    }

    ~Face() override
    {
        // Moves the pointer out first, so the panel's hover state is settled through ordinary exit
        // events before the panel goes.
        pointerTo (outside);
        // currentModifiers is process-wide. Without this, a Shift left held at the end of one case
        // would reach the next case's Face.
        juce::ModifierKeys::currentModifiers = {};
        removeFromDesktop();
    }

    // JUCE calls this from addToDesktop. The component keeps the peer and frees it in
    // removeFromDesktop, so window only points at it.
    juce::ComponentPeer* createNewPeer (int, void*) override { return window = new StandInPeer (*this); }

    void perform (Do step)
    {
        clockMs += 1000.0; // a person's steps are far apart: the value text may show again at each
        switch (step)
        {
            // A heard key change updates currentModifiers and asks the window to dispatch a
            // modifier change, as a key event would.
            case Do::shiftDown: keysChange (keys.withFlags (juce::ModifierKeys::shiftModifier)); break;
            case Do::shiftUp: keysChange (keys.withoutFlags (juce::ModifierKeys::shiftModifier)); break;
            // An unheard change touches only keys. currentModifiers stays stale until the next
            // pointerTo, and no modifier change is dispatched.
            case Do::shiftUpUnheard: keys = keys.withoutFlags (juce::ModifierKeys::shiftModifier); break;
            case Do::shiftDownUnheard: keys = keys.withFlags (juce::ModifierKeys::shiftModifier); break;
            // Pumps messages until the panel has called keysHeldNow at least once more. For
            // example, with 4 queries so far it stops at the fifth. If pumpUntil gives up, the
            // expectation fails.
            case Do::keysAsked:
            {
                const int before = keysAskedFor;
                EXPECT_TRUE (gui_test::pumpUntil ([&] { return keysAskedFor > before; })) << "the keys held now";
                break;
            }
            case Do::altDown: keysChange (keys.withFlags (juce::ModifierKeys::altModifier)); break;
            case Do::altUp: keysChange (keys.withoutFlags (juce::ModifierKeys::altModifier)); break;
            case Do::toDelayPlace: pointerTo (delayPlace); break;
            case Do::alongDelayPlace: pointerTo (delayPlace + juce::Point<int> (3, 1)); break;
            case Do::toSpacePanel: pointerTo ({ 10, 500 }); break;
            case Do::toGainPanel: pointerTo ({ 300, 500 }); break;
            case Do::outOfWindow: pointerTo (outside); break;
            case Do::press:
                // Snapshots the parameters before the button goes down, so arcsEditedSincePress
                // measures only what this press and its drag changed.
                valuesAtPress = delayValues();
                buttons = juce::ModifierKeys::leftButtonModifier;
                // An event at the current spot with the left button now set reaches JUCE as a
                // press without a move.
                pointerTo (at);
                break;
            // Moves 60 pixels up with the button still held. The time and note parameters start at
            // 0.2, leaving room for the value to rise.
            case Do::dragUp: pointerTo (at - juce::Point<int> (0, 60)); break;
            case Do::release:
                // Clearing the button flag before an event at the same spot makes JUCE see a
                // release.
                buttons = 0;
                pointerTo (at);
                break;
            case Do::focusSpace: space.grabKeyboardFocus(); break;
            case Do::focusGain: gain.grabKeyboardFocus(); break;
            case Do::focusNothing: juce::Component::unfocusAllComponents(); break;
            case Do::windowLosesFocus:
                // focused is set before the handler runs, so isFocused already agrees while JUCE
                // reacts to the loss.
                window->focused = false;
                window->handleFocusLoss();
                break;
            case Do::windowGainsFocus:
                // Same order as the loss: the peer reports itself focused before JUCE handles the
                // gain.
                window->focused = true;
                window->handleFocusGain();
                break;
            case Do::syncOff:
                // Switches sync off through the parameter, as a host would see it. With sync off,
                // the cases expect the time arc where the note arc was.
                space.parameters.getParameter (Params::paramSpaceDelaySync)->setValueNotifyingHost (0.0f);
                break;
        }
        gui_test::deliverPostedCalls(); // JUCE follows a key change with a move of the pointer where it is
    }

    /** The arc in view ("time", "note", "feedback"; "none" or several when broken). */
    juce::String arcInView() const
    {
        // Collects every visible arc rather than the first one. A broken state therefore reads as
        // "none" or, for example, "time+feedback", and fails the check in the test.
        juce::StringArray shown;
        if (space.delayTimeArc.isVisible())
            shown.add ("time");
        if (space.delayNoteArc.isVisible())
            shown.add ("note");
        if (space.delayFeedbackArc.isVisible())
            shown.add ("feedback");
        return shown.isEmpty() ? "none" : shown.joinIntoString ("+");
    }

    /** The texts drawn over the delay place: captions and value bubbles, in child order. */
    juce::StringArray textsOverDelayPlace() const
    {
        juce::StringArray texts;
        // The time arc's bounds stand for the whole delay place. Any visible child overlapping
        // them counts as drawn over it.
        const auto place = space.delayTimeArc.getBounds();
        for (auto* child : space.getChildren())
        {
            if (! child->isVisible() || ! child->getBounds().intersects (place))
                continue;
            // Value bubbles are slider popup displays. Among labels, only the two delay captions
            // count, so other labels that overlap are ignored.
            if (auto* bubble = dynamic_cast<juce::QELSlider::PopupDisplayComponent*> (child))
                texts.add (bubble->getText());
            else if (child == &space.delayTimeCaption || child == &space.feedbackCaption)
                texts.add (static_cast<juce::Label*> (child)->getText());
        }
        return texts;
    }

    /** The caption and the value text of an arc. */
    std::pair<juce::String, juce::String> textsOf (const juce::String& arc)
    {
        // Any name other than "feedback" or "time" selects the note arc. The test has already
        // asserted one of the three names before this runs.
        auto& slider = arc == "feedback" ? space.delayFeedbackArc
                       : arc == "time"   ? space.delayTimeArc
                                         : space.delayNoteArc;
        // The time and note arcs share the caption "Time". Only the feedback arc has its own
        // caption.
        return { arc == "feedback" ? "Feedback" : "Time", slider.getTextFromValue (slider.getValue()) };
    }

    /** The values of the time, note and feedback parameters. */
    std::array<float, 3> delayValues() const
    {
        // Holds normalised parameter values, as getValue returns them, in the order time, note,
        // feedback.
        std::array<float, 3> values {};
        const juce::String ids[] = { Params::paramSpaceDelayTime, Params::paramSpaceDelayNote,
                                     Params::paramSpaceDelayFeedback };
        // Fixed at three to match ids and the three arcs.
        for (size_t i = 0; i < 3; ++i)
            values[i] = space.parameters.getParameter (ids[i])->getValue();
        return values;
    }

    /** The arcs whose parameters moved since the last press ("time", "note", "feedback"). */
    juce::String arcsEditedSincePress() const
    {
        const auto now = delayValues();
        const char* names[] = { "time", "note", "feedback" };
        juce::StringArray edited;
        for (size_t i = 0; i < 3; ++i)
            if (now[i] != valuesAtPress[i])
                edited.add (names[i]);
        return edited.isEmpty() ? "none" : edited.joinIntoString ("+");
    }

    /** JUCE has the pointer over the delay place: on one of its arcs (even one hidden since it got there). */
    bool overDelayPlace() const
    {
        // JUCE's record of what is under the main mouse source. It can still name an arc that was
        // hidden after the pointer arrived, which is why a hidden arc counts here.
        const auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        return under == &space.delayTimeArc || under == &space.delayNoteArc || under == &space.delayFeedbackArc;
    }

    SpaceComponent space;
    GainComponent gain;
    // Set in createNewPeer. Every event and focus change goes through it.
    StandInPeer* window = nullptr;
    // The keys the person holds, heard or not. keysChange and pointerTo copy them into
    // currentModifiers.
    juce::ModifierKeys keys;
    // Mouse button flags, merged into currentModifiers with keys at every event so Shift during a
    // drag keeps the left button held.
    int buttons = 0;
    // Where the last event was sent. press and release reuse it, and dragUp measures from it.
    juce::Point<int> at { -100, -100 };
    // Test time in milliseconds. It stamps each mouse event and feeds the arcs' clock, rising by
    // 1000 at each step.
    double clockMs = 10000.0;
    int keysAskedFor = 0;
    // Parameter values taken at the last press, for arcsEditedSincePress.
    std::array<float, 3> valuesAtPress {};
    static constexpr juce::Point<int> delayPlace { 101, 530 }, outside { -100, -100 };

private:
    void keysChange (juce::ModifierKeys newKeys)
    {
        // keys changes first, so a later pointerTo carries the new state too.
        keys = newKeys;
        // JUCE's modifier dispatch reads this static, so it must hold the new keys before
        // handleModifierKeysChange runs.
        juce::ModifierKeys::currentModifiers = keys.withFlags (buttons);
        window->handleModifierKeysChange();
    }

    void pointerTo (juce::Point<int> position)
    {
        // Stored before sending, so press, release and dragUp refer to the latest position.
        at = position;
        juce::ModifierKeys::currentModifiers = keys.withFlags (buttons);
        // The event is stamped with clockMs, so event times follow the test's clock rather than
        // real time.
        window->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(),
                                  juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation, (juce::int64) clockMs);
    }
};

// The test body uses state, initializer, processor, set and parameter from panel_test::PanelTest.
struct SpaceDelayPlaceTest : panel_test::PanelTest
{
};

/** A step, and the arc the delay place must show after it ("" when only the rule of one arc and one text holds,
    e.g. while the pointer is outside and the panel cannot know the keys). */
struct Step
{
    Do action;
    // Empty means only the general check of one arc and one matching text applies after this step.
    const char* expectArc = "";
};
} // namespace

// Each case is a sequence of steps, with the arc expected after each one. After every step, the
// test checks that exactly one arc shows and that exactly one text is over the place: the caption
// off it, the value on it. It also checks that keys are polled only while the pointer is over the
// place.
TEST_F (SpaceDelayPlaceTest, OneArcAndOneMatchingTextWhateverOrderKeysFocusAndPointerComeIn)
{
    const struct
    {
        const char* ordering;
        std::vector<Step> steps;
    } cases[] = {
        { "Shift held over the face, released with the keyboard elsewhere, pointer over Gain, then back on the arc",
          { { Do::focusSpace },
            { Do::toSpacePanel },
            { Do::shiftDown, "feedback" },
            { Do::windowLosesFocus },
            { Do::shiftUpUnheard },
            { Do::toGainPanel, "note" },
            { Do::toDelayPlace, "note" },
            { Do::alongDelayPlace, "note" } } },
        { "Shift released over Gain, which has the focus",
          { { Do::toSpacePanel },
            { Do::shiftDown, "feedback" },
            { Do::focusGain },
            { Do::toGainPanel, "feedback" },
            { Do::shiftUp, "note" },
            { Do::toDelayPlace, "note" } } },
        { "Shift released over Gain, nothing has the focus",
          { { Do::focusNothing },
            { Do::toDelayPlace },
            { Do::shiftDown, "feedback" },
            { Do::toGainPanel, "feedback" },
            { Do::shiftUp, "note" },
            { Do::toDelayPlace, "note" } } },
        { "Shift released outside the window, Space has the focus",
          { { Do::focusSpace },
            { Do::toSpacePanel },
            { Do::shiftDown, "feedback" },
            { Do::outOfWindow },
            { Do::shiftUp, "note" },
            { Do::toDelayPlace, "note" } } },
        { "Shift released outside the window, Gain has the focus",
          { { Do::focusGain },
            { Do::toSpacePanel },
            { Do::shiftDown, "feedback" },
            { Do::outOfWindow },
            { Do::shiftUp },
            { Do::toDelayPlace, "note" },
            { Do::alongDelayPlace, "note" } } },
        { "Shift pressed over Gain, pointer onto the arc holding it",
          { { Do::toGainPanel },
            { Do::shiftDown, "note" },
            { Do::toDelayPlace, "feedback" },
            { Do::alongDelayPlace, "feedback" },
            { Do::shiftUp, "note" },
            { Do::alongDelayPlace, "note" } } },
        { "Shift pressed and released with the pointer resting on the arc",
          { { Do::toDelayPlace },
            { Do::alongDelayPlace, "note" },
            { Do::shiftDown, "feedback" },
            { Do::alongDelayPlace, "feedback" },
            { Do::shiftUp, "note" },
            { Do::toSpacePanel, "note" } } },
        { "Alt pressed and released while Shift shows the feedback arc under the pointer",
          { { Do::toDelayPlace },
            { Do::shiftDown },
            { Do::alongDelayPlace, "feedback" },
            { Do::altDown, "feedback" },
            { Do::toDelayPlace, "feedback" },
            { Do::altUp, "feedback" },
            { Do::shiftUp, "note" } } },
        { "the window loses the focus with Shift held on the arc, Shift released elsewhere, the pointer moves on",
          { { Do::toDelayPlace },
            { Do::shiftDown },
            { Do::alongDelayPlace, "feedback" },
            { Do::windowLosesFocus },
            { Do::shiftUpUnheard, "feedback" },
            { Do::toDelayPlace, "note" },
            { Do::toSpacePanel, "note" } } },
        { "Shift pressed during a drag of the arc, released after it",
          { { Do::toDelayPlace },
            { Do::press, "note" },
            { Do::shiftDown, "note" },
            { Do::dragUp, "note" },
            { Do::release, "feedback" },
            { Do::shiftUp, "note" },
            { Do::toDelayPlace, "note" } } },
        { "Shift released with the keyboard elsewhere and the pointer resting on the arc, then a press there",
          { { Do::toDelayPlace },
            { Do::shiftDown, "feedback" },
            { Do::windowLosesFocus },
            { Do::shiftUpUnheard },
            { Do::keysAsked, "note" },
            { Do::press, "note" },
            { Do::dragUp, "note" },
            { Do::release, "note" } } },
        { "Shift pressed with the keyboard elsewhere and the pointer resting on the arc, then a press there",
          { { Do::toDelayPlace },
            { Do::windowLosesFocus },
            { Do::shiftDownUnheard },
            { Do::keysAsked, "feedback" },
            { Do::press, "feedback" },
            { Do::dragUp, "feedback" },
            { Do::release, "feedback" } } },
        { "Shift released unheard and a press at once, before the keys are asked for",
          { { Do::toDelayPlace },
            { Do::shiftDown, "feedback" },
            { Do::windowLosesFocus },
            { Do::shiftUpUnheard },
            { Do::press, "note" },
            { Do::dragUp, "note" },
            { Do::release, "note" } } },
        { "Shift released outside the window, the pointer back onto the arc in one motion",
          { { Do::toDelayPlace },
            { Do::shiftDown, "feedback" },
            { Do::outOfWindow },
            { Do::shiftUpUnheard },
            { Do::toDelayPlace, "note" },
            { Do::press, "note" },
            { Do::dragUp, "note" },
            { Do::release, "note" } } },
        { "Shift pressed outside the window, the pointer onto the arc in one motion",
          { { Do::outOfWindow },
            { Do::shiftDownUnheard },
            { Do::toDelayPlace, "feedback" },
            { Do::press, "feedback" },
            { Do::dragUp, "feedback" },
            { Do::release, "feedback" } } },
        { "Shift held over Gain, the pointer onto the arc in one motion, a press without moving",
          { { Do::toGainPanel },
            { Do::shiftDown, "note" },
            { Do::toDelayPlace, "feedback" },
            { Do::press, "feedback" },
            { Do::dragUp, "feedback" },
            { Do::release, "feedback" } } },
        { "the window loses the focus, Shift released, the focus back, the pointer resting on the arc",
          { { Do::toDelayPlace },
            { Do::shiftDown, "feedback" },
            { Do::windowLosesFocus },
            { Do::shiftUpUnheard },
            { Do::windowGainsFocus },
            { Do::keysAsked, "note" },
            { Do::alongDelayPlace, "note" } } },
        { "Sync turned off while Shift shows the feedback arc",
          { { Do::toDelayPlace },
            { Do::shiftDown, "feedback" },
            { Do::syncOff, "feedback" },
            { Do::shiftUp, "time" },
            { Do::alongDelayPlace, "time" },
            { Do::toGainPanel, "time" } } },
    };

    // Every case resets the parameters and builds a fresh Face, so no hover, focus or key state
    // carries over from the one before.
    for (const auto& c : cases)
    {
        // With sync on and feedback at zero, each case starts with the note arc as the arc shown
        // without Shift.
        set (Params::paramSpaceDelaySync, 1.0f);
        set (Params::paramSpaceDelayFeedback, 0.0f);
        for (const auto& id : { Params::paramSpaceDelayTime, Params::paramSpaceDelayNote })
            parameter (id).setValueNotifyingHost (0.2f); // room for a drag up
        // Built after the parameters are set, so the panel starts from the values above.
        Face face (state, &initializer, *processor);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE (juce::String (c.ordering) + ", after step " + juce::String ((int) i + 1));
            face.perform (c.steps[i].action);

            // Read before the text checks, because textsOf needs the arc actually in view.
            const auto arc = face.arcInView();
            // Steps with no expectation skip only this comparison. The checks below still run.
            if (juce::String (c.steps[i].expectArc).isNotEmpty())
            {
                EXPECT_EQ (arc, juce::String (c.steps[i].expectArc));
            }
            // An ASSERT ends the whole test, since the text checks below cannot run without a
            // single known arc.
            ASSERT_TRUE (arc == "time" || arc == "note" || arc == "feedback") << arc;

            // The caption while the pointer is off the place, the value of the arc in view while it is on.
            const auto texts = face.textsOverDelayPlace();
            // textsOf is called only after the assertion above has confirmed a single, known arc.
            const auto [caption, value] = face.textsOf (arc);
            // Decides whether the value text or the caption is expected over the place.
            const bool over = face.overDelayPlace();
            // Comparing with a one-item array requires exactly one text: a caption and a bubble
            // together fail.
            EXPECT_EQ (texts, juce::StringArray (over ? value : caption)) << texts.joinIntoString (" | ");
            // The keys held are asked for only while the pointer rests on the place.
            EXPECT_EQ (face.space.isAskingForKeys(), over);
            // A drag edits the arc in view, the one the face showed at the press.
            if (c.steps[i].action == Do::dragUp)
            {
                // The arc in view after the drag must be the only one whose parameter moved, so a
                // mismatch shows which arc the drag really edited.
                EXPECT_EQ (face.arcsEditedSincePress(), arc);
            }
        }
    }
}
