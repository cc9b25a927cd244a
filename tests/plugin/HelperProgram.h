#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tessaro::test
{
/** Runs one of the in-process helper programs (they link the product, which a binary hosting the bundle
    must not) to its end and gives back what it printed. */
struct HelperProgram
{
    /** The program's standard output, or nothing (and a failed test) when it cannot start or ends with a
        non-zero code. arguments[0] is the program. */
    static std::optional<juce::String> run (const juce::StringArray& arguments);
};
} // namespace tessaro::test
