// What idle instances cost the process while nothing plays and no editor is open: how often its threads
// wake in a few seconds of a host's event loop. An idle instance should wake none of them.

#include "TestSandbox.h"
#include "core/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
// JUCE's own message loop step (the one MessageManager::runDispatchLoop repeats): on Linux it
// blocks in poll until an event, a posted message or a timer arrives.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** The context switches of one thread so far (its /proc status): each one a wake-up or a preemption. */
long contextSwitchesOf (const juce::File& task)
{
    long total = 0;
    std::ifstream status (task.getChildFile ("status").getFullPathName().toStdString());
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stol (line.substr (line.find (':') + 1));
    return total;
}

/** The context switches of every thread of the process so far. */
long contextSwitches()
{
    long total = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        total += contextSwitchesOf (task);
    return total;
}

/** Runs the message loop as a host's event loop does, blocking between events, for `seconds`. */
void runLikeAHost (double seconds)
{
    bool timeUp = false;
    juce::Timer::callAfterDelay ((int) (1000.0 * seconds), [&timeUp] { timeUp = true; });
    while (! timeUp)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** Wake-ups per second of the whole process (wakeups_per_s) and of the message thread alone
    (message_thread_per_s) with `instances` prepared instances that process nothing, after a second to settle;
    the loop's own timer adds one. */
void BM_IdleInstanceWakeups (benchmark::State& state)
{
    constexpr double seconds = 4.0;
    juce::ScopedJuceInitialiser_GUI juce;
    test_support::Sandbox sandbox;
    std::vector<std::unique_ptr<OrvaneTessaroAudioProcessor>> instances;
    for (int i = 0; i < (int) state.range (0); ++i)
    {
        instances.push_back (std::make_unique<OrvaneTessaroAudioProcessor>());
        instances.back()->prepareToPlay (48000.0, 512);
    }
    runLikeAHost (1.0);

    const juce::File messageThread ("/proc/thread-self");
    double perSecond = 0.0, messageThreadPerSecond = 0.0;
    for (auto _ : state)
    {
        const long before = contextSwitches(), messageThreadBefore = contextSwitchesOf (messageThread);
        runLikeAHost (seconds);
        perSecond = (double) (contextSwitches() - before) / seconds;
        messageThreadPerSecond = (double) (contextSwitchesOf (messageThread) - messageThreadBefore) / seconds;
    }
    state.counters["wakeups_per_s"] = perSecond;
    state.counters["message_thread_per_s"] = messageThreadPerSecond;
}
} // namespace

BENCHMARK (BM_IdleInstanceWakeups)->Arg (0)->Arg (1)->Arg (4)->Iterations (1)->Unit (benchmark::kSecond);
