/*
 * Runs each block through input gain, the levelling compressor, a soft clipper scaled by drive, a
 * post-clip level and a dry/wet mix, then the output gain stage. processImpl picks one of two
 * paths per block. processSteady works in chunks when compressor.prepareSteadyBlock agrees.
 * processGliding steps frame by frame otherwise. Both paths take their post-clip level from
 * levelAt, which blends the automatic gain and outputLevel. The autoShare ramp carries autoGain
 * switches across blocks: processImpl advances it once per block and records its two ends, and
 * autoShareAt curves between them per sample. prepare must run first so the ramp and the
 * compressor know the rate.
 */
#include "dsp/dynamics/GainReductionProcessor.h"

#include <algorithm>
#include <cmath>

GainReductionProcessor::GainReductionProcessor() = default;

GainReductionProcessor::~GainReductionProcessor() = default;

void GainReductionProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    juce::QELProcessorBase::prepare (spec);
    compressor.prepareToPlay (spec.sampleRate, (int) spec.maximumBlockSize);
    outputGain.prepare (spec);
    // The fade length depends on the rate, so the ramp is reset here. It starts at its end value,
    // so the first block after prepare plays no fade.
    autoShare.reset (spec.sampleRate, autoFadeSeconds);
    autoShare.setCurrentAndTargetValue (autoGain.load() ? 1.0 : 0.0);
}

void GainReductionProcessor::reset()
{
    juce::QELProcessorBase::reset();
    compressor.reset();
    outputGain.reset();
    // As prepare leaves it: the level stands where Auto puts it.
    autoShare.setCurrentAndTargetValue (autoGain.load() ? 1.0 : 0.0);
}

void GainReductionProcessor::settleGlides() noexcept
{
    outputGain.meetPendingSwitch();
    outputGain.settleGain();
    // The share jumps to exactly 0 or 1, so the next processImpl finds autoShareStart equal to
    // autoShareEnd and uses the steady level.
    autoShare.setCurrentAndTargetValue (autoGain.load() ? 1.0 : 0.0);
    compressor.meetPendingSlay();
}

double GainReductionProcessor::softClip (double t) noexcept
{
    // The square is formed in single precision and the division runs in double. For t = 2: 2 / (4
    // * 0.25 + 1) = 1, the clipper's peak.
    const float squared = (float) t * (float) t;
    return t / ((double) squared * 0.25 + 1.0);
}

double GainReductionProcessor::autoGainFactor (double slay) noexcept
{
    // Linear in dB up to 50. Slay 0 gives 10^(2/20), +2 dB, and slay 25 gives 10^(-3/20), -3 dB.
    // At 50 both branches meet at 10^-0.4, -8 dB, which holds for any larger amount.
    return slay <= 50.0 ? std::pow (10.0, (2.0 - slay / 5.0) / 20.0) : std::pow (10.0, -0.4);
}

double GainReductionProcessor::autoGainFactorFor (double slay) noexcept
{
    // One cached value: a Slay amount that stands still costs a comparison per sample instead of a
    // pow. slaySeen starts at 0 with autoGainSeen already computed for 0, so the cache holds from
    // construction.
    if (slay != slaySeen)
    {
        slaySeen = slay;
        autoGainSeen = autoGainFactor (slay);
    }

    return autoGainSeen;
}

double GainReductionProcessor::autoShareAt (int sample, int numSamples) const noexcept
{
    // With no fade in this block the share is constant and is returned as it stands.
    if (autoShareStart == autoShareEnd)
        return autoShareEnd;

    // The share follows a raised cosine between its ends, so the level has no corner where the fade
    // starts or stops.
    const double position =
        autoShareStart + (autoShareEnd - autoShareStart) * (double) (sample + 1) / (double) numSamples;
    // Maps position 0..1 to 0..1 with zero slope at both ends. Position 0.5 gives 0.5, and 0.25
    // gives about 0.146.
    return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * position);
}

double GainReductionProcessor::levelAt (int sample, int numSamples, double slay) noexcept
{
    const double share = autoShareAt (sample, numSamples);

    if (share >= 1.0)
        return autoGainFactorFor (slay);
    if (share <= 0.0)
        return (double) outputLevel;
    // A linear blend in gain. Halfway, with slay 0 and outputLevel 1: 0.5 * 1.259 + 0.5 = 1.129.
    return share * autoGainFactorFor (slay) + (1.0 - share) * (double) outputLevel;
}

void GainReductionProcessor::processImpl (const float* const* in, float* const* out, int numSamples,
                                          int numInputChannels, int numOutputChannels)
{
    // Read once, so the whole block takes one path even if another thread flips the switch
    // meanwhile.
    const bool compressorOn = compressor.active.load();
    // The target is set every block, so a switch of autoGain from any thread is taken at the next
    // block. skip advances the ramp over the whole block and returns its end. An empty block
    // leaves the ramp where it stood.
    autoShare.setTargetValue (autoGain.load() ? 1.0 : 0.0);
    autoShareStart = autoShare.getCurrentValue();
    autoShareEnd = numSamples > 0 ? autoShare.skip (numSamples) : autoShareStart;

    // Only the first two channels are compressed, clipped and mixed. Further output channels reach
    // the output gain untouched.
    const int channels = std::min (numOutputChannels, maxChannels);

    // With the compressor off, the gliding path runs without processFrame but still reads slayRamp
    // for the level.
    if (compressorOn && compressor.prepareSteadyBlock())
        processSteady (in, out, numSamples, numInputChannels, channels);
    else
        processGliding (in, out, numSamples, numInputChannels, channels, compressorOn);

    outputGain.process (out, out, numSamples, numOutputChannels, numOutputChannels);
}

void GainReductionProcessor::processSteady (const float* const* in, float* const* out, int numSamples,
                                            int numInputChannels, int channels) noexcept
{
    // A ramp that stands still hands out its target at every step.
    const double slay = (double) compressor.slayRamp.getTargetValue();
    const bool levelSteady = autoShareStart == autoShareEnd;
    const double steadyLevel = levelAt (0, numSamples, slay);
    float* chunkPointers[maxChannels] = { chunk[0], chunk[1] };

    for (int start = 0; start < numSamples; start += steadyChunk)
    {
        const int count = std::min (steadyChunk, numSamples - start);

        // The wet path starts from out, scaled by the input gain. in serves only as the dry side
        // of the mix.
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < count; ++i)
                chunk[channel][i] = (float) ((double) out[channel][start + i] * inputGain);

        compressor.compressSteadyBlock (chunkPointers, channels, count);

        // When the share does not move, each sample takes the level computed once above.
        for (int i = 0; i < count; ++i)
            chunkLevel[i] = levelSteady ? steadyLevel : levelAt (start + i, numSamples, slay);

        for (int channel = 0; channel < channels; ++channel)
        {
            // A channel with no input uses out as its dry signal. dry[i] is read before wet[i]
            // overwrites the same sample.
            const float* dry = (channel < numInputChannels ? in[channel] : out[channel]) + start;
            float* wet = out[channel] + start;
            for (int i = 0; i < count; ++i)
            {
                // Example: a compressed sample of 0.05 times drive 22.39 gives t ≈ 1.12. It clips
                // to 1.12 / (0.313 + 1) ≈ 0.853 before the level.
                const double s = softClip ((double) chunk[channel][i] * drive) * chunkLevel[i];
                wet[i] = (float) ((1.0 - mix) * (double) dry[i] + mix * s);
            }
        }
    }
}

void GainReductionProcessor::processGliding (const float* const* in, float* const* out, int numSamples,
                                             int numInputChannels, int channels, bool compressorOn) noexcept
{
    // Zeroed, so a mono frame's unused second slot reads 0.
    float frame[maxChannels] = {};
    float* framePointers[maxChannels] = { &frame[0], &frame[1] };

    // Sample by sample across the channels: the compressor's and the automatic gain's ramps advance
    // once per sample, so both channels hear the same gain at the same moment.
    for (int i = 0; i < numSamples; ++i)
    {
        for (int channel = 0; channel < channels; ++channel)
            frame[channel] = (float) ((double) out[channel][i] * inputGain);

        if (compressorOn)
            compressor.processFrame (framePointers, channels);

        // The level reads the Slay ramp's next value once per frame, so both channels share one
        // level.
        const double level = levelAt (i, numSamples, (double) compressor.slayRamp.getNextValue());

        for (int channel = 0; channel < channels; ++channel)
        {
            const double drySample = (double) (channel < numInputChannels ? in[channel] : out[channel])[i];
            const double s = softClip ((double) frame[channel] * drive) * level;
            out[channel][i] = (float) ((1.0 - mix) * drySample + mix * s);
        }
    }
}
