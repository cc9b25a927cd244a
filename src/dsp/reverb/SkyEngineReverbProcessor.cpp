/*
 * Maps each musical control onto the reverb engine, scaled by the mode's Curves where modes
 * differ. The pre-delay setters store the free time, the note or the sync flag and then reapply
 * preDelayToUse, so whichever source is current reaches the engine. The modulation setters store
 * modPercent or modRateNote and finish in updateModRate, which picks the free curve or the synced
 * rate according to sync. Lifecycle calls go to the base first and then to the engine.
 */
#include "dsp/reverb/SkyEngineReverbProcessor.h"

#include <cmath>

namespace QEL
{
using namespace CloudSeed;

SkyEngineReverbProcessor::SkyEngineReverbProcessor (QELReverbProcessor::Preset preset, Curves modeCurves)
    : reverb (preset), curves (modeCurves)
{
}

SkyEngineReverbProcessor::~SkyEngineReverbProcessor() = default;

void SkyEngineReverbProcessor::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    juce::QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);
    reverb.prepareToPlay (newSampleRate, newSamplesPerBlock);
}

void SkyEngineReverbProcessor::reset()
{
    juce::QELProcessorBase::reset();
    reverb.reset();
}

void SkyEngineReverbProcessor::restartModulators() noexcept
{
    reverb.restartModulators();
}

void SkyEngineReverbProcessor::processImpl (const float* const* in, float* const* out, int numSamples,
                                            int numInputChannels, int numOutputChannels)
{
    reverb.process (in, out, numSamples, numInputChannels, numOutputChannels);
}

void SkyEngineReverbProcessor::listWorkingSet (WorkingSet& set, int samples, int blockSize) const
{
    set.add (this, sizeof (*this));
    reverb.listWorkingSet (set, samples, blockSize);
}

float SkyEngineReverbProcessor::preDelayToUse() const
{
    if (reverb.preDelaySync.load())
        return qel::TimeUtils::noteToSeconds (reverb.preDelayNote.load(), tempo.load());
    return reverb.preDelaySeconds.load();
}

void SkyEngineReverbProcessor::setDecay (float percent)
{
    reverb.setSize (curves.decayScale * percent);
}

void SkyEngineReverbProcessor::setPreDelay (float percent)
{
    // Maps 0..100 % to 0..1 s; while synced the engine still takes the note length, through
    // preDelayToUse.
    reverb.preDelaySeconds = percent / 100.0f;
    reverb.setInternalPreDelayS (preDelayToUse());
}

void SkyEngineReverbProcessor::setPreDelayNote (qel::TimeUtils::TempoSyncTimes note)
{
    reverb.preDelayNote = note;
    reverb.setInternalPreDelayS (preDelayToUse());
}

void SkyEngineReverbProcessor::setMix (float percent)
{
    reverb.setMixTarget (percent);
}

void SkyEngineReverbProcessor::setUseAltMix (bool useAltMix)
{
    reverb.setUseAltMix (useAltMix);
}

void SkyEngineReverbProcessor::setTone (float percent)
{
    reverb.setTone (percent);
}

void SkyEngineReverbProcessor::setMod (float percent)
{
    modPercent = percent;
    // With the default curves, 50 % gives 50 × 81 / 100 + 19 = 59.5, and 0 % still leaves the
    // offset of 19. The rate is refreshed because its free curve also reads modPercent.
    reverb.setMainDelayModAmount (percent * curves.modAmountScale / 100.0f + curves.modAmountOffset);
    updateModRate();
}

void SkyEngineReverbProcessor::setModRateNote (qel::TimeUtils::TempoSyncTimes note)
{
    modRateNote = note;
    updateModRate();
}

void SkyEngineReverbProcessor::setSaturation (float percent)
{
    // Maps 0..100 % to 0..30 dB, then turns it into a linear gain by 10^(dB/20): 100 % gives about
    // 31.6.
    const float g = percent / 100.0f * 30.0f;
    reverb.setDriveTarget (g > -100.0f ? std::pow (10.0f, g * 0.05f) : 0.0f);
}

void SkyEngineReverbProcessor::setFollow (float percent)
{
    reverb.followOn = percent > 0.0f;
    for (auto& gate : reverb.followGates)
        gate.setThresh (percent * 100.0f / 100.0f - 100.0f);
}

void SkyEngineReverbProcessor::setDuck (float percent)
{
    reverb.duckOn = percent > 0.0f;
    for (auto& duck : reverb.duckCompressors)
        duck.setThresh (percent * -50.0f / 100.0f);
}

void SkyEngineReverbProcessor::setComp (float percent)
{
    reverb.compOn = percent > 0.0f;
    // The ratio target runs from 1 at 0 % down to 0.1 at 100 %.
    reverb.setCompRatioTarget (percent * -0.9f / 100.0f + 1.0f);
}

void SkyEngineReverbProcessor::setDisintegrate (float percent)
{
    reverb.bitcrusher.setBypassSmooth (percent != 0.0f);
    // The hold factor runs from 1 to 50 and is truncated: 50 % gives 25.5, stored as 25.
    reverb.bitcrusher.downsampleFactor = (int) (percent / 100.0f * 49.0f + 1.0f);
}

void SkyEngineReverbProcessor::setPitch (float semitones)
{
    reverb.setPitch (semitones);
}

void SkyEngineReverbProcessor::setFreeze (bool shouldFreeze)
{
    reverb.controller.freeze = shouldFreeze;
    for (auto* channel : { &reverb.controller.channelL, &reverb.controller.channelR })
    {
        channel->freeze = shouldFreeze;
        // Each channel gets the flag as well and rebuilds its lines from it.
        channel->UpdateLines();
    }
}

void SkyEngineReverbProcessor::setKill (bool shouldKill)
{
    reverb.controller.kill = shouldKill;
    for (auto* channel : { &reverb.controller.channelL, &reverb.controller.channelR })
    {
        channel->kill = shouldKill;
        channel->UpdateLines();
    }
}

void SkyEngineReverbProcessor::setSync (bool shouldSync)
{
    sync = shouldSync;
    reverb.preDelaySync = shouldSync;
    reverb.setInternalPreDelayS (preDelayToUse());
    updateModRate();
}

void SkyEngineReverbProcessor::setMassive (bool shouldBeMassive)
{
    reverb.massive = shouldBeMassive ? 1.0f : 0.0f;
    // Sets the stored size again so the engine takes it anew with the changed massive value.
    reverb.setSize (reverb.size.load());
}

void SkyEngineReverbProcessor::setWidth (float percent)
{
    // The width control is halved on the way in: 100 % passes 50.
    reverb.monoStereo.setWidth (percent * 100.0f / 200.0f, 0.0f);
}

void SkyEngineReverbProcessor::setWetHighPassFilterCutoff (float hz)
{
    reverb.wetCut.setHighPassCutoff (hz);
}

void SkyEngineReverbProcessor::setWetLowPassFilterCutoff (float hz)
{
    reverb.wetCut.setLowPassCutoff (hz);
}

void SkyEngineReverbProcessor::setMonoLowEnd (bool shouldBeMono)
{
    reverb.monoizer.setBypassSmooth (shouldBeMono);
}

void SkyEngineReverbProcessor::setModEnabled (bool shouldModulate)
{
    const double value = shouldModulate ? 1.0 : 0.0;
    // Kept in the controller's parameter table and also sent to both channels.
    reverb.controller.parameters[ModEnabled] = value;
    reverb.controller.channelL.SetParameter (ModEnabled, value);
    reverb.controller.channelR.SetParameter (ModEnabled, value);
}

float SkyEngineReverbProcessor::syncedRateHz (qel::TimeUtils::TempoSyncTimes note, double bpm)
{
    const double beats = bpm / 60.0;
    const int n = (int) note;

    // At 120 bpm (2 beats per second), bar gives 0.5 Hz.
    if (n == qel::TimeUtils::bar)
        return (float) (beats * 0.25);
    if (n < 1 || n > 18)
        return 0.0f;

    static constexpr double factors[] = { 16.0, 8.0, 4.0, 2.0, 1.0, 0.5 };
    // Notes 1..18 come in threes that share one factor. At 120 bpm, n = 4, 5 and 6 all start from
    // 2 × 8 = 16 Hz: n = 4 then gives about 23.9 Hz, n = 5 stays at 16 Hz and n = 6 gives about
    // 10.7 Hz.
    float rate = (float) (beats * factors[(n - 1) / 3]);
    if ((n - 1) % 3 == 0)
        rate /= 0.67f;
    else if ((n - 1) % 3 == 2)
        rate /= 1.5f;
    return rate;
}

void SkyEngineReverbProcessor::updateModRate()
{
    if (! sync)
    {
        reverb.setMainDelayModRate (modPercent * curves.modRateScale / 100.0f + curves.modRateOffset);
        return;
    }

    // While synced, the rate goes to the controller directly in Hz and the curves are not used.
    reverb.controller.setMainDelayModRateInHz (syncedRateHz (modRateNote, tempo.load()));
}
} // namespace QEL
