/*
 * Builds a mode that runs a multi-voice chorus ahead of the shared reverb engine and points the
 * modulation controls at that chorus instead of the engine's lines. The lifecycle calls (prepare,
 * reset, modulator restart) each go to the engine first and then to the chorus. Every rate change
 * ends in updateChorusRate, which reads sync, modRateNote and the tempo.
 */
#include "dsp/reverb/SkyChoraleReverbProcessor.h"

#include <cmath>

namespace QEL
{
SkyChoraleReverbProcessor::SkyChoraleReverbProcessor()
    : SkyEngineReverbProcessor (QELReverbProcessor::preset1, { 1.0f, 81.0f, 19.0f, 78.0f, 22.0f })
{
    chorus.numVoices = 3;
    setMix (100.0f);
    setDecay (0.0f);
    setTone (100.0f);
    setPreDelay (0.0f);
    updateChorusRate();
    // Sets the depth halfway between 0.02 and maxDepth; with a maxDepth of 0.04 it would be 0.03.
    chorus.depth = 0.02f + (chorus.maxDepth - 0.02f) * 50.0f / 100.0f;
    setTone (50.0f);
    setPreDelay (0.0f);
    setMassive (false);
}

SkyChoraleReverbProcessor::~SkyChoraleReverbProcessor() = default;

void SkyChoraleReverbProcessor::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    SkyEngineReverbProcessor::prepareToPlay (newSampleRate, newSamplesPerBlock);
    chorus.prepareToPlay (newSampleRate, newSamplesPerBlock);
}

void SkyChoraleReverbProcessor::reset()
{
    SkyEngineReverbProcessor::reset();
    chorus.reset();
}

void SkyChoraleReverbProcessor::restartModulators() noexcept
{
    SkyEngineReverbProcessor::restartModulators();
    chorus.voices.restart();
}

void SkyChoraleReverbProcessor::processImpl (const float* const* in, float* const* out, int numSamples,
                                             int numInputChannels, int numOutputChannels)
{
    // The chorus works in place on out before the engine reads in and writes out; while inactive
    // it is skipped.
    if (chorus.active.load())
        chorus.processImpl (out, numSamples, numInputChannels, numOutputChannels);

    reverb.process (in, out, numSamples, numInputChannels, numOutputChannels);
}

void SkyChoraleReverbProcessor::listWorkingSet (WorkingSet& set, int samples, int blockSize) const
{
    SkyEngineReverbProcessor::listWorkingSet (set, samples, blockSize);
    // The voices read between the base delay and the base delay plus the depth behind the write position.
    const auto& voices = chorus.voices;
    const double rate = chorus.sampleRate;
    // Example at 48000 Hz with a base delay of 0.01 s and a depth of 0.005 s: nearest is 480 and
    // farthest is 721, one past the rounded-up far end.
    const long nearest = (long) std::floor ((double) chorus.baseDelay.load() * rate);
    const long farthest = (long) std::ceil ((double) (chorus.baseDelay.load() + chorus.depth.load()) * rate) + 1;
    set.add (&chorus, sizeof (chorus));
    for (const auto& history : voices.delayBuffer)
    {
        const int length = voices.bufferLength; // the ring, without the silent slot after it
        set.addRing (history.data(), sizeof (float), length, voices.writeIndex, samples);
        // The read window starts farthest samples behind the write position and spans the delay
        // range plus the block's advance and one sample.
        set.addRing (history.data(), sizeof (float), length, voices.writeIndex - farthest,
                     farthest - nearest + samples + 1);
        set.add (history.data() + length, sizeof (float)); // the silent slot a fresh history reads
    }
}

void SkyChoraleReverbProcessor::setMod (float percent)
{
    chorus.voiceGain = percent / 100.0f;
    // Truncation gives 3 voices below 50 %, 4 from 50 % and 5 only at 100 %, while voiceGain runs
    // from 0 to 1.
    chorus.numVoices = (int) (percent * 2.0f / 100.0f + 3.0f);
}

void SkyChoraleReverbProcessor::setModRateNote (qel::TimeUtils::TempoSyncTimes note)
{
    modRateNote = note;
    updateChorusRate();
}

void SkyChoraleReverbProcessor::setSync (bool shouldSync)
{
    sync = shouldSync;
    reverb.preDelaySync = shouldSync;
    reverb.setInternalPreDelayS (preDelayToUse());
    updateChorusRate();
}

void SkyChoraleReverbProcessor::setModEnabled (bool shouldModulate)
{
    SkyEngineReverbProcessor::setModEnabled (shouldModulate);
    chorus.setBypassSmooth (shouldModulate);
}

void SkyChoraleReverbProcessor::updateChorusRate()
{
    chorus.rateHz = sync ? syncedRateHz (modRateNote, tempo.load()) : freeChorusRateHz;
}
} // namespace QEL
