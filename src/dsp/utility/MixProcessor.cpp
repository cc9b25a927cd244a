/*
 * Crossfades the processed signal already in out with the dry signal in in, by a wet proportion
 * that ramps. setMix stores a pending value and a flag in atomics. At the start of prepare,
 * settle, isAllWetThroughNextBlock and processImpl, applyPendingMix clears the flag and hands the
 * value to the ramp as its target. processImpl uses one gain pair for the whole block when the
 * ramp is still, and a new pair for each sample while it runs.
 */
#include "dsp/utility/MixProcessor.h"

#include <algorithm>

namespace QEL
{
MixProcessor::MixProcessor() = default;

MixProcessor::~MixProcessor() = default;

void MixProcessor::setMix (float newMix)
{
    pendingMix.store (newMix);
    // The value is stored before the flag, so a reader that sees the flag set also sees the new
    // value.
    mixChanged.store (true);
}

void MixProcessor::applyPendingMix() noexcept
{
    // exchange tests and clears the flag in one step, so a setMix arriving just after it stays
    // pending for the next call.
    if (mixChanged.exchange (false))
        mixRamp.setTargetValue (pendingMix.load());
}

void MixProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    juce::QELProcessorBase::prepare (spec);
    applyPendingMix();
    // The pending mix is taken first, so the reset ramp ends at the newest target.
    mixRamp.reset (sampleRate, (double) rampSeconds);
}

void MixProcessor::settle() noexcept
{
    applyPendingMix();
    mixRamp.setCurrentAndTargetValue (mixRamp.getTargetValue());
}

std::pair<float, float> MixProcessor::gainsFor (float mix) const noexcept
{
    // With the equal-level law, mix 0.25 gives wet 0.5 and dry 1; mix 0.75 gives wet 1 and dry
    // 0.5. The linear law gives 0.25/0.75 and 0.75/0.25.
    if (mixLaw == equalLevelLaw)
        return { 2.0f * std::min (mix, 0.5f), 2.0f * std::min (1.0f - mix, 0.5f) };
    return { mix, 1.0f - mix };
}

void MixProcessor::mixSample (const float* const* in, float* const* out, int index, int numChannels,
                              float mix) const noexcept
{
    const auto [wetGain, dryGain] = gainsFor (mix);

    for (int channel = 0; channel < numChannels; ++channel)
        out[channel][index] = out[channel][index] * wetGain + in[channel][index] * dryGain;
}

// The same arithmetic as mixSample, channel by channel over the block at one mix.
void MixProcessor::mixSteady (const float* const* in, float* const* out, int numSamples, int numChannels,
                              float mix) const noexcept
{
    const auto [wetGain, dryGain] = gainsFor (mix);

    // All wet: the processed signal stays as it is.
    if (wetGain == 1.0f && dryGain == 0.0f)
        return;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        float* wet = out[channel];
        const float* dry = in[channel];
        for (int i = 0; i < numSamples; ++i)
            wet[i] = wet[i] * wetGain + dry[i] * dryGain;
    }
}

bool MixProcessor::isAllWetThroughNextBlock() noexcept
{
    applyPendingMix();

    if (mixRamp.isSmoothing())
        return false;

    const auto [wetGain, dryGain] = gainsFor (mixRamp.getTargetValue());
    // This is the same test as mixSteady's early return, so true means processImpl leaves out
    // untouched.
    return wetGain == 1.0f && dryGain == 0.0f;
}

void MixProcessor::processImpl (const float* const* in, float* const* out, int numSamples, int, int numOutputChannels)
{
    applyPendingMix();

    if (! mixRamp.isSmoothing())
    {
        // With no ramp running, getNextValue returns the target.
        mixSteady (in, out, numSamples, numOutputChannels, mixRamp.getNextValue());
        return;
    }

    // While the ramp runs, each sample takes its own gains, the same for every channel.
    for (int i = 0; i < numSamples; ++i)
        mixSample (in, out, i, numOutputChannels, mixRamp.getNextValue());
}
} // namespace QEL
