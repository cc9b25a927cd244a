// The EQ panel at 202 x 706: three band views fed from the processor, their edits on the band
// parameters, the Q knobs and the Pre / Ad Lib buttons (Pre puts the EQ at the front of the chain).
//
//   (10, 290) High view 182 x 72    Q knob (120, 362)   "High" y 367
//   (10, 405) Mid view              Q knob (120, 477)   "Mid"  y 482
//   (10, 525) Low view              Q knob (120, 597)   "Low"  y 602
//   Pre (6, 631, 86, 57)            Ad Lib (111, 631, 85, 57)

#include "panels/EQModuleComponent.h"
#include "EQViewTestSupport.h"
#include "PanelTestSupport.h"

using namespace Params;
using tessaro::gui::EQModuleComponent;

namespace
{
struct EQPanelTest : panel_test::PanelTest
{
    // The size is set in the constructor body, which runs after the panel member is built; the
    // layout checks below assume these 202 x 706 bounds.
    EQPanelTest() { panel.setSize (202, 706); }
    // The panel is built on the fixture's own state, initializer and processor, so values written
    // with set() and read with valueOf() are the ones the panel shows and edits.
    EQModuleComponent panel { state, &initializer, *processor };
};
} // namespace

TEST_F (EQPanelTest, LayoutOfViewsKnobsCaptionsAndButtons)
{
    EXPECT_EQ (panel.highContainer.getBounds(), juce::Rectangle<int> (10, 290, 182, 72));
    EXPECT_EQ (panel.midContainer.getBounds(), juce::Rectangle<int> (10, 405, 182, 72));
    EXPECT_EQ (panel.lowContainer.getBounds(), juce::Rectangle<int> (10, 525, 182, 72));
    // A view fills its container, so its bounds are relative to the container and start at the
    // origin.
    EXPECT_EQ (panel.midView.getBounds(), juce::Rectangle<int> (0, 0, 182, 72));
    EXPECT_EQ (panel.highQ.getBounds(), juce::Rectangle<int> (120, 362, 34, 34));
    EXPECT_EQ (panel.midQ.getBounds(), juce::Rectangle<int> (120, 477, 34, 34));
    EXPECT_EQ (panel.lowQ.getBounds(), juce::Rectangle<int> (120, 597, 34, 34));
    // The caption spans the panel's full width, 25 pixels tall, starting at the y listed for "Low"
    // above.
    EXPECT_EQ (panel.lowCaption.getBounds(), juce::Rectangle<int> (0, 602, 202, 25));
    EXPECT_EQ (panel.lowCaption.getText(), "Low");
    EXPECT_EQ (panel.preButton.getBounds(), juce::Rectangle<int> (6, 631, 86, 57));
    EXPECT_EQ (panel.adLibButton.getBounds(), juce::Rectangle<int> (111, 631, 85, 57));
    EXPECT_EQ (panel.highQ.popupPlacement, juce::BubbleComponent::left);
    // The two dual shelf views are members of the panel, but neither is shown in this layout.
    EXPECT_FALSE (panel.dualHigh.isShowing() || panel.dualLow.isShowing());

    // Handles of the default bands: 5 kHz, 1 kHz and 100 Hz on the 0 dB line.
    EXPECT_NEAR (panel.highView.handlePoint (*panel.highView.bands[0]).x, 141.25f, 0.01f);
    // On the shared 182-pixel width, 1 kHz lands at x 104.66. The drag test below reuses that x to
    // move the low band to 1 kHz.
    EXPECT_NEAR (panel.midView.handlePoint (*panel.midView.bands[0]).x, 104.66f, 0.01f);
    // A band at 0 dB sits at y 36, half of the 72-pixel view height.
    EXPECT_NEAR (panel.lowView.handlePoint (*panel.lowView.bands[0]).y, 36.0f, 0.01f);
}

TEST_F (EQPanelTest, ViewsFollowTheBandParametersAtTheNextRefresh)
{
    // set() changes the parameters at once. The views copy band data only on their container's
    // band timer, so the next check still sees the default 1 kHz.
    set (paramEQMidFreq, 2000.0f);
    set (paramEQMidGain, 6.0f);
    set (paramEQMidQ, 1.0f);
    set (paramEQLowGain, -12.0f);
    EXPECT_EQ (panel.midView.bands[0]->frequency, 1000.0f) << "not until the band timer";

    // pumpUntil runs the message loop until the predicate holds. It waits for all three bands,
    // since they refresh on a timer rather than on each set().
    ASSERT_TRUE (gui_test::pumpUntil (
        [this]
        {
            // A low band at -12 dB has a linear gain near 0.25, so "< 0.5" is true only after the
            // new gain arrives.
            return panel.lowView.bands[0]->type == 1 && panel.lowView.bands[0]->gain < 0.5f &&
                   panel.midView.bands[0]->frequency == 2000.0f;
        }));
    EXPECT_FLOAT_EQ (panel.midView.bands[0]->frequency, 2000.0f);
    // Views hold gain as a linear factor: 6 dB gives 10^(6/20) ≈ 1.995.
    EXPECT_NEAR (panel.midView.bands[0]->gain, 1.995f, 0.001f);
    EXPECT_FLOAT_EQ (panel.midView.bands[0]->q, 1.0f);
    // The mid band is type 2 and the low shelf type 1, so each view keeps its own band type.
    EXPECT_EQ (panel.midView.bands[0]->type, 2);
    EXPECT_EQ (panel.lowView.bands[0]->type, 1);
    // -12 dB traced the same way: 10^(-0.6) ≈ 0.2512.
    EXPECT_NEAR (panel.lowView.bands[0]->gain, std::pow (10.0f, -12.0f / 20.0f), 1e-5f);
}

TEST_F (EQPanelTest, ADragOnAViewMovesItsBandInsideHostGestures)
{
    // Each recorder logs the gesture and value events the host receives for one parameter.
    panel_test::HostRecorder gain (parameter (paramEQLowGain)), frequency (parameter (paramEQLowFreq));
    auto& view = panel.lowView;
    // The press starts on the band's own handle so that it grabs band 0 rather than empty space.
    const auto handle = view.handlePoint (*view.bands[0]);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    view.mouseDown (eq_view_test::event (view, handle, left));
    view.mouseDrag (eq_view_test::event (view, { 104.66f, 22.4f }, left, handle, true)); // 1 kHz, +6 dB
    const auto up = eq_view_test::event (view, { 104.66f, 22.4f });
    view.mouseUp (up);
    panel.lowEditing->mouseUp (up); // the view's mouse listener, after the view, as JUCE delivers it

    // A single drag that moves both axes must wrap each parameter in exactly one begin/end pair
    // around one value.
    EXPECT_EQ (gain.events, (std::vector<juce::String> { "begin", "value", "end" }));
    EXPECT_EQ (frequency.events, (std::vector<juce::String> { "begin", "value", "end" }));
    EXPECT_FLOAT_EQ (valueOf (paramEQLowGain), 6.0f);
    EXPECT_NEAR (valueOf (paramEQLowFreq), 1000.0f, 1.0f);
}

TEST_F (EQPanelTest, DoubleClickResetsGainAndFrequencyAndKeepsQ)
{
    set (paramEQMidFreq, 3000.0f);
    set (paramEQMidGain, 9.0f);
    set (paramEQMidQ, 2.0f);
    // The mid handle has to be at 3 kHz before handlePoint is asked for it; otherwise the double
    // click would land where the band used to be.
    ASSERT_TRUE (gui_test::pumpUntil ([this] { return panel.midView.bands[0]->frequency == 3000.0f; }));

    auto& view = panel.midView;
    const auto handle = view.handlePoint (*view.bands[0]);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // The press comes before the double click, the same order a real double click delivers.
    view.mouseDown (eq_view_test::event (view, handle, left));
    view.mouseDoubleClick (eq_view_test::event (view, handle, left, {}, false, 2));

    EXPECT_FLOAT_EQ (valueOf (paramEQMidGain), 0.0f);
    // 1000 Hz is the mid band's default, the same value the layout test finds before any edit.
    EXPECT_FLOAT_EQ (valueOf (paramEQMidFreq), 1000.0f);
    EXPECT_FLOAT_EQ (valueOf (paramEQMidQ), 2.0f);
}

TEST_F (EQPanelTest, PreMovesTheEQToTheFrontOfTheChainAndAdLibIsBound)
{
    using Chain = tessaro::dsp::TessaroProcessor;
    const auto& chain = processor->tessaroProcessor;
    // Index 2 of the module order holds the EQ before Pre is pressed.
    ASSERT_EQ (chain.getModuleOrder()[2], Chain::eqId) << "third by default";

    // (40, 28) lies inside the 86 x 57 button, so the click hits it.
    gui_test::click (panel.preButton, { 40.0f, 28.0f });
    EXPECT_TRUE (panel.preButton.getToggleState());
    EXPECT_FLOAT_EQ (valueOf (paramEQPre), 1.0f);
    EXPECT_EQ (chain.getModuleOrder()[0], Chain::eqId);

    // A second click turns Pre off. The EQ goes back to index 2, so the chain order follows the
    // switch both ways.
    gui_test::click (panel.preButton, { 40.0f, 28.0f });
    EXPECT_FLOAT_EQ (valueOf (paramEQPre), 0.0f);
    EXPECT_EQ (chain.getModuleOrder()[2], Chain::eqId);

    gui_test::click (panel.adLibButton, { 40.0f, 28.0f });
    EXPECT_FLOAT_EQ (valueOf (paramEQAdLib), 1.0f);
}

// The host's value reaches the switch, and the switch's value is saved with the host's state.
TEST_F (EQPanelTest, PreFollowsTheHostAndIsSavedWithTheState)
{
    // A change from another thread reaches the button only once the message thread runs, so the
    // check polls instead of testing right away.
    setFromAnotherThread (paramEQPre, 1.0f);
    ASSERT_TRUE (gui_test::pumpUntil ([this] { return panel.preButton.getToggleState(); }));

    juce::MemoryBlock saved;
    // The state makes a full round trip, from this processor into a fresh one.
    processor->getStateInformation (saved);
    OrvaneTessaroAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    // A panel built on the restored processor reads the switch when it is constructed, so no
    // pumping is needed before the check.
    EQModuleComponent restoredPanel (restored.parameters, &initializer, restored);
    EXPECT_TRUE (restoredPanel.preButton.getToggleState());
    EXPECT_EQ (restored.tessaroProcessor.getModuleOrder()[0], tessaro::dsp::TessaroProcessor::eqId);
}

TEST_F (EQPanelTest, BypassDimsTheCurvesAndTheShelfViewsFollowTheirBands)
{
    // An off-thread power change leaves the views' bypass flags alone until the message thread
    // delivers it, as the next line confirms.
    setFromAnotherThread (paramEQPower, 0.0f);
    EXPECT_FALSE (panel.midView.bypassed) << "until the message thread runs";
    ASSERT_TRUE (gui_test::pumpUntil ([this] { return panel.midView.bypassed; }));
    EXPECT_TRUE (panel.highView.bypassed && panel.midView.bypassed && panel.lowView.bypassed);
    EXPECT_TRUE (panel.dualHigh.bypassed && panel.dualLow.bypassed);

    // Unlike the off-thread change, set() on the message thread clears the bypass immediately.
    set (paramEQPower, 1.0f);
    EXPECT_FALSE (panel.midView.bypassed);

    set (paramEQHighFreq, 8000.0f);
    set (paramEQLowGain, 6.0f);
    // The shelf views take new values as soon as set() runs, with no timer wait. dualHigh follows
    // only the high band, so its low gain stays at 0.
    EXPECT_FLOAT_EQ (panel.dualHigh.highFrequency, 8000.0f);
    EXPECT_FLOAT_EQ (panel.dualLow.lowGain, 6.0f);
    EXPECT_FLOAT_EQ (panel.dualHigh.lowGain, 0.0f) << "each shelf view follows one band";
}
