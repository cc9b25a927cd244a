// The parameter state runs no timer of its own: nothing of it runs on the message thread while a host builds,
// restores or saves the processor on another, and an idle instance wakes no thread for it. Its tree takes the
// parameters' values whenever it is copied for a save.
#include "core/Params.h"
#include "core/PluginProcessor.h"

#include "TestSandbox.h"

#include <gtest/gtest.h>

namespace
{
bool flushTimerRuns (juce::AudioProcessorValueTreeState& state)
{
    return ((juce::Timer&) state).isTimerRunning(); // JUCE's timer is a private base of its parameter state
}

float treeValue (const juce::ValueTree& tree, const juce::String& id)
{
    return (float) tree.getChildWithProperty ("id", id).getProperty ("value");
}
} // namespace

TEST (ParameterState, ANewProcessorRunsNoFlushTimer)
{
    test_support::Sandbox sandbox;
    OrvaneTessaroAudioProcessor processor;

    EXPECT_FALSE (flushTimerRuns (processor.parameters));

    juce::AudioProcessorValueTreeState plainJuceState (processor, nullptr);
    EXPECT_TRUE (flushTimerRuns (plainJuceState)) << "the check itself sees JUCE's timer";
}

TEST (ParameterState, ACopyCarriesAValueSetJustBefore)
{
    test_support::Sandbox sandbox;
    OrvaneTessaroAudioProcessor processor;
    auto& mix = *processor.parameters.getParameter (Params::paramMix);

    mix.setValueNotifyingHost (mix.convertTo0to1 (25.0f));
    EXPECT_EQ (treeValue (processor.parameters.copyState(), Params::paramMix), 25.0f);

    mix.setValueNotifyingHost (mix.convertTo0to1 (75.0f));
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    EXPECT_EQ (treeValue (processor.parameters.state, Params::paramMix), 75.0f) << "the save wrote the live tree";
}
