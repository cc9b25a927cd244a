#pragma once

namespace QEL
{
/** True when every sample of the first numChannels channels is finite. Integer arithmetic without an early
    exit, built for AVX2 too where the processor has it. */
bool allFinite (const float* const* channels, int numSamples, int numChannels) noexcept;
} // namespace QEL
