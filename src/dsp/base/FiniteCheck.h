#pragma once

#include <cstdint>
#include <cstring>

namespace QEL
{
/** True when every sample of the first numChannels channels is finite. A NaN or an infinity has every
    exponent bit set, so one more exponent step on its magnitude carries into the sign bit. Integer
    arithmetic without an early exit: the loop runs vectorised, where a float sum could not be reordered. */
inline bool allFinite (const float* const* channels, int numSamples, int numChannels) noexcept
{
    std::uint32_t carried = 0;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, channels[ch] + i, sizeof (bits));
            carried |= (bits & 0x7fffffffu) + 0x00800000u;
        }
    return (carried & 0x80000000u) == 0;
}
} // namespace QEL
