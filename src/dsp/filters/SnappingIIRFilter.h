#pragma once

#include "dsp/base/DspConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace QEL
{
/** A juce::IIRFilter section with the same float arithmetic and snapping, inline and without a lock:
    processSamples runs as one-sample calls of juce::IIRFilter::processSamples do (both state values snapped
    to zero after every sample, where a block call snaps only at its end), and processSingleSampleRaw as
    juce::IIRFilter::processSingleSampleRaw (the output snapped). Loops over a block stay sample-exact. */
class SnappingIIRFilter
{
public:
    /** Takes the normalised coefficients of a design; the state is kept. */
    void setCoefficients (const juce::IIRCoefficients& design) noexcept
    {
        for (int k = 0; k < 5; ++k)
            c[k] = design.coefficients[k];
    }

    /** Clears the state. */
    void reset() noexcept { v1 = v2 = 0.0f; }

    /** The coefficient k of the normalised design (b0, b1, b2, a1, a2 for k = 0 to 4). */
    float coefficient (int k) const noexcept { return c[k]; }
    /** The first state value. */
    float state1() const noexcept { return v1; }
    /** The second state value. */
    float state2() const noexcept { return v2; }
    /** Sets both state values, as a loop that filtered elsewhere with the same arithmetic leaves them. */
    void setState (float first, float second) noexcept
    {
        v1 = first;
        v2 = second;
    }

    /** Filters a block in place, sample by sample. */
    void processSamples (float* samples, int numSamples) noexcept
    {
        float lv1 = v1, lv2 = v2;
        for (int i = 0; i < numSamples; ++i)
        {
            const float in = samples[i];
            const float out = c[0] * in + lv1;
            samples[i] = out;
            lv1 = c[1] * in - c[3] * out + lv2;
            lv2 = c[2] * in - c[4] * out;
            snapTinyToZero (lv1);
            snapTinyToZero (lv2);
        }
        v1 = lv1;
        v2 = lv2;
    }

    /** Filters a left block with one section and a right block with another, in place: each as processSamples
        gives it, the two sections in the lanes of one vector so that their serial recurrences overlap. */
    static void processPair (SnappingIIRFilter& leftFilter, float* left, SnappingIIRFilter& rightFilter, float* right,
                             int numSamples) noexcept
    {
        processPair (leftFilter, left, left, rightFilter, right, right, numSamples);
    }

    /** processPair from source blocks into destination blocks (each the same as its source or apart from it). */
    static void processPair (SnappingIIRFilter& leftFilter, const float* leftIn, float* leftOut,
                             SnappingIIRFilter& rightFilter, const float* rightIn, float* rightOut,
                             int numSamples) noexcept
    {
        const auto lanes = [&] (float leftValue, float rightValue) {
            return Lanes { leftValue, rightValue, 0.0f, 0.0f };
        };
        const Lanes b0 = lanes (leftFilter.c[0], rightFilter.c[0]), b1 = lanes (leftFilter.c[1], rightFilter.c[1]);
        const Lanes b2 = lanes (leftFilter.c[2], rightFilter.c[2]), a1 = lanes (leftFilter.c[3], rightFilter.c[3]);
        const Lanes a2 = lanes (leftFilter.c[4], rightFilter.c[4]);
        Lanes lv1 = lanes (leftFilter.v1, rightFilter.v1), lv2 = lanes (leftFilter.v2, rightFilter.v2);

        for (int i = 0; i < numSamples; ++i)
        {
            const Lanes in = lanes (leftIn[i], rightIn[i]);
            const Lanes out = b0 * in + lv1;
            leftOut[i] = out[0];
            rightOut[i] = out[1];
            lv1 = snapped (b1 * in - a1 * out + lv2);
            lv2 = snapped (b2 * in - a2 * out);
        }

        leftFilter.v1 = lv1[0], leftFilter.v2 = lv2[0];
        rightFilter.v1 = lv1[1], rightFilter.v2 = lv2[1];
    }

    /** Filters one sample, snapping the output to zero below 1e-8. */
    float processSingleSampleRaw (float in) noexcept
    {
        float out = c[0] * in + v1;
        snapTinyToZero (out);
        v1 = c[1] * in - c[3] * out + v2;
        v2 = c[2] * in - c[4] * out;
        return out;
    }

private:
    using Lanes = float __attribute__ ((vector_size (16)));
    using LaneMask = int __attribute__ ((vector_size (16)));

    /** snapTinyToZero in each lane: a value that is not beyond 1e-8 either way (NaN too) becomes +0. */
    static Lanes snapped (Lanes v) noexcept
    {
        const Lanes level = Lanes {} + 1.0e-8f;
        return (Lanes) ((LaneMask) v & ((v < -level) | (v > level)));
    }

    float c[5] = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    float v1 = 0.0f, v2 = 0.0f;
};
} // namespace QEL
