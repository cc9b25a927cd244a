#include "dsp/base/FiniteCheck.h"

#include "dsp/base/VectorCpu.h"

#include <cstdint>
#include <cstring>

namespace QEL
{
namespace
{
    using Bits = std::uint32_t __attribute__ ((vector_size (32)));

    constexpr std::uint32_t magnitude = 0x7fffffffu, exponentStep = 0x00800000u, sign = 0x80000000u;

    // One more exponent step on a sample's magnitude: the sign bit is set for a NaN or an infinity only.
    inline std::uint32_t stepped (const float* sample) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, sample, sizeof (bits));
        return (bits & magnitude) + exponentStep;
    }

    // The same for eight samples, folded into an accumulator.
    [[gnu::always_inline]] inline void addStepped8 (Bits& carried, const float* samples) noexcept
    {
        Bits bits;
        std::memcpy (&bits, samples, sizeof (bits));
        carried |= (bits & magnitude) + exponentStep;
    }

    // Integer arithmetic without an early exit: sixteen samples a step in two accumulators, the rest one by
    // one, every lane folded into one word at the end.
    [[gnu::always_inline]] inline bool allFiniteIn (const float* const* channels, int numSamples,
                                                    int numChannels) noexcept
    {
        Bits first {}, second {};
        std::uint32_t carried = 0;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* samples = channels[ch];
            int i = 0;
            for (; i + 16 <= numSamples; i += 16)
            {
                addStepped8 (first, samples + i);
                addStepped8 (second, samples + i + 8);
            }
            for (; i < numSamples; ++i)
                carried |= stepped (samples + i);
        }

        first |= second;
        for (int lane = 0; lane < 8; ++lane)
            carried |= first[lane];
        return (carried & sign) == 0;
    }
} // namespace

// Two AVX2 vectors a step where the processor has them.
bool allFinite (const float* const* channels, int numSamples, int numChannels) noexcept
{
    bool finite = false;
    vectorCpu::withAvx2 ([&] { finite = allFiniteIn (channels, numSamples, numChannels); });
    return finite;
}
} // namespace QEL
