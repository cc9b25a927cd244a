#include "plugin/HelperProgram.h"

#include <gtest/gtest.h>

namespace tessaro::test
{
std::optional<juce::String> HelperProgram::run (const juce::StringArray& arguments)
{
    juce::ChildProcess program;
    if (! program.start (arguments, juce::ChildProcess::wantStdOut))
    {
        ADD_FAILURE() << "cannot start " << arguments.joinIntoString (" ");
        return std::nullopt;
    }

    // Reads until the program closes its output, so it has ended; then its exit code is known.
    const auto output = program.readAllProcessOutput();
    if (program.getExitCode() != 0)
    {
        ADD_FAILURE() << arguments.joinIntoString (" ") << " ended with code " << (int) program.getExitCode()
                      << " after printing: " << output;
        return std::nullopt;
    }
    return output;
}
} // namespace tessaro::test
