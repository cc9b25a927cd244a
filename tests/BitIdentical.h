#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

namespace test_support
{
/** True when both buffers are as long and hold the same samples on their first two channels, to the bit. */
inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < 2; ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) !=
            0)
            return false;
    return true;
}
} // namespace test_support
