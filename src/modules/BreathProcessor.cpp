/*
 * Wraps a QELGateRms as a processing stage and publishes the lowest gain of each block for the
 * panel to read. prepare and reset rest the gate as after silence. processImpl works in place on
 * the output buffers.
 */
#include "modules/BreathProcessor.h"

namespace tessaro::dsp
{
BreathProcessor::BreathProcessor()
{
    gate.setAttack (10.0f);
    gate.setRelease (10.0f);
    gate.setSlowReleaseEnabled (false);
    gate.setWindow (5.0f);
    gate.ratio.store (0.0f);
    // Threshold and range both start at -100 dB until setThreshold changes the threshold.
    gate.rangeDb.store (-100.0f);
    gate.setThresh (-100.0f);
}

void BreathProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    juce::QELProcessorBase::prepare (spec);
    gate.setSampleRate (spec.sampleRate);
    gate.restAtSilence();
}

void BreathProcessor::reset()
{
    juce::QELProcessorBase::reset();
    gate.restAtSilence();
    gate.lastGainDb.store (0.0f, std::memory_order_relaxed);
    blockMinimum.store (0.0f);
}

void BreathProcessor::processImpl (const float* const*, float* const* out, int numSamples, int, int numChannels)
{
    // Only the output buffers are gated in place; with any count but 2, channel 0 alone goes
    // through the gate.
    blockMinimum.store (gate.processBlock (out[0], numChannels == 2 ? out[1] : nullptr, numSamples));
}
} // namespace tessaro::dsp
