#pragma once

#include "dsp/base/DspConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace QEL
{
/** A float second-order section in transposed direct form II for one or two channels, with the arithmetic
    of juce::IIRFilter and juce::dsp::IIR::Filter in the same order: y = b0·x + v1, v1 = b1·x - a1·y + v2,
    v2 = b2·x - a2·y. A block runs both channels side by side in one loop with the states in locals, so the
    two recurrences overlap; every sample comes out as those filters give it. Nothing is snapped unless the
    owner calls snapToZero. A new section passes the signal unchanged. */
class StereoBiquad
{
public:
    /** Takes five normalised coefficients, b0, b1, b2, a1, a2 (a0 divided out); the state is kept. */
    void setCoefficients (const float* normalised) noexcept { std::copy (normalised, normalised + 5, c); }

    /** Clears both channels' state. */
    void reset() noexcept
    {
        std::fill (std::begin (v1), std::end (v1), 0.0f);
        std::fill (std::begin (v2), std::end (v2), 0.0f);
    }

    /** Sets each state value of the first numChannels channels (at most 2) of magnitude 1e-8 or less to zero,
        as snapTinyToZero does. */
    void snapToZero (int numChannels = 2) noexcept
    {
        for (int channel = 0; channel < std::min (numChannels, 2); ++channel)
        {
            snapTinyToZero (v1[channel]);
            snapTinyToZero (v2[channel]);
        }
    }

    /** Filters one sample of a channel (0 or 1). */
    float processSample (int channel, float x) noexcept { return Step { c }(x, v1[channel], v2[channel]); }

    /** Filters the first one or two channels in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept
    {
        if (numChannels >= 2 && channels[0] != channels[1])
        {
            processPair (channels[0], channels[1], numSamples);
            return;
        }

        for (int channel = 0; channel < std::min (numChannels, 2); ++channel)
            processChannel (channel, channels[channel], numSamples);
    }

    /** Filters a left and a right block in place, the two channels in two lanes of one vector, so their
        recurrences run as one; each lane does Step's float arithmetic in its order. */
    void processPair (float* left, float* right, int numSamples) noexcept
    {
        const auto lanes = [] (float l, float r) { return Lanes { l, r, 0.0f, 0.0f }; };
        const Lanes b0 = lanes (c[0], c[0]), b1 = lanes (c[1], c[1]), b2 = lanes (c[2], c[2]);
        const Lanes a1 = lanes (c[3], c[3]), a2 = lanes (c[4], c[4]);
        Lanes s1 = lanes (v1[0], v1[1]), s2 = lanes (v2[0], v2[1]);

        for (int i = 0; i < numSamples; ++i)
        {
            const Lanes x = lanes (left[i], right[i]);
            const Lanes y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            left[i] = y[0];
            right[i] = y[1];
        }

        v1[0] = s1[0], v1[1] = s1[1], v2[0] = s2[0], v2[1] = s2[1];
    }

    /** Filters one channel's block in place. */
    void processChannel (int channel, float* samples, int numSamples) noexcept
    {
        const Step step { c };
        float s1 = v1[channel], s2 = v2[channel];

        for (int i = 0; i < numSamples; ++i)
            samples[i] = step (samples[i], s1, s2);

        v1[channel] = s1, v2[channel] = s2;
    }

    /** b0, b1, b2, a1, a2. */
    float c[5] = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    /** The two state values of each channel. */
    float v1[2] = {}, v2[2] = {};

private:
    using Lanes = float __attribute__ ((vector_size (16)));

    /** One sample's step, the coefficients copied into locals so stores to a block cannot touch them. */
    struct Step
    {
        explicit Step (const float (&k)[5]) noexcept : b0 (k[0]), b1 (k[1]), b2 (k[2]), a1 (k[3]), a2 (k[4]) {}

        float operator() (float x, float& s1, float& s2) const noexcept
        {
            const float y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            return y;
        }

        float b0, b1, b2, a1, a2;
    };
};
} // namespace QEL
