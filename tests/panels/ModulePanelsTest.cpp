/*
 * Builds all six module panels on the PanelTest fixture's parameter state and drives them as a
 * host and a user would. A table pairs each bound control with its parameter, and helpers read a
 * control's shown value or make one drag, click or list choice on it, so one loop covers every
 * control. The tests check that changes from another thread show only once the message loop runs,
 * and that each user action reaches the host as one begin..end gesture. They also check layout,
 * hit-testing, arc geometry, the Space panel's Shift and Sync views and Bypass dimming.
 */
#include "panels/CompressComponent.h"
#include "panels/EQModuleComponent.h"
#include "panels/EnhanceComponent.h"
#include "panels/GainComponent.h"
#include "panels/MultiplyComponent.h"
#include "panels/SpaceComponent.h"

#include "PanelTestSupport.h"
#include "looks/CustomColours.h"
#include "widgets/WidgetTestSupport.h"

using namespace tessaro::gui;

namespace
{
/** The six panels, each at the main panel's 202 x 706. */
struct Panels
{
    // Each panel is placed at the origin, so the bounds and hit points in the tests are in panel
    // coordinates. Each is also made visible, since getComponentAt finds nothing in a component
    // that is not visible.
    Panels (juce::AudioProcessorValueTreeState& state, QELComponentInitializer* initializer,
            OrvaneTessaroAudioProcessor& processor)
        : compress (state, initializer, processor), enhance (state, initializer, processor),
          eq (state, initializer, processor), multiply (state, initializer, processor),
          space (state, initializer, processor), gain (state, initializer, processor)
    {
        // The casts give the braced list a single element type; the six distinct panel types could
        // not form one initializer list without them.
        for (juce::Component* panel :
             { (juce::Component*) &compress, (juce::Component*) &enhance, (juce::Component*) &eq,
               (juce::Component*) &multiply, (juce::Component*) &space, (juce::Component*) &gain })
        {
            panel->setBounds (0, 0, 202, 706);
            panel->setVisible (true);
        }
    }

    CompressComponent compress;
    EnhanceComponent enhance;
    EQModuleComponent eq;
    MultiplyComponent multiply;
    SpaceComponent space;
    GainComponent gain;
};

// Base-class members are built before this one, so state, initializer and processor already exist
// when panels is constructed from them.
struct ModulePanelsTest : panel_test::PanelTest
{
    Panels panels { state, &initializer, *processor };
};

/** One control of a panel and the parameter it is bound to. */
struct Binding
{
    // Used only to label failure messages.
    const char* name;
    // A function rather than a stored pointer picks the control out of whatever Panels the current
    // test built, so the one static table serves every test's fresh panels.
    std::function<juce::Component&(Panels&)> control;
    // Refers to the Params ID constant; tests use it both to fetch the parameter and to compare it
    // with other IDs.
    const juce::String& parameterID;
};

const std::vector<Binding>& bindings()
{
    // Built once, on first call. The selectors' entries reach through to their inner combo box,
    // since shownValue and makeGesture read and drive a juce::ComboBox.
    static const std::vector<Binding> table = {
        { "Compress Input", [] (Panels& p) -> juce::Component& { return p.compress.inputKnob; },
          Params::paramCompressInput },
        { "Compress Compression", [] (Panels& p) -> juce::Component& { return p.compress.compressionKnob; },
          Params::paramCompressCompression },
        { "Compress Output", [] (Panels& p) -> juce::Component& { return p.compress.outputKnob; },
          Params::paramCompressOutput },
        { "Compress Slow", [] (Panels& p) -> juce::Component& { return p.compress.slowButton; },
          Params::paramCompressSlow },
        { "Compress Auto", [] (Panels& p) -> juce::Component& { return p.compress.autoButton; },
          Params::paramCompressAuto },
        { "Enhance De-Ess", [] (Panels& p) -> juce::Component& { return p.enhance.deEssKnob; },
          Params::paramEnhanceDeEss },
        { "Enhance De-Noise", [] (Panels& p) -> juce::Component& { return p.enhance.deNoiseKnob; },
          Params::paramEnhanceDeNoise },
        { "Enhance Air", [] (Panels& p) -> juce::Component& { return p.enhance.airKnob; }, Params::paramEnhanceAir },
        { "Enhance Pre Comp", [] (Panels& p) -> juce::Component& { return p.enhance.preCompButton; },
          Params::paramEnhancePreComp },
        { "EQ Pre", [] (Panels& p) -> juce::Component& { return p.eq.preButton; }, Params::paramEQPre },
        { "EQ Ad Lib", [] (Panels& p) -> juce::Component& { return p.eq.adLibButton; }, Params::paramEQAdLib },
        { "Multiply Spread", [] (Panels& p) -> juce::Component& { return p.multiply.spreadSlider; },
          Params::paramMultiplySpread },
        { "Multiply Offset", [] (Panels& p) -> juce::Component& { return p.multiply.offsetArc; },
          Params::paramMultiplyOffset },
        { "Multiply Amount", [] (Panels& p) -> juce::Component& { return p.multiply.amountKnob; },
          Params::paramMultiplyAmount },
        { "Multiply Low", [] (Panels& p) -> juce::Component& { return p.multiply.lowKnob; }, Params::paramMultiplyLow },
        { "Space Reverb Amount", [] (Panels& p) -> juce::Component& { return p.space.reverbAmountKnob; },
          Params::paramSpaceReverbAmount },
        { "Space Reverb Time", [] (Panels& p) -> juce::Component& { return p.space.reverbTimeArc; },
          Params::paramSpaceReverbTime },
        { "Space Reverb Type", [] (Panels& p) -> juce::Component& { return p.space.reverbSelector->comboBox; },
          Params::paramSpaceReverbType },
        { "Space Delay Amount", [] (Panels& p) -> juce::Component& { return p.space.delayAmountKnob; },
          Params::paramSpaceDelayAmount },
        { "Space Delay Time", [] (Panels& p) -> juce::Component& { return p.space.delayTimeArc; },
          Params::paramSpaceDelayTime },
        { "Space Delay Note", [] (Panels& p) -> juce::Component& { return p.space.delayNoteArc; },
          Params::paramSpaceDelayNote },
        { "Space Delay Feedback", [] (Panels& p) -> juce::Component& { return p.space.delayFeedbackArc; },
          Params::paramSpaceDelayFeedback },
        { "Space Delay Sync", [] (Panels& p) -> juce::Component& { return p.space.syncButton; },
          Params::paramSpaceDelaySync },
        { "Space Delay Type", [] (Panels& p) -> juce::Component& { return p.space.delaySelector->comboBox; },
          Params::paramSpaceDelayType },
        { "Gain Drive", [] (Panels& p) -> juce::Component& { return p.gain.driveKnob; }, Params::paramGainDrive },
        { "Gain Mix", [] (Panels& p) -> juce::Component& { return p.gain.mixRing; }, Params::paramGainMix },
        { "Gain Gain", [] (Panels& p) -> juce::Component& { return p.gain.gainKnob; }, Params::paramGainGain },
        { "Gain Type", [] (Panels& p) -> juce::Component& { return p.gain.typeSelector->comboBox; },
          Params::paramGainType },
        { "Gain Pre FX", [] (Panels& p) -> juce::Component& { return p.gain.preFxButton; }, Params::paramGainPreFx },
        { "Gain Limit", [] (Panels& p) -> juce::Component& { return p.gain.limitButton; }, Params::paramGainLimit },
    };
    return table;
}

/** The value a control shows, in the parameter's own units. */
float shownValue (juce::Component& control)
{
    // Sliders show the value in the parameter's own units, so it compares directly with valueOf.
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
        return (float) slider->getValue();
    if (auto* button = dynamic_cast<juce::Button*> (&control))
        return button->getToggleState() ? 1.0f : 0.0f;
    // A combo box reports its 0-based item index, which is compared with the choice parameter's
    // value as it stands.
    if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
        return (float) box->getSelectedItemIndex();
    // Any other component type fails the current test and returns 0, so the caller's comparisons
    // carry on.
    ADD_FAILURE() << "not a control";
    return 0.0f;
}

/** A gesture on the control as a person makes it: a drag (with `keys` held), a click, or a choice from the list. */
void makeGesture (juce::Component& control, juce::ModifierKeys keys = {})
{
    if (auto* slider = dynamic_cast<juce::Slider*> (&control))
    {
        // The drag starts at the slider's centre and heads away from the end the value is nearer.
        // At a proportion of 0.3 it moves 40 right and 40 up; at 0.8 it moves 40 left and 40 down.
        const auto from = slider->getLocalBounds().getCentre().toFloat();
        const bool upperHalf = slider->valueToProportionOfLength (slider->getValue()) > 0.5;
        const auto to = from + (upperHalf ? juce::Point<float> (-40.0f, 40.0f) : juce::Point<float> (40.0f, -40.0f));
        // The press and the drag carry the left button plus the held keys; the release below
        // carries only the keys, as a mouse-up has no button down.
        const auto button = widget_test::leftButton (keys.getRawFlags());
        slider->mouseDown (widget_test::mouseAt (*slider, from, button));
        slider->mouseDrag (widget_test::mouseAt (*slider, to, button, 1, from, true));
        slider->mouseUp (widget_test::mouseAt (*slider, to, keys, 1, from, true));
    }
    else if (auto* button = dynamic_cast<juce::Button*> (&control))
    {
        // triggerClick posts the click rather than running it, so the posted calls are delivered
        // before the caller checks what the host saw.
        button->triggerClick();
        gui_test::deliverPostedCalls();
    }
    else if (auto* box = dynamic_cast<juce::ComboBox*> (&control))
    {
        // Steps two items on and wraps: with 3 items, index 2 becomes (2 + 2) % 3 = 1. The
        // synchronous notification lets listeners react before this returns.
        box->setSelectedItemIndex ((box->getSelectedItemIndex() + 2) % box->getNumItems(), juce::sendNotificationSync);
    }
}
} // namespace

TEST_F (ModulePanelsTest, EveryControlFollowsItsParameterFromAnotherThread)
{
    for (const auto& b : bindings())
    {
        auto& control = b.control (panels);
        auto& p = parameter (b.parameterID);
        const float before = shownValue (control);
        // A normalised 0.75 is away from every default; for switches it flips them to on.
        const float target = p.getValue() < 0.5f ? 0.75f : 0.25f;
        // A separate thread, joined at once, sets the parameter off the message thread as host
        // automation would; the join makes sure the change has happened before the checks.
        std::thread ([&p, target] { p.setValueNotifyingHost (target); }).join();
        // The control must not change yet: updates reach it only through the message loop.
        EXPECT_EQ (shownValue (control), before) << b.name << ": changed before the message loop ran";
        // pumpUntil's result is not checked here; the expectation that the value differs from
        // before catches a control that never updated.
        gui_test::pumpUntil ([&] { return shownValue (control) != before; });
        // valueOf gives the parameter in its own units, the same units shownValue reads.
        EXPECT_FLOAT_EQ (shownValue (control), valueOf (b.parameterID)) << b.name;
        EXPECT_NE (shownValue (control), before) << b.name;
    }
}

TEST_F (ModulePanelsTest, EveryControlGestureReachesTheHostAsOneGesture)
{
    set (Params::paramCompressAuto, 0.0f); // Auto disables the Output knob
    // Runs any UI updates the set posted, so the Output knob is enabled before the loop drags it.
    gui_test::deliverPostedCalls();
    for (const auto& b : bindings())
    {
        // The delay place shows one of its arcs at a time: a person first brings the one to move into view, by
        // Sync or by holding Shift.
        juce::ModifierKeys keys;
        // Sync on shows the note arc and Sync off the time arc, so Sync is set to match the arc
        // this binding moves.
        if (b.parameterID == Params::paramSpaceDelayTime || b.parameterID == Params::paramSpaceDelayNote)
            set (Params::paramSpaceDelaySync, b.parameterID == Params::paramSpaceDelayNote ? 1.0f : 0.0f);
        if (b.parameterID == Params::paramSpaceDelayFeedback)
            keys = juce::ModifierKeys::shiftModifier;
        // Called for every binding, with no keys for most, so the Shift view left by the Feedback
        // binding does not persist into later ones.
        panels.space.modifierKeysChanged (keys);

        // Made just before the gesture, so it holds only the host calls that gesture causes.
        panel_test::HostRecorder host (parameter (b.parameterID));
        makeGesture (b.control (panels), keys);
        // At least a begin, one value and an end; a drag may send several values but must open
        // exactly one gesture.
        ASSERT_GE (host.events.size(), 3u) << b.name;
        EXPECT_EQ (host.events.front(), "begin") << b.name;
        EXPECT_EQ (host.events.back(), "end") << b.name;
        EXPECT_EQ (std::count (host.events.begin(), host.events.end(), "begin"), 1) << b.name;
        EXPECT_NE (std::find (host.events.begin(), host.events.end(), "value"), host.events.end()) << b.name;
    }
}

// A knob, arc or slider that has the keyboard focus (a click gives it) steps with the arrow keys; each step
// reaches the host as a gesture of its own, as a drag does.
TEST_F (ModulePanelsTest, EveryArrowKeyStepOnASliderIsAGestureOfItsOwn)
{
    set (Params::paramCompressAuto, 0.0f); // Auto disables the Output knob
    gui_test::deliverPostedCalls();
    for (const auto& b : bindings())
    {
        // Only sliders take arrow keys here; buttons and combo boxes are skipped.
        auto* slider = dynamic_cast<juce::Slider*> (&b.control (panels));
        if (slider == nullptr)
            continue;
        auto& p = parameter (b.parameterID);
        // A normalised 0.5 leaves room to step up. The recorder is created after this set, so the
        // set is not among the recorded events.
        p.setValueNotifyingHost (0.5f);
        const float before = p.getValue();
        panel_test::HostRecorder host (p);
        // keyPressed returning true means the slider took the key rather than passing it on.
        EXPECT_TRUE (slider->keyPressed (juce::KeyPress (juce::KeyPress::upKey))) << b.name;
        EXPECT_EQ (host.events, (std::vector<juce::String> { "begin", "value", "end" })) << b.name;
        EXPECT_GT (p.getValue(), before) << b.name;
    }
}

// Each press on an arrow of a type selector is a gesture of its own, for all three selectors.
TEST_F (ModulePanelsTest, EveryTypeSelectorArrowStepIsAGestureOfItsOwn)
{
    const std::pair<ComboBoxComponent*, const juce::String*> selectors[] = {
        { panels.space.reverbSelector.get(), &Params::paramSpaceReverbType },
        { panels.space.delaySelector.get(), &Params::paramSpaceDelayType },
        { panels.gain.typeSelector.get(), &Params::paramGainType },
    };
    for (const auto& [selector, id] : selectors)
    {
        // Right twice, then left once. Each press must move the value by exactly one in parameter
        // units, so a value of 0 reads 1, 2, then 1. The recorder is rebuilt per press to see each
        // gesture alone.
        for (juce::Component* arrow : { &selector->rightButton, &selector->rightButton, &selector->leftButton })
        {
            panel_test::HostRecorder host (parameter (*id));
            const float before = valueOf (*id);
            // Only a press is sent: the step and its whole begin/value/end gesture must happen on
            // mouse-down, with no release.
            arrow->mouseDown (gui_test::mouseEvent (*arrow, { 8, 10 }, juce::ModifierKeys::leftButtonModifier));
            EXPECT_EQ (valueOf (*id), before + (arrow == &selector->rightButton ? 1.0f : -1.0f)) << *id;
            EXPECT_EQ (host.events, (std::vector<juce::String> { "begin", "value", "end" })) << *id;
        }
    }
}

TEST_F (ModulePanelsTest, ControlsSitWhereTheLayoutPutsThem)
{
    using R = juce::Rectangle<int>;
    // Knobs, arcs, captions and selectors share a centre at x 101: 51 + 100/2, 29 + 144/2, 31 +
    // 140/2, 11 + 180/2. The Spread caption is centred the same way, -10 + 222/2, which is why it
    // starts left of the panel. Each arc's 144 box extends 22 past its knob's 100 box on every
    // side, and the three delay arcs share one box.
    const std::pair<juce::Component*, R> cases[] = {
        { &panels.compress.inputKnob, R (51, 330, 100, 100) },
        { &panels.compress.compressionKnob, R (51, 450, 100, 100) },
        { &panels.compress.outputKnob, R (51, 569, 100, 100) },
        { &panels.compress.inputCaption, R (31, 415, 140, 25) },
        { &panels.compress.compressionCaption, R (31, 535, 140, 25) },
        { &panels.compress.outputCaption, R (31, 654, 140, 25) },
        { &panels.compress.slowButton, R (130, 477, 76, 47) },
        { &panels.compress.autoButton, R (130, 596, 76, 47) },
        { &panels.compress.meter, R (10, 290, 182, 5) },
        { &panels.enhance.deEssKnob, R (51, 264, 100, 100) },
        { &panels.enhance.deNoiseKnob, R (51, 374, 100, 100) },
        { &panels.enhance.airKnob, R (51, 484, 100, 100) },
        { &panels.enhance.deEssCaption, R (31, 349, 140, 25) },
        { &panels.enhance.deNoiseCaption, R (31, 459, 140, 25) },
        { &panels.enhance.airCaption, R (31, 569, 140, 25) },
        { &panels.enhance.preCompButton, R (35, 631, 132, 57) },
        { &panels.enhance.deEssLamp, R (139, 304, 20, 20) },
        { &panels.enhance.deNoiseLamp, R (139, 414, 20, 20) },
        { &panels.multiply.view, R (10, 290, 182, 72) },
        { &panels.multiply.spreadSlider, R (10, 362, 182, 45) },
        { &panels.multiply.amountKnob, R (51, 480, 100, 100) },
        { &panels.multiply.offsetArc, R (29, 458, 144, 144) },
        { &panels.multiply.lowKnob, R (51, 570, 100, 100) },
        { &panels.multiply.spreadCaption, R (-10, 397, 222, 25) },
        { &panels.multiply.amountCaption, R (31, 565, 140, 25) },
        { &panels.multiply.offsetCaption, R (9, 463, 184, 25) },
        { &panels.multiply.lowCaption, R (31, 655, 140, 25) },
        { &panels.space.reverbAmountKnob, R (51, 300, 100, 100) },
        { &panels.space.reverbTimeArc, R (29, 278, 144, 144) },
        { panels.space.reverbSelector.get(), R (11, 415, 180, 35) },
        { &panels.space.delayAmountKnob, R (51, 535, 100, 100) },
        { &panels.space.delayTimeArc, R (29, 513, 144, 144) },
        { &panels.space.delayNoteArc, R (29, 513, 144, 144) },
        { &panels.space.delayFeedbackArc, R (29, 513, 144, 144) },
        { &panels.space.syncButton, R (141, 570, 30, 30) },
        { panels.space.delaySelector.get(), R (11, 650, 180, 35) },
        { &panels.space.reverbCaption, R (31, 385, 140, 25) },
        { &panels.space.reverbTimeCaption, R (9, 283, 184, 25) },
        { &panels.space.delayCaption, R (31, 620, 140, 25) },
        { &panels.space.delayTimeCaption, R (9, 518, 184, 25) },
        { &panels.space.feedbackCaption, R (9, 518, 184, 25) },
        { &panels.gain.driveKnob, R (51, 300, 100, 100) },
        { &panels.gain.driveCaption, R (31, 385, 140, 25) },
        { &panels.gain.mixRing, R (29, 278, 144, 144) },
        { &panels.gain.mixCaption, R (9, 283, 184, 25) },
        { panels.gain.typeSelector.get(), R (11, 415, 180, 35) },
        { &panels.gain.gainKnob, R (51, 480, 100, 100) },
        { &panels.gain.gainCaption, R (31, 565, 140, 25) },
        { &panels.gain.preFxButton, R (6, 631, 86, 57) },
        { &panels.gain.limitButton, R (111, 631, 85, 57) },
    };
    // The failure message names the component and the bounds it should have had.
    for (const auto& [component, bounds] : cases)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName() << " " << bounds.toString();
}

TEST_F (ModulePanelsTest, PressesReachTheControlOnTop)
{
    auto& m = panels.multiply;
    auto& s = panels.space;
    auto& g = panels.gain;
    // panel is where the lookup starts, and expected is the component getComponentAt should return
    // for a point given in that panel's coordinates.
    const struct
    {
        juce::Component& panel;
        juce::Point<int> at;
        juce::Component* expected;
    } cases[] = {
        // Arcs take the mouse only in the top 64 units of their box, over the top of their knob.
        { m, { 101, 521 }, &m.offsetArc },
        { m, { 101, 523 }, &m.amountKnob },
        { m, { 101, 380 }, &m.spreadSlider },
        { s, { 101, 341 }, &s.reverbTimeArc },
        { s, { 101, 343 }, &s.reverbAmountKnob },
        { s, { 160, 572 }, &s.delayNoteArc }, // Sync on: the note arc is in view
        { s, { 160, 585 }, &s.syncButton },
        { s, { 145, 585 }, &s.delayAmountKnob }, // the knob lies over the Sync button's left third
        { g, { 101, 320 }, &g.mixRing },
        { g, { 101, 342 }, &g.driveKnob },
        { g, { 101, 345 }, &g.driveKnob },
        { g, { 101, 360 }, &g.driveKnob },
        { g, { 40, 300 }, &g.mixRing },
        { g, { 50, 432 }, g.typeSelector.get() }, // on the label, which takes no clicks
        { g, { 25, 432 }, &g.typeSelector->leftButton },
    };
    // The arc band ends 64 below each arc's top. Offset's arc starts at y 458, so 521 hits the arc
    // and 523 the Amount knob; Reverb Time's starts at 278, so 341 and 343 split the same way.
    for (const auto& c : cases)
        EXPECT_EQ (c.panel.getComponentAt (c.at), c.expected) << c.at.toString();

    // With Sync off, the time arc takes the note arc's place at the same point, seen straight
    // after set with no pumping.
    set (Params::paramSpaceDelaySync, 0.0f);
    EXPECT_EQ (s.getComponentAt (juce::Point<int> (160, 572)), &s.delayTimeArc);
}

TEST_F (ModulePanelsTest, ArcsAreQuarterTurnsOverTheTopWithTheirOwnDragDistance)
{
    const std::pair<juce::QELSlider*, float> arcs[] = {
        { &panels.multiply.offsetArc, 250.0f },  { &panels.gain.mixRing, 250.0f },
        { &panels.space.reverbTimeArc, 200.0f }, { &panels.space.delayTimeArc, 200.0f },
        { &panels.space.delayNoteArc, 200.0f },  { &panels.space.delayFeedbackArc, 200.0f },
    };
    for (const auto& [arc, distance] : arcs)
    {
        const auto rotary = arc->getRotaryParameters();
        // 7π/4 and 9π/4 make a π/2 span centred on 2π. In JUCE's rotary angles, measured clockwise
        // from twelve o'clock, that span is centred straight up.
        EXPECT_NEAR (rotary.startAngleRadians, 5.4977875f, 1e-5);
        EXPECT_NEAR (rotary.endAngleRadians, 7.0685835f, 1e-5);
        // stopAtEnd keeps a drag from wrapping round from one end of the arc to the other.
        EXPECT_TRUE (rotary.stopAtEnd);
        EXPECT_EQ (arc->dragDistance, distance);
        // Every arc shows its value popup above itself, at the same offset.
        EXPECT_EQ (arc->popupPlacement, juce::BubbleComponent::above);
        EXPECT_EQ (arc->popupOffset, juce::Point<int> (0, 41));
    }
    // Spread and Amount are checked for their own drag distances, apart from the arcs' 200 and
    // 250.
    EXPECT_EQ (panels.multiply.spreadSlider.dragDistance, 350.0f);
    EXPECT_EQ (panels.multiply.amountKnob.dragDistance, 250.0f);
    EXPECT_EQ (panels.gain.driveKnob.getRotaryParameters().startAngleRadians,
               juce::MathConstants<float>::pi * 1.2f); // JUCE's default travel

    // The Gain knobs are bound with the plain attachment: the editor finds no parameter on them.
    for (auto* knob : { &panels.gain.driveKnob, &panels.gain.mixRing, &panels.gain.gainKnob })
        EXPECT_EQ (knob->getParameter(), nullptr);
    // Offset, unlike the Gain knobs, is bound so that the slider reports its parameter.
    EXPECT_EQ (panels.multiply.offsetArc.getParameter(), &parameter (Params::paramMultiplyOffset));
}

TEST_F (ModulePanelsTest, CompressAutoDisablesOutputAlsoFromAnotherThread)
{
    auto& output = panels.compress.outputKnob;
    EXPECT_FALSE (output.isEnabled()); // Auto is on by default
    setFromAnotherThread (Params::paramCompressAuto, 0.0f);
    // Still disabled right after the change from another thread; it flips only once the message
    // loop runs.
    EXPECT_FALSE (output.isEnabled());
    EXPECT_TRUE (gui_test::pumpUntil ([&] { return output.isEnabled(); }));
    // Auto changes only Output: Input stays enabled.
    EXPECT_TRUE (panels.compress.inputKnob.isEnabled());
}

TEST_F (ModulePanelsTest, CompressScaleReadsShortNumbersUnderTheMeter)
{
    const char* texts[] = { "-18", "-12", "-6", "0" };
    const int lefts[] = { 10, 64, 118, 172 };
    // The label lefts step 54 apart, so the first starts at the meter's left edge, x 10, and the
    // 20-wide last one ends at its right edge: 172 + 20 = 192 = 10 + 182. Top 305 is 10 below the
    // meter's bottom at 290 + 5.
    for (int i = 0; i < 4; ++i)
    {
        const float v = CompressComponent::scaleValues[i];
        EXPECT_EQ (CompressComponent::scaleText (v), texts[i]);
        EXPECT_EQ (CompressComponent::scaleTextBounds (v, 202.0f), juce::Rectangle<int> (lefts[i], 305, 20, 12));
    }
    // The panel's meter uses the linear -18..0 dB range that the scale labels.
    EXPECT_EQ (panels.compress.meter.range.start, -18.0f);
    EXPECT_EQ (panels.compress.meter.range.end, 0.0f);
    EXPECT_EQ (panels.compress.meter.range.skew, 1.0f);
}

TEST_F (ModulePanelsTest, MultiplyViewFollowsAmountAndSpread)
{
    auto& view = panels.multiply.view;
    EXPECT_FLOAT_EQ (view.getDensity(), 0.3f);
    EXPECT_FLOAT_EQ (view.getAmount(), 0.0f);
    EXPECT_FLOAT_EQ (view.getSpread(), 1.0f); // Spread 100 %

    // Both are set from another thread, and the view keeps its old amount until the message loop
    // runs. Amount 40 and Spread 200 then arrive as 0.4 and 2.0, the parameter value divided by
    // 100.
    setFromAnotherThread (Params::paramMultiplyAmount, 40.0f);
    setFromAnotherThread (Params::paramMultiplySpread, 200.0f);
    EXPECT_FLOAT_EQ (view.getAmount(), 0.0f);
    gui_test::pumpUntil ([&] { return view.getSpread() == 2.0f; });
    EXPECT_FLOAT_EQ (view.getAmount(), 0.4f);
    EXPECT_FLOAT_EQ (view.getSpread(), 2.0f);

    // Calling the listener directly skips the parameter's own range, so only the panel's clamp can
    // turn 150 into the 1.0 expected.
    panels.multiply.parameterChanged (Params::paramMultiplyAmount, 150.0f); // limited before the view
    EXPECT_FLOAT_EQ (view.getAmount(), 1.0f);
    set (Params::paramMultiplyOffset, 80.0f); // Offset does not change the picture
    EXPECT_FLOAT_EQ (view.getAmount(), 1.0f);
}

TEST_F (ModulePanelsTest, SpaceShiftSwapsTheDelayArcForFeedback)
{
    auto& s = panels.space;
    // Lists which delay arcs and captions are visible, in a fixed order, so one string comparison
    // checks the whole view.
    const auto inView = [&s]
    {
        return juce::String (s.delayTimeArc.isVisible() ? "time " : "") + (s.delayNoteArc.isVisible() ? "note " : "") +
               (s.delayFeedbackArc.isVisible() ? "feedback " : "") + (s.delayTimeCaption.isVisible() ? "Time" : "") +
               (s.feedbackCaption.isVisible() ? "Feedback" : "");
    };
    EXPECT_EQ (inView(), "note Time"); // Sync is on by default

    // Shift swaps whichever time arc is in view, and its Time caption, for the feedback arc and
    // its caption; releasing Shift swaps them back.
    s.modifierKeysChanged (juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (inView(), "feedback Feedback");
    s.modifierKeysChanged ({});
    EXPECT_EQ (inView(), "note Time");

    // A Sync change from another thread leaves the view alone until the message loop runs; then
    // the note arc gives way to the time arc.
    setFromAnotherThread (Params::paramSpaceDelaySync, 0.0f);
    EXPECT_EQ (inView(), "note Time");
    EXPECT_TRUE (gui_test::pumpUntil ([&] { return inView() == "time Time"; }));

    // Sync changing while Shift shows feedback keeps feedback alone in view.
    s.modifierKeysChanged (juce::ModifierKeys::shiftModifier);
    set (Params::paramSpaceDelaySync, 1.0f);
    EXPECT_EQ (inView(), "feedback Feedback");
    // With Shift released, the view reflects the Sync value set while it was held: on, so the note
    // arc shows.
    s.modifierKeysChanged ({});
    EXPECT_EQ (inView(), "note Time");
}

TEST_F (ModulePanelsTest, SpaceDelayCaptionsHideWhileThePointerIsOnTheDelayPlace)
{
    auto& s = panels.space;
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // Shift held where the panel did not hear it: entering brings the feedback view, and as the pointer is on the
    // delay place (on the arc that was there), "Feedback" gives way to the value; leaving with Shift shows no "Time".
    s.mouseEnter (gui_test::mouseEvent (s.delayNoteArc, { 70, 10 }, shift));
    EXPECT_FALSE (s.delayTimeCaption.isVisible());
    EXPECT_FALSE (s.feedbackCaption.isVisible());
    s.mouseExit (gui_test::mouseEvent (s.delayNoteArc, { 70, 10 }, shift));
    EXPECT_FALSE (s.delayTimeCaption.isVisible());
    s.mouseEnter (gui_test::mouseEvent (s.delayNoteArc, { 70, 10 }));
    EXPECT_FALSE (s.delayTimeCaption.isVisible());
    s.mouseExit (gui_test::mouseEvent (s.delayNoteArc, { 70, 10 }));
    // Only a plain exit, with the plain view back, restores the Time caption.
    EXPECT_TRUE (s.delayTimeCaption.isVisible());

    // This time the panel hears Shift first, so the feedback arc is in view before the pointer
    // enters it.
    s.modifierKeysChanged (shift);
    s.mouseEnter (gui_test::mouseEvent (s.delayFeedbackArc, { 70, 10 }, shift));
    EXPECT_FALSE (s.feedbackCaption.isVisible());
    s.mouseExit (gui_test::mouseEvent (s.delayFeedbackArc, { 70, 10 }, shift));
    EXPECT_TRUE (s.feedbackCaption.isVisible());

    // The Amount knob and the reverb arc hide their own captions too; the test ends without
    // restoring them.
    s.mouseEnter (gui_test::mouseEvent (s.delayAmountKnob, { 50, 50 }));
    EXPECT_FALSE (s.delayCaption.isVisible());
    s.mouseEnter (gui_test::mouseEvent (s.reverbTimeArc, { 70, 10 }));
    EXPECT_FALSE (s.reverbTimeCaption.isVisible());
}

namespace
{
/** What JUCE does with a mouse event for `target`: its own handler first, then the panel's, which listens to it
    (the panel's own events reach only the panel). */
void deliver (SpaceComponent& panel, juce::Component& target,
              void (juce::MouseListener::*handler) (const juce::MouseEvent&), juce::Point<int> at,
              juce::ModifierKeys mods, juce::Point<int> downAt, bool dragged = false)
{
    // Both points are given in panel coordinates and turned into the target's own. The one event,
    // relative to the target, then also goes to the panel as a listener.
    const auto local = target.getLocalPoint (&panel, at).toFloat();
    const auto down = target.getLocalPoint (&panel, downAt).toFloat();
    const auto e = widget_test::mouseAt (target, local, mods, 1, down, dragged);
    (target.*handler) (e);
    // When the target is the panel itself, it gets the event only once.
    if (&target != &panel)
        (panel.*handler) (e);
}
} // namespace

// Shift pressed over the Space panel shows the feedback arc; released while the pointer is outside the panel, the
// panel does not hear it. However the pointer comes back (entering the arc or the panel, moving over the panel,
// or pressing where it already was, alone or with the entering), the view follows the keys the event carries, and
// a plain drag in the delay place moves the time or note arc's parameter, not Feedback. The press goes where JUCE
// sends it: the component at the pointer when the press comes, or, when the entering comes with the press, the
// one the entering found.
TEST_F (ModulePanelsTest, SpaceShiftReleasedOutsideThenAPlainDragMovesTheTimeArc)
{
    auto& s = panels.space;
    using Listener = juce::MouseListener;
    // The delay arcs' box starts at y 513, so 530 lies inside their 64-unit band; dragging to 490
    // moves 40 up, which must raise the value.
    const juce::Point<int> at (101, 530), dragTo (101, 490); // the delay place's top band; 40 units up
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto none = juce::ModifierKeys();

    // Each case is one way the pointer returns with no keys held. The empty one sends nothing
    // before the press, so the press itself is the first event carrying the released keys.
    const struct
    {
        const char* comingBack;
        std::function<void()> events;
        // True only for the case where the press comes with the entering: the press then goes to
        // the feedback arc the entering found, not to what sits at the point afterwards.
        bool pressGoesToTheArcTheEnteringFound;
    } cases[] = {
        { "entering the arc", [&] { deliver (s, s.delayFeedbackArc, &Listener::mouseEnter, at, none, at); }, false },
        { "entering the panel",
          [&] {
              deliver (s, s, &Listener::mouseEnter, { 10, 500 }, none, { 10, 500 });
          },
          false },
        { "moving over the panel",
          [&] {
              deliver (s, s, &Listener::mouseMove, { 10, 500 }, none, { 10, 500 });
          },
          false },
        { "a press where it was", [] {}, false },
        { "entering with the press", [&] { deliver (s, s.delayFeedbackArc, &Listener::mouseEnter, at, none, at); },
          true },
    };
    // Both Sync states are run, because Shift hides the time arc with Sync off and the note arc
    // with Sync on.
    for (const bool sync : { false, true })
    {
        set (Params::paramSpaceDelaySync, sync ? 1.0f : 0.0f);
        const auto& timeID = sync ? Params::paramSpaceDelayNote : Params::paramSpaceDelayTime;
        auto& timeArc = sync ? s.delayNoteArc : s.delayTimeArc;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.comingBack) + (sync ? ", Sync on" : ", Sync off"));
            // Each run starts the time value at a normalised 0.2, leaving room to rise, and shows
            // the feedback view with Shift.
            set (timeID, parameter (timeID).convertFrom0to1 (0.2f));
            s.modifierKeysChanged (shift);
            ASSERT_EQ (s.getComponentAt (at), &s.delayFeedbackArc);
            const float feedbackBefore = valueOf (Params::paramSpaceDelayFeedback);
            const float timeBefore = valueOf (timeID);
            panel_test::HostRecorder feedbackHost (parameter (Params::paramSpaceDelayFeedback));
            panel_test::HostRecorder timeHost (parameter (timeID));

            c.events();
            // Otherwise the press goes to whatever sits at the point once the returning events
            // have run.
            auto* pressed = c.pressGoesToTheArcTheEnteringFound ? &s.delayFeedbackArc : s.getComponentAt (at);
            ASSERT_NE (pressed, nullptr);
            const auto button = widget_test::leftButton();
            deliver (s, *pressed, &Listener::mouseDown, at, button, at);
            // No event in the press, drag or release carries Shift, and the release carries no
            // button.
            deliver (s, *pressed, &Listener::mouseDrag, dragTo, button, at, true);
            deliver (s, *pressed, &Listener::mouseUp, dragTo, none, at, true);

            // Whatever received the press, the plain drag must end with the time arc in view,
            // moving only its own parameter, as one gesture.
            EXPECT_FALSE (s.delayFeedbackArc.isVisible());
            EXPECT_TRUE (timeArc.isVisible());
            EXPECT_EQ (s.getComponentAt (at), &timeArc);
            EXPECT_EQ (valueOf (Params::paramSpaceDelayFeedback), feedbackBefore);
            EXPECT_TRUE (feedbackHost.events.empty());
            EXPECT_GT (valueOf (timeID), timeBefore);
            EXPECT_EQ ((float) timeArc.getValue(), valueOf (timeID));
            ASSERT_FALSE (timeHost.events.empty());
            EXPECT_EQ (timeHost.events.front(), "begin");
            EXPECT_EQ (timeHost.events.back(), "end");
            EXPECT_EQ (std::count (timeHost.events.begin(), timeHost.events.end(), "begin"), 1);
        }
    }
}

// The other way round: Shift pressed while the pointer is outside, the pointer comes back holding it, and the
// feedback arc shows; a press with Shift drags Feedback.
TEST_F (ModulePanelsTest, SpaceShiftPressedOutsideShowsFeedbackWhenThePointerComesBack)
{
    auto& s = panels.space;
    const juce::Point<int> at (101, 530);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    // Sync is on by default, so the note arc is in view at the delay point before any Shift is
    // seen.
    ASSERT_EQ (s.getComponentAt (at), &s.delayNoteArc);

    // A move over the panel carrying Shift is enough to bring the feedback view, with its caption
    // replacing Time.
    deliver (s, s, &juce::MouseListener::mouseMove, { 10, 500 }, shift, { 10, 500 });
    EXPECT_EQ (s.getComponentAt (at), &s.delayFeedbackArc);
    EXPECT_TRUE (s.feedbackCaption.isVisible());
    EXPECT_FALSE (s.delayTimeCaption.isVisible());

    deliver (s, s, &juce::MouseListener::mouseMove, { 10, 500 }, {}, { 10, 500 });
    EXPECT_EQ (s.getComponentAt (at), &s.delayNoteArc);

    // A press that comes with Shift on the note arc, which the panel still shows, goes to Feedback.
    set (Params::paramSpaceDelayFeedback, 20.0f);
    // The drag runs from y 530 to 430, 100 units up, and must raise Feedback from 20 and leave its
    // arc in view.
    const auto shiftButton = widget_test::leftButton (juce::ModifierKeys::shiftModifier);
    deliver (s, s.delayNoteArc, &juce::MouseListener::mouseDown, at, shiftButton, at);
    deliver (s, s.delayNoteArc, &juce::MouseListener::mouseDrag, { 101, 430 }, shiftButton, at, true);
    deliver (s, s.delayNoteArc, &juce::MouseListener::mouseUp, { 101, 430 }, shift, at, true);
    EXPECT_GT (valueOf (Params::paramSpaceDelayFeedback), 20.0f);
    EXPECT_TRUE (s.delayFeedbackArc.isVisible());
}

TEST_F (ModulePanelsTest, BypassDimsEachPanelsOwnParts)
{
    // The dimmed text colour that every caption and selector label below is compared with.
    const auto dimmed = juce::Colour (0x80e5eeff);
    setFromAnotherThread (Params::paramBypass, 1.0f);
    EXPECT_TRUE (panels.compress.meter.enabled); // not before the message loop runs
    // Each panel hears Bypass through its own attachment: wait until the last of them has dimmed.
    gui_test::pumpUntil (
        [&]
        {
            return ! panels.compress.meter.enabled && ! panels.enhance.deEssLamp.isLampEnabled() &&
                   panels.multiply.view.isBypassed() && ! panels.space.syncButton.isEnabled() &&
                   panels.gain.mixStyle.bypassed && panels.space.arcStyle.bypassed &&
                   panels.gain.mixCaption.findColour (juce::Label::textColourId) == dimmed &&
                   panels.gain.typeSelector->label.findColour (juce::Label::textColourId) == dimmed;
        });

    EXPECT_FALSE (panels.compress.meter.enabled);
    EXPECT_FALSE (panels.enhance.deEssLamp.isLampEnabled());
    EXPECT_FALSE (panels.enhance.deNoiseLamp.isLampEnabled());
    EXPECT_TRUE (panels.multiply.view.isBypassed());
    EXPECT_FALSE (panels.space.syncButton.isEnabled());
    for (auto* selector :
         { panels.space.reverbSelector.get(), panels.space.delaySelector.get(), panels.gain.typeSelector.get() })
    {
        EXPECT_EQ (selector->label.findColour (juce::Label::textColourId), dimmed);
        EXPECT_TRUE (selector->isEnabled()); // selectors stay usable
    }
    // Every listed style carries the Bypass flag, including the Compress and Multiply styles the
    // wait did not check.
    for (auto* style : { &panels.compress.knobStyle, &panels.compress.bipolarKnobStyle, &panels.compress.buttonStyle,
                         &panels.multiply.buttonStyle, &panels.gain.mixStyle, &panels.space.arcStyle })
        EXPECT_TRUE (style->bypassed);
    for (auto* caption : { &panels.space.delayTimeCaption, &panels.space.feedbackCaption, &panels.gain.mixCaption })
        EXPECT_EQ (caption->findColour (juce::Label::textColourId), dimmed);
    EXPECT_FLOAT_EQ (panels.multiply.arcStyle.arcThicknessRatio, 0.08f);
    EXPECT_FLOAT_EQ (panels.space.arcStyle.arcThicknessRatio, 0.08f);
    EXPECT_FLOAT_EQ (panels.gain.mixStyle.arcThicknessRatio, 0.08f);

    // Module power off keeps a panel dimmed when Bypass goes off again; the others come back.
    set (Params::paramGainPower, 0.0f);
    // Gain and Enhance power go off before Bypass does, so those two stay dimmed through their own
    // power state while Compress, Space and Multiply return to normal.
    set (Params::paramEnhancePower, 0.0f);
    set (Params::paramBypass, 0.0f);
    EXPECT_TRUE (panels.compress.meter.enabled);
    EXPECT_TRUE (panels.space.syncButton.isEnabled());
    EXPECT_FALSE (panels.multiply.view.isBypassed());
    // Back to normal means the generic text colour, not merely undimmed.
    EXPECT_EQ (panels.space.reverbSelector->label.findColour (juce::Label::textColourId), CustomColours::TEXT_GENERIC);
    EXPECT_FALSE (panels.enhance.deEssLamp.isLampEnabled());
    EXPECT_EQ (panels.gain.typeSelector->label.findColour (juce::Label::textColourId), dimmed);
    EXPECT_TRUE (panels.gain.mixStyle.bypassed);
    // Gain's mix arc keeps its bypass style and thickness ratio as well.
    EXPECT_FLOAT_EQ (panels.gain.mixStyle.arcThicknessRatio, 0.08f);
}
