#pragma once

#include <juce_dsp/juce_dsp.h>

namespace QEL
{
/** A second-order filter in transposed direct form II with the arithmetic of juce::dsp::IIR::Filter's
    processSample, inlined so that a block runs without a call per sample. The coefficients are set
    while no block is processed. */
class WetLowPass
{
public:
    /** Takes a second-order design (five normalised coefficients: b0, b1, b2, a1, a2). */
    void setCoefficients (const juce::dsp::IIR::Coefficients<float>& design) noexcept
    {
        const auto* raw = design.getRawCoefficients();
        for (int i = 0; i < 5; ++i)
            c[i] = raw[i];
    }

    /** Zeroes the state. */
    void reset() noexcept { s0 = s1 = 0.0f; }

    /** Filters n samples in place. */
    void process (float* samples, int n) noexcept
    {
        // The state in locals: a store to samples could otherwise alias it and force a reload each sample.
        float z0 = s0, z1 = s1;
        for (int i = 0; i < n; ++i)
            samples[i] = step (samples[i], z0, z1);
        s0 = z0;
        s1 = z1;
    }

    /** Filters n samples of two channels in place, each through its own filter; the two recursions are
        independent, so running them side by side overlaps their latencies. */
    static void processPair (WetLowPass& a, float* first, WetLowPass& b, float* second, int n) noexcept
    {
        float a0 = a.s0, a1 = a.s1, b0 = b.s0, b1 = b.s1;
        for (int i = 0; i < n; ++i)
        {
            const float x = first[i], y = second[i];
            first[i] = a.step (x, a0, a1);
            second[i] = b.step (y, b0, b1);
        }
        a.s0 = a0;
        a.s1 = a1;
        b.s0 = b0;
        b.s1 = b1;
    }

private:
    /** One sample through the filter with the state z0, z1. */
    [[gnu::always_inline]] float step (float x, float& z0, float& z1) const noexcept
    {
        const float k0 = c[0], k1 = c[1], k2 = c[2], k3 = c[3], k4 = c[4];
        const float y = (k0 * x) + z0;
        z0 = (k1 * x) - (k3 * y) + z1;
        z1 = (k2 * x) - (k4 * y);
        return y;
    }

    float c[5] { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    float s0 = 0.0f, s1 = 0.0f;
};
} // namespace QEL
