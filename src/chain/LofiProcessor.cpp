/*
 * Passes audio through five biquad sections in series, a 3 kHz low-pass, a 350 Hz high-pass, 9 dB
 * peaks at 1.5 and 2.5 kHz and a -15 dB low shelf at 273 Hz, then lowers it by 6 dB, crossfading
 * with the dry signal through fade when the active flag changes. prepareToPlay fills coefficients
 * and clears state before processing; processImpl filters the output buffers in place, stereo in
 * vector lanes and mono one sample at a time, with both paths sharing each stage's v1 and v2
 * state.
 */
#include "chain/LofiProcessor.h"

namespace tessaro::dsp
{
namespace
{
    const float outputFactor = std::pow (10.0f, -0.3f);
    // juce::IIRFilter snaps a section's output to zero below 1e-8 on Intel processors only.
    constexpr bool sectionSnaps = JUCE_INTEL != 0;
    constexpr float snapLevel = 1.0e-8f;
} // namespace

LofiProcessor::LofiProcessor() = default;

void LofiProcessor::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    juce::QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);

    const double fs = newSampleRate;
    const double butterworthQ = 1.0 / std::sqrt (2.0);
    const juce::IIRCoefficients designs[numStages] = {
        juce::IIRCoefficients::makeLowPass (fs, 3000.0, butterworthQ),
        juce::IIRCoefficients::makeHighPass (fs, 350.0, butterworthQ),
        juce::IIRCoefficients::makePeakFilter (fs, 1500.0, 1.5, std::pow (10.0, 0.45)),
        juce::IIRCoefficients::makePeakFilter (fs, 2500.0, 2.5, std::pow (10.0, 0.45)),
        juce::IIRCoefficients::makeLowShelf (fs, 273.0, 1.0, std::pow (10.0, -0.75)),
    };

    for (int s = 0; s < numStages; ++s)
    {
        for (int k = 0; k < 5; ++k)
        {
            const float c = designs[s].coefficients[k];
            // JUCE's five normalised coefficients b0, b1, b2, a1, a2, kept as scalars for voice
            // and copied into four lanes for voicePair.
            stages[s].c[k] = c;
            stages[s].lanes[k] = Lanes { c, c, c, c };
        }
        stages[s].v1 = stages[s].v2 = Lanes {};
    }

    // The fade starts at the current active state.
    fade.prepare (newSampleRate, fadeSeconds, active.load());
}

void LofiProcessor::setBypassSmooth (bool shouldBeActive)
{
    // processImpl picks the flag up at its next block through fade.follow.
    active.store (shouldBeActive);
}

void LofiProcessor::setBypass (bool shouldBeActive)
{
    fade.jumpNext();
    active.store (shouldBeActive);
}

float LofiProcessor::voice (float x, int channel) noexcept
{
    float y = x;
    for (auto& stage : stages)
    {
        const float in = y;
        // Transposed direct form II: two state values per stage and channel.
        float out = stage.c[0] * in + stage.v1[channel];
        // Testing for not outside the range also turns NaN into 0.
        if (sectionSnaps && ! (out < -snapLevel || out > snapLevel))
            out = 0.0f;
        stage.v1[channel] = stage.c[1] * in - stage.c[3] * out + stage.v2[channel];
        stage.v2[channel] = stage.c[2] * in - stage.c[4] * out;
        // On every platform a stage output below 1e-8 in magnitude is passed on as 0, while the
        // state keeps the unsnapped value.
        y = std::abs (out) < snapLevel ? 0.0f : out;
    }
    return y * outputFactor;
}

inline LofiProcessor::Lanes LofiProcessor::voicePair (Lanes x, PairState& state) noexcept
{
    // Clearing the sign bit gives |out| for the snap test.
    const LaneMask magnitudeBits = { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
    Lanes y = x;
    for (int s = 0; s < numStages; ++s)
    {
        const Lanes in = y;
        const Lanes* c = state.c[s];
        Lanes out = c[0] * in + state.v1[s];
        if (sectionSnaps)
            out = (Lanes) ((LaneMask) out & ((out < -snapLevel) | (out > snapLevel)));
        state.v1[s] = c[1] * in - c[3] * out + state.v2[s];
        state.v2[s] = c[2] * in - c[4] * out;
        const Lanes magnitude = (Lanes) ((LaneMask) out & magnitudeBits);
        y = (Lanes) ((LaneMask) out & ~(magnitude < snapLevel));
    }
    return y * outputFactor;
}

void LofiProcessor::processPairBlock (float* left, float* right, int numSamples, bool fading, bool heard) noexcept
{
    // The loop works on local copies, written back to stages after the block.
    PairState state;
    for (int s = 0; s < numStages; ++s)
    {
        for (int k = 0; k < 5; ++k)
            state.c[s][k] = stages[s].lanes[k];
        state.v1[s] = stages[s].v1;
        state.v2[s] = stages[s].v2;
    }

    // Both channels side by side in the lanes of one loop.
    for (int i = 0; i < numSamples; ++i)
    {
        // Lanes 2 and 3 carry zeros and their results are dropped.
        const Lanes x = { left[i], right[i], 0.0f, 0.0f };
        const Lanes y = voicePair (x, state);
        if (fading)
        {
            // One gain per sample serves both channels: w = 0.25 with x = 1 and y = 0.2 gives 0.8.
            const float w = fade.nextGain();
            left[i] = x[0] + (y[0] - x[0]) * w;
            right[i] = x[1] + (y[1] - x[1]) * w;
        }
        else if (heard)
        {
            left[i] = y[0];
            right[i] = y[1];
        }
    }

    for (int s = 0; s < numStages; ++s)
    {
        stages[s].v1 = state.v1[s];
        stages[s].v2 = state.v2[s];
    }
}

void LofiProcessor::processImpl (const float* const*, float* const* out, int numSamples, int, int numOutputChannels)
{
    fade.follow (active.load());
    // Channels past the second are left untouched, and the input pointers are unused.
    const int channels = std::min (numOutputChannels, 2);
    const bool fading = fade.isFading();
    const bool heard = fade.isFullyOn();

    if (channels == 2)
    {
        processPairBlock (out[0], out[1], numSamples, fading, heard);
        return;
    }

    for (int i = 0; channels == 1 && i < numSamples; ++i)
    {
        const float x = out[0][i];
        const float y = voice (x, 0);
        if (fading)
            out[0][i] = x + (y - x) * fade.nextGain();
        else if (heard)
            out[0][i] = y;
    }
}
} // namespace tessaro::dsp
