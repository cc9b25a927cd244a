// An EQ view's reports become parameter changes inside change gestures, as a host records them:
//
//   press on the handle, drag, drag, release  ->  begin, value, value, end   (per moved parameter)
//   wheel step / double click                 ->  begin, value, end

#include "EQViewTestSupport.h"
#include "TestSandbox.h"
#include "core/Params.h"
#include "core/PluginProcessor.h"
#include "panels/EQBandEditing.h"
#include "panels/EQBandFeed.h"
#include "panels/EQComponent.h"

#include <gtest/gtest.h>

using eq_view_test::event;
using namespace Params;

namespace
{
/** What a host sees of the processor's parameters: "begin", "end" or a value, per parameter ID. */
struct HostLog : juce::AudioProcessorListener
{
    // The listener is added here and removed in the destructor, so a log records only what happens
    // while it is in scope, which is why tests open a new one inside braces.
    explicit HostLog (OrvaneTessaroAudioProcessor& p) : processor (p) { p.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { add (index, "value"); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add (index, "begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add (index, "end"); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void add (int index, const char* what)
    {
        // Events are filed under the parameter's ID instead of its index, so tests can look them
        // up by the Params names.
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index])->paramID;
        events[id].add (what);
    }
    // operator[] inserts an empty array for an ID never seen, so a parameter that got no events
    // reads as "".
    juce::String of (const juce::String& id) { return events[id].joinIntoString (" "); }

    OrvaneTessaroAudioProcessor& processor;
    std::map<juce::String, juce::StringArray> events;
};

struct Fixture
{
    Fixture()
    {
        view.setSize (182, 72);
        // With JUCE's flags (shift 1, alt 4), shift alone locks the frequency and shift with alt
        // (5) locks the gain, as the test with those keys expects.
        view.lockFrequencyModifiers = 1;
        view.lockGainModifiers = 5;
        refresh();
    }
    void refresh()
    {
        // The view holds its own copy of the band; it learns the parameters only here, so tests
        // call refresh between drags.
        tessaro::gui::EQBandFeed::refresh (view, processor, tessaro::gui::EQBandSlot::mid);
        view.recomputeCurves();
    }
    float value (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    /** Press on the band's handle, drag through the points, release. */
    void drag (std::initializer_list<juce::Point<float>> points, juce::ModifierKeys keys = {})
    {
        const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        // The handle is read before the press, and the release happens there too.
        const auto handle = view.handlePoint (*view.bands[0]);
        view.mouseDown (event (view, handle, left));
        for (auto p : points)
            view.mouseDrag (event (view, p, keys.withFlags (juce::ModifierKeys::leftButtonModifier), handle, true));
        const auto up = event (view, handle, keys);
        view.mouseUp (up);
        // The editing gets the release as well; the host log expects each open gesture to be
        // closed with end at this point.
        editing.mouseUp (up);
    }

    test_support::Sandbox sandbox;
    OrvaneTessaroAudioProcessor processor;
    tessaro::gui::EQComponent view { { 0.707f, 3.5f, 0.01f } };
    tessaro::gui::EQBandEditing editing { processor.parameters, view, paramEQMidGain, paramEQMidFreq, paramEQMidQ };
};
} // namespace

TEST (EQBandEditing, ADragIsOneGesturePerMovedParameter)
{
    Fixture f;
    HostLog host (f.processor);
    // The second point moves only vertically, so the frequency is written once and the gain twice.
    f.drag ({ { 141.25f, 49.6f }, { 141.25f, 22.4f } }); // 5 kHz, -6 dB, then straight up to +6 dB

    EXPECT_EQ (host.of (paramEQMidFreq), "begin value end") << "the unchanged frequency is not sent again";
    EXPECT_EQ (host.of (paramEQMidGain), "begin value value end");
    EXPECT_NEAR (f.value (paramEQMidFreq), 5000.0f, 5.0f);
    EXPECT_FLOAT_EQ (f.value (paramEQMidGain), 6.0f);
    EXPECT_EQ (host.of (paramEQMidQ), "");
}

TEST (EQBandEditing, ShiftKeepsTheFrequencyAndShiftAltTheGain)
{
    Fixture f;
    {
        HostLog host (f.processor);
        // The point at (20, 10) sits far to the left, but with the frequency locked only the gain
        // moves, here to 11.5 dB.
        f.drag ({ { 20.0f, 10.0f } }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
        EXPECT_EQ (host.of (paramEQMidFreq), "");
        EXPECT_EQ (host.of (paramEQMidGain), "begin value end");
        EXPECT_FLOAT_EQ (f.value (paramEQMidGain), 11.5f);
    }
    // The view still shows the values from before the drag until this refresh, and the next drag
    // starts from them.
    f.refresh();
    {
        HostLog host (f.processor);
        f.drag ({ { 20.0f, 60.0f } }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier));
        EXPECT_EQ (host.of (paramEQMidGain), "");
        EXPECT_EQ (host.of (paramEQMidFreq), "begin value end");
    }
}

TEST (EQBandEditing, EdgesClampAndAReportedSilenceWritesTheLowestGain)
{
    Fixture f;
    // A point below and left of the view clamps to the lowest frequency and gain, 20 Hz and -15
    // dB.
    f.drag ({ { -50.0f, 500.0f } });
    EXPECT_FLOAT_EQ (f.value (paramEQMidFreq), 20.0f);
    EXPECT_FLOAT_EQ (f.value (paramEQMidGain), -15.0f);

    f.refresh();
    f.drag ({ { 500.0f, -50.0f } });
    EXPECT_FLOAT_EQ (f.value (paramEQMidFreq), 20000.0f);
    EXPECT_FLOAT_EQ (f.value (paramEQMidGain), 15.0f);

    // The panel's own conversions: linear 2.0 is 6.0206 dB, stored on the 0.1 dB grid; 0 is -100 dB.
    f.editing.setGain (2.0f);
    EXPECT_FLOAT_EQ (f.value (paramEQMidGain), 6.0f);
    // 0 in linear gain is -100 dB, which the gain range clamps to -15.
    f.editing.setGain (0.0f);
    EXPECT_FLOAT_EQ (f.value (paramEQMidGain), -15.0f);
}

TEST (EQBandEditing, WheelStepsAndDoubleClicksAreGesturesOfTheirOwn)
{
    Fixture f;
    auto* q = f.processor.parameters.getParameter (paramEQMidQ);
    HostLog host (f.processor);

    const float before = q->getValue();
    f.view.hoveredBand = 0;
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.2f;
    // A wheel delta of 0.2 over the hovered band raises Q by about 0.02 of its normalised range.
    f.view.mouseWheelMove (event (f.view, { 100.0f, 36.0f }), wheel);
    EXPECT_EQ (host.of (paramEQMidQ), "begin value end");
    EXPECT_NEAR (q->getValue(), before + 0.02f, 0.002f) << "the nearest 0.01 of Q";

    q->setValueNotifyingHost (0.995f);
    // 0.995 + 0.02 passes the top of the range and is stored as 1.0.
    f.editing.setQ (0.02f, true);
    EXPECT_FLOAT_EQ (q->getValue(), 1.0f);

    // Double click: gain and frequency back to 0 dB and 1 kHz, Q kept.
    f.editing.setGain (2.0f);
    f.editing.setFrequency (3000.0f);
    // Refresh moves the handle to the new gain and frequency, and clearing the log leaves only the
    // double click's events.
    f.refresh();
    host.events.clear();
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto handle = f.view.handlePoint (*f.view.bands[0]);
    // A real double click arrives after a press, so the press is sent first.
    f.view.mouseDown (event (f.view, handle, left));
    f.view.mouseDoubleClick (event (f.view, handle, left, {}, false, 2));
    EXPECT_EQ (host.of (paramEQMidGain), "begin value end");
    EXPECT_EQ (host.of (paramEQMidFreq), "begin value end");
    EXPECT_EQ (host.of (paramEQMidQ), "");
    EXPECT_FLOAT_EQ (f.value (paramEQMidGain), 0.0f);
    EXPECT_FLOAT_EQ (f.value (paramEQMidFreq), 1000.0f);
    EXPECT_FLOAT_EQ (q->getValue(), 1.0f);
}

TEST (EQBandEditing, TheViewFollowsTheParametersAtTheNextRefresh)
{
    Fixture f;
    // These writes bypass the view; the view shows them only after the refresh below.
    f.processor.parameters.getParameter (paramEQMidGain)->setValueNotifyingHost (
        f.processor.parameters.getParameter (paramEQMidGain)->convertTo0to1 (6.0f));
    f.processor.parameters.getParameter (paramEQMidFreq)->setValueNotifyingHost (
        f.processor.parameters.getParameter (paramEQMidFreq)->convertTo0to1 (2000.0f));
    f.refresh();
    EXPECT_FLOAT_EQ (f.view.bands[0]->frequency, 2000.0f);
    // The view stores gain as a linear factor: 6 dB is about 1.995.
    EXPECT_NEAR (f.view.bands[0]->gain, 1.995f, 0.001f);
}
