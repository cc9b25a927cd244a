#include "plugin/ReverbBuilderWatch.h"

#include "Waiting.h"

#include <juce_core/juce_core.h>

namespace tessaro::test
{
namespace
{
    /** The state letter of each thread of this process named `name` (R running, S asleep, D in the kernel...). */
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
        }
        return states;
    }
} // namespace

bool waitForReverbBuilder()
{
#if JUCE_LINUX
    return test_support::waitFor (
        []
        {
            const auto states = statesOfThreadsNamed ("ReverbBuilder");
            return states.isEmpty() || states.containsOnly ("S");
        });
#else
    return true;
#endif
}
} // namespace tessaro::test
