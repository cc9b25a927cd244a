#include "modules/SaturationProcessor.h"

#include "dsp/base/DspConstants.h"

namespace tessaro::dsp
{
SaturationProcessor::SaturationProcessor()
{
    warm.setParameters ({ 100.0, 0.0, 10.0, 10000.0, 5.0, 4.0, -1.5, 1.0, 2.0, 2.0, 1.0, 0.8, false, 0.0, true });
    broken.setParameters ({ 100.0, 0.0, 10.0, 10000.0, 5.0, 4.0, -1.5, 1.5, 1.0, 2.0, 1.0, 0.8, false, 0.0, false });
    clean.setParameters ({ 0u, 10.0, 20480.0, 1.0, 0.8, -1.5, 1.5, 0.5, 1.2, 1.7, 23.6, 0.5, 4.0, 1.01, 0.0, 0.0 });

    // Drive and character changes bend along raised cosines, without a corner the ear hears as a click.
    for (auto* stage : { &driveIn, &driveOut })
    {
        stage->smoothShape = true;
        stage->rampSeconds = 0.02f;
    }
    for (juce::QELProcessorBase* stage :
         { (juce::QELProcessorBase*) &driveIn, (juce::QELProcessorBase*) &driveOut, (juce::QELProcessorBase*) &tape,
           (juce::QELProcessorBase*) &warm, (juce::QELProcessorBase*) &broken, (juce::QELProcessorBase*) &clean })
        stage->smoothCrossfade = true;

    blend.rampSeconds = 0.05f;
    blend.setMix (1.0f);
    setType (off);
    setDrive (0.0f);
}

// The clean pair's 20480 Hz low-pass sits above Nyquist at low rates, where it would ring to infinity.
QEL::ClassBValveParameters SaturationProcessor::cleanRecord (double rate)
{
    const double lowPass = QEL::belowNyquist (20480.0, rate);
    return { 0u, 10.0, lowPass, 1.0, 0.8, -1.5, 1.5, 0.5, 1.2, 1.7, 23.6, 0.5, 4.0, 1.01, 0.0, 0.0 };
}

void SaturationProcessor::setType (int newType)
{
    type.store (newType);
    driveIn.setBypassSmooth (newType != off);
    driveOut.setBypassSmooth (newType != off);
    tape.setBypassSmooth (newType == vintageTape);
    clean.setBypassSmooth (newType == cleanTube);
    warm.setBypassSmooth (newType == warmTube);
    broken.setBypassSmooth (newType == brokenTube);
}

void SaturationProcessor::setDrive (float percent)
{
    const float d = 20.0f * percent / 100.0f;
    driveDb.store (d);
    driveIn.setGainDb (d);
    driveOut.setGainDb (-d);
}

void SaturationProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    juce::QELProcessorBase::prepare (spec);
    driveIn.prepare (spec);
    driveOut.prepare (spec);
    blend.prepare (spec);
    tape.prepare (spec);
    warm.prepare (spec);
    broken.prepare (spec);
    clean.setParameters (cleanRecord (spec.sampleRate));
    clean.prepare (spec);
    dry.setSize (std::max (2, (int) spec.numChannels), std::max (1, (int) spec.maximumBlockSize));
    shaperDry.setSize (dry.getNumChannels(), dry.getNumSamples());
}

void SaturationProcessor::reset()
{
    juce::QELProcessorBase::reset();
    driveIn.juce::QELProcessorBase::reset();
    driveOut.juce::QELProcessorBase::reset();
    blend.juce::QELProcessorBase::reset();
    tape.juce::QELProcessorBase::reset();
    warm.reset();
    broken.reset();
    clean.reset();
}

void SaturationProcessor::meetSwitches() noexcept
{
    meetPendingSwitch();
    for (juce::QELProcessorBase* stage :
         { (juce::QELProcessorBase*) &driveIn, (juce::QELProcessorBase*) &driveOut, (juce::QELProcessorBase*) &tape,
           (juce::QELProcessorBase*) &warm, (juce::QELProcessorBase*) &broken, (juce::QELProcessorBase*) &clean,
           (juce::QELProcessorBase*) &blend })
        stage->meetPendingSwitch();
}

void SaturationProcessor::settleGlides() noexcept
{
    driveIn.reset();
    driveOut.reset();
    blend.settle();
}

void SaturationProcessor::processImpl (const float* const*, float* const* out, int numSamples, int numInputChannels,
                                       int numChannels)
{
    if (numSamples > dry.getNumSamples() || numChannels > dry.getNumChannels())
        return;

    // All processed signal: the blend neither reads the dry copy nor changes the output, and it takes a new mix
    // at the next block, when the copy is made again.
    const bool blended = ! blend.isAllWetThroughNextBlock();
    if (blended)
        for (int ch = 0; ch < numChannels; ++ch)
            dry.copyFrom (ch, 0, out[ch], numSamples);

    processDriveStage (driveIn, out, numSamples, numInputChannels, numChannels);
    for (juce::QELProcessorBase* shaper : { (juce::QELProcessorBase*) &tape, (juce::QELProcessorBase*) &clean,
                                            (juce::QELProcessorBase*) &warm, (juce::QELProcessorBase*) &broken })
        processShaper (*shaper, out, numSamples, numInputChannels, numChannels);
    processDriveStage (driveOut, out, numSamples, numInputChannels, numChannels);
    if (blended)
        blend.process (dry.getArrayOfReadPointers(), out, numSamples, numInputChannels, numChannels);
}

// A drive stage at exactly unity gain leaves its input as it is, so while it crossfades on or off its output is
// its input too (dry + w (wet - dry) with wet = dry): its fade only moves on, as the block entry moves it for a
// block it takes whole. Anything else (a gain ramp, a block the entry would split) runs in full.
void SaturationProcessor::processDriveStage (QEL::GainProcessor& stage, float* const* out, int numSamples,
                                             int numInputChannels, int numChannels)
{
    stage.process (out, out, 0, numInputChannels, numChannels); // takes a pending switch, touches no sample

    const bool wholeBlock = numSamples <= stage.samplesPerBlock &&
                            std::max (numInputChannels, numChannels) <= std::max (2, stage.numChannels);
    if (stage.isRamping() && stage.smoothCrossfade && wholeBlock && stage.isUnityThroughNextBlock())
    {
        stage.wetRamp.skip (numSamples);
        // The crossfade adds w (x - x) = +0 to each sample, which turns a -0 into +0; so does this.
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                out[ch][i] += 0.0f;
        return;
    }

    stage.process (out, out, numSamples, numInputChannels, numChannels);
}

// A shaper's crossfade as its block entry runs it for a block it takes whole (a raised cosine moving one step per
// sample from where the last block ended, dry + w (wet - dry)), with w worked out once per sample for both
// channels instead of once per channel. Anything else (a steady shaper, a block the entry would split) goes
// through the entry.
void SaturationProcessor::processShaper (juce::QELProcessorBase& stage, float* const* out, int numSamples,
                                         int numInputChannels, int numChannels)
{
    stage.process (out, out, 0, numInputChannels, numChannels); // takes a pending switch, touches no sample

    const bool wholeBlock = numSamples > 0 && numSamples <= stage.samplesPerBlock &&
                            std::max (numInputChannels, numChannels) <= std::max (2, stage.numChannels) &&
                            numSamples <= shaperDry.getNumSamples() && numChannels <= shaperDry.getNumChannels();
    if (! (stage.isRamping() && stage.smoothCrossfade && wholeBlock && ! stage.keepDryPathRunning.load()))
    {
        stage.process (out, out, numSamples, numInputChannels, numChannels);
        return;
    }

    const float start = stage.wetRamp.getCurrentValue();
    const float end = stage.wetRamp.skip (numSamples);
    auto* const* dryCopy = shaperDry.getArrayOfWritePointers();
    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::copy (dryCopy[ch], out[ch], numSamples);

    stage.processImpl (out, out, numSamples, numInputChannels, numChannels);

    const float increment = (end - start) / (float) numSamples;
    for (int i = 0; i < numSamples; ++i)
    {
        const float position = juce::jlimit (0.0f, 1.0f, start + increment * (float) (i + 1));
        const float wetGain = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * position);
        for (int ch = 0; ch < numChannels; ++ch)
            out[ch][i] = dryCopy[ch][i] + wetGain * (out[ch][i] - dryCopy[ch][i]);
    }

    if (stage.isSteadyOff())
        stage.clearBuffers(); // as the entry does when a fade off ends
}
} // namespace tessaro::dsp
