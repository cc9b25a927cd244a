/*
 * Multiplies out in place by a ramped gain factor. setGainDb hands a dB value to the audio thread
 * through two atomics. applyPendingGain then makes it the target of both gainRamp, as a linear
 * factor, and decibelRamp, in dB; rampInDecibels picks which one is read. With smoothShape, a
 * change restarts from its current shaped value and follows a raised cosine driven by the ramp's
 * countdown. nextFactor then pulls the gain towards 1 by amount.
 */
#include "dsp/utility/QELGainProcessor.h"

#include <cmath>

namespace QEL
{
namespace
{
    constexpr float silenceDb = -100.0f;
}

GainProcessor::GainProcessor()
{
    setGainDb (0.0f);
    // Both ramps now target 0 dB, a factor of 1, before any prepare.
    applyPendingGain();
}

GainProcessor::~GainProcessor() = default;

float GainProcessor::decibelsToFactor (float gainDb) noexcept
{
    // For example, −6 dB gives 10^−0.3 ≈ 0.501, while −100 dB exactly gives 0.
    return gainDb > silenceDb ? std::pow (10.0f, gainDb / 20.0f) : 0.0f;
}

void GainProcessor::setGainDb (float newGainDb)
{
    pendingGainDb.store (newGainDb);
    gainChanged.store (true);
}

void GainProcessor::applyPendingGain() noexcept
{
    if (! gainChanged.exchange (false))
        return;

    const float gainDb = pendingGainDb.load();

    if (smoothShape)
    {
        retarget (gainRamp, gainStart, decibelsToFactor (gainDb));
        retarget (decibelRamp, decibelStart, gainDb);
        return;
    }

    gainRamp.setTargetValue (decibelsToFactor (gainDb));
    decibelRamp.setTargetValue (gainDb);
}

// A shaped change starts from the value it has reached, so turning back half-way makes no step.
void GainProcessor::retarget (LinearRamp<float>& ramp, float& start, float target) noexcept
{
    // If the ramp already heads to this target, the running change goes on untouched.
    if (approximatelyEqualTarget (target, ramp.getTargetValue()))
        return;

    // For example, half-way through a change from 1 to 0 the shape is 0.5, so the new change
    // starts at 0.5 without a step.
    start = shapedValue (ramp, start);
    // Restarting the ramp at start makes its countdown cover the full length of the new change.
    ramp.setCurrentAndTargetValue (start);
    ramp.setTargetValue (target);
}

float GainProcessor::shapedValue (const LinearRamp<float>& ramp, float start) noexcept
{
    if (! ramp.isSmoothing() || ramp.getRampSteps() <= 0)
        return ramp.getCurrentValue();

    // The position runs from 0 to 1 as the countdown falls; with 441 steps and 220 left it is
    // about 0.501, giving a shape of about 0.5.
    const float position = 1.0f - (float) ramp.getCountdown() / (float) ramp.getRampSteps();
    const float shape = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * position);
    return start + (ramp.getTargetValue() - start) * shape;
}

float GainProcessor::nextValue (LinearRamp<float>& ramp, float start) noexcept
{
    // The linear ramp advances even when shaped, because its countdown drives the shaped position.
    const float linear = ramp.getNextValue();
    return smoothShape ? shapedValue (ramp, start) : linear;
}

void GainProcessor::setUpRamps() noexcept
{
    applyPendingGain();
    gainRamp.reset (sampleRate, (double) rampSeconds);
    decibelRamp.reset (sampleRate, (double) rampSeconds);
}

void GainProcessor::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    juce::QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);
    setUpRamps();
}

void GainProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    juce::QELProcessorBase::prepare (spec);
    setUpRamps();
}

void GainProcessor::reset()
{
    juce::QELProcessorBase::reset();
    setUpRamps();
}

float GainProcessor::nextFactor() noexcept
{
    const float gain =
        rampInDecibels ? decibelsToFactor (nextValue (decibelRamp, decibelStart)) : nextValue (gainRamp, gainStart);
    // For example, gain 0.5 with amount 0.5 gives 0.75, and amount 0 always gives 1.
    return (gain - 1.0f) * amount + 1.0f;
}

// Without a ramp, nextFactor returns the targets' factor and changes nothing.
bool GainProcessor::isUnityThroughNextBlock() noexcept
{
    applyPendingGain();

    if (rampInDecibels ? decibelRamp.isSmoothing() : gainRamp.isSmoothing())
        return false;

    const float gain = rampInDecibels ? decibelsToFactor (decibelRamp.getTargetValue()) : gainRamp.getTargetValue();
    // The test is for exactly 1, so amount 0 counts as unity at any gain.
    return (gain - 1.0f) * amount + 1.0f == 1.0f;
}

void GainProcessor::processImpl (const float* const*, float* const* out, int numSamples, int, int numOutputChannels)
{
    applyPendingGain();

    const bool ramping = rampInDecibels ? decibelRamp.isSmoothing() : gainRamp.isSmoothing();

    if (! ramping)
    {
        // One factor serves the whole block, and the multiply is skipped when the factor is
        // exactly 1.
        const float factor = nextFactor();

        if (factor != 1.0f)
            for (int channel = 0; channel < numOutputChannels; ++channel)
                juce::FloatVectorOperations::multiply (out[channel], factor, numSamples);

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        // Each sample takes the next factor, applied to every channel.
        const float factor = nextFactor();

        for (int channel = 0; channel < numOutputChannels; ++channel)
            out[channel][i] *= factor;
    }
}
} // namespace QEL
