#include "plugin/ReverbBuilderWatch.h"

#include "Waiting.h"

#include <juce_core/juce_core.h>

namespace tessaro::test
{
namespace
{
    /** The state letter of each thread of this process named `name` (R running, S asleep, D in the kernel...), each
        followed by how many times the thread was switched out so far. */
    juce::String statesOfThreadsNamed (const juce::String& name)
    {
        juce::String states;
        for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            if (task.getChildFile ("comm").loadFileAsString().trim() != name)
                continue;
            // The state follows the name in parentheses, which may itself hold spaces.
            const auto stat = task.getChildFile ("stat").loadFileAsString();
            states << stat.fromLastOccurrenceOf (")", false, false).trimStart().substring (0, 1);
            juce::StringArray lines;
            lines.addLines (task.getChildFile ("status").loadFileAsString());
            for (const auto& line : lines)
                if (line.contains ("ctxt_switches"))
                    states << line.fromFirstOccurrenceOf (":", false, false).trim() << ",";
            states << ";";
        }
        return states;
    }

    /** True when every thread of the states is asleep. */
    bool allAsleep (const juce::String& states)
    {
        juce::StringArray threads;
        threads.addTokens (states, ";", {});
        threads.removeEmptyStrings();
        for (const auto& thread : threads)
            if (! thread.startsWith ("S"))
                return false;
        return true;
    }
} // namespace

bool waitForReverbBuilder()
{
#if JUCE_LINUX
    // Asleep and not switched in again over a few looks in a row: a builder that only waited on a lock for a moment
    // (inside the allocator, say) runs again in between and starts the count anew.
    juce::String last;
    int steadyLooks = 0;
    return test_support::waitFor (
        [&]
        {
            const auto states = statesOfThreadsNamed ("ReverbBuilder");
            if (states.isEmpty())
                return true;
            steadyLooks = allAsleep (states) && states == last ? steadyLooks + 1 : 0;
            last = states;
            return steadyLooks >= 5;
        });
#else
    return true;
#endif
}
} // namespace tessaro::test
