/*
 * Builds the Space module as a chain of two blended stages, an echo built on the super delay and
 * then a reverb holder, each wrapped so that its own dry copy is mixed back in by a MixProcessor.
 * The module's setters turn percent and choice values into the stage fields, and the getters read
 * those values back. Both stages run in place on the output block. A block that is not finite
 * after either stage is silenced and that stage's memory dropped. Prepare, reset, restart and
 * standAtSettings decide what each stage holds when audio starts, including clearing everything
 * when the module stands switched off.
 */
#include "modules/SpaceProcessor.h"

#include "dsp/base/FiniteCheck.h"

namespace tessaro::dsp
{
namespace
{
    constexpr float blendRampSeconds = 0.05f;
    constexpr float pongAngle = 1.5707964f;
} // namespace

//==============================================================================
DelayProcessor::DelayProcessor()
{
    superDelay.setBypass (false);
    // The note index comes from the default note choice 10, so the echo starts at index 19 - 10 =
    // 9 with sync on.
    superDelay.noteIndex.store (noteIndexFor (note.load()));
    // The default 200 ms is stored as 0.2 s, so the free time is ready if sync is later turned
    // off.
    superDelay.freeTimeSeconds.store (time.load() / 1000.0f);
    superDelay.feedback.store (0.5f);
    superDelay.dryGain.store (0.0f);
    superDelay.wetGain.store (1.0f);
    superDelay.spread.store (0.0f);
    superDelay.lofi.mode.store (0);
}

void DelayProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    juce::QELProcessorBase::prepare (spec);
    superDelay.prepare (spec);
}

void DelayProcessor::reset()
{
    juce::QELProcessorBase::reset();
    superDelay.reset();
}

void DelayProcessor::setTempo (double bpm)
{
    juce::QELProcessorBase::setTempo (bpm);
    // A zero tempo is not handed on, so the super delay keeps the last tempo it was given.
    if (bpm != 0.0)
        superDelay.setTempo (bpm);
}

void DelayProcessor::processImpl (const float* const*, float* const* out, int numSamples, int numInputChannels,
                                  int numOutputChannels)
{
    // The modulation depth is read once per block, so a change made by setType takes effect at the
    // next block start.
    superDelay.lfoDepth = modulation.load();
    // The input pointer is ignored: the super delay reads and writes the output block in place.
    superDelay.process (out, out, numSamples, numInputChannels, numOutputChannels);
}

void DelayProcessor::applyTiming()
{
    if (sync.load())
    {
        // Synced, only the note index changes, and the stored free time is left as it was.
        superDelay.noteIndex.store (noteIndexFor (note.load()));
    }
    else
    {
        // Index 0 is used while sync is off, and the free time in seconds then sets the echo time.
        superDelay.noteIndex.store (0);
        superDelay.freeTimeSeconds.store (time.load() / 1000.0f);
    }
}

void DelayProcessor::setSync (bool shouldSync)
{
    sync.store (shouldSync);
    applyTiming();
}

void DelayProcessor::setTime (float ms)
{
    time.store (ms);
    // While synced, only the value is stored; setSync applies it once sync is turned off.
    if (! sync.load())
        applyTiming();
}

void DelayProcessor::setNote (int choice)
{
    note.store (choice);
    // While free, the choice is only stored, and it is applied when sync is turned back on.
    if (sync.load())
        applyTiming();
}

void DelayProcessor::setFeedback (float percent)
{
    // Percent becomes a fraction, so 50 is stored as 0.5.
    superDelay.feedback.store (percent / 100.0f);
}

void DelayProcessor::setType (int type)
{
    // The call is passed whether the type is non-zero, before the range check. Type 0 and
    // out-of-range values still reach it, but they leave routing, lofi and clip as they were.
    superDelay.setBypassSmooth (type != 0);
    if (type < 1 || type > 4)
        return;

    // Only type 4 uses ping-pong routing and the stored rotation angle. Types 1 to 3 run straight
    // with no rotation.
    const bool pong = type == 4;
    superDelay.requestedType.store (pong ? juce::QELSuperDelayProcessor::pingPong
                                         : juce::QELSuperDelayProcessor::straight);
    superDelay.rotationAngle.store (pong ? pongAngle : 0.0f);
    // Types 1 and 2 share the lofi stage with modes 0 and 2, and only type 2 adds clipping. Type 3
    // has neither.
    superDelay.lofiOn.store (type == 1 || type == 2);
    if (type == 1)
        superDelay.lofi.mode.store (0);
    else if (type == 2)
        superDelay.lofi.mode.store (2);
    superDelay.clipOn.store (type == 2);
    // Every type from 1 to 4 resets spread and the extra modulation to zero, so no earlier
    // character carries over.
    superDelay.spread.store (0.0f);
    modulation.store (0.0f);
}

//==============================================================================
BlendedStageBase::BlendedStageBase()
{
    blend.rampSeconds = blendRampSeconds;
    blend.setMix (0.0f);
}

void BlendedStageBase::prepareBlend (const juce::dsp::ProcessSpec& spec)
{
    // The ramp is set again before prepare so that the blend is prepared with this ramp length.
    blend.rampSeconds = blendRampSeconds;
    blend.prepare (spec);
    dry.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
}

void BlendedStageBase::processBlended (juce::QELProcessorBase& effect, float* const* out, int numSamples,
                                       int numInputChannels, int numOutputChannels)
{
    // Grows the dry copy only if a block is larger than prepared.
    if (dry.getNumChannels() < numOutputChannels || dry.getNumSamples() < numSamples)
        dry.setSize (juce::jmax (numOutputChannels, dry.getNumChannels()),
                     juce::jmax (numSamples, dry.getNumSamples()));

    // The dry copy must be taken before the effect runs, because the effect overwrites the same
    // channels in place.
    for (int channel = 0; channel < numOutputChannels; ++channel)
        dry.copyFrom (channel, 0, out[channel], numSamples);

    effect.process (out, out, numSamples, numInputChannels, numOutputChannels);
    // The copy goes in as the dry input and the processed block as the wet. At a mix of 0, which
    // the constructor sets, the output is the dry copy.
    blend.process (dry.getArrayOfReadPointers(), out, numSamples, numOutputChannels, numOutputChannels);
}

//==============================================================================
void DelayWrapperProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    juce::QELProcessorBase::prepare (spec);
    delay.prepare (spec);
    prepareBlend (spec);
}

void DelayWrapperProcessor::reset()
{
    juce::QELProcessorBase::reset();
    delay.reset();
    // The qualified call runs the base class's reset directly and skips any override in the blend.
    blend.juce::QELProcessorBase::reset();
}

void DelayWrapperProcessor::setTempo (double bpm)
{
    juce::QELProcessorBase::setTempo (bpm);
    delay.setTempo (bpm);
}

void DelayWrapperProcessor::processImpl (const float* const*, float* const* out, int numSamples, int numInputChannels,
                                         int numOutputChannels)
{
    processBlended (delay, out, numSamples, numInputChannels, numOutputChannels);
}

//==============================================================================
ReverbWrapperProcessor::ReverbWrapperProcessor()
{
    reverb.setBypass (false);
}

void ReverbWrapperProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    juce::QELProcessorBase::prepare (spec);
    reverb.prepare (spec);
    prepareBlend (spec);
}

void ReverbWrapperProcessor::reset()
{
    juce::QELProcessorBase::reset();
    reverb.reset();
    blend.juce::QELProcessorBase::reset();
}

void ReverbWrapperProcessor::setTempo (double bpm)
{
    juce::QELProcessorBase::setTempo (bpm);
    reverb.setTempo (bpm);
}

void ReverbWrapperProcessor::processImpl (const float* const*, float* const* out, int numSamples, int numInputChannels,
                                          int numOutputChannels)
{
    processBlended (reverb, out, numSamples, numInputChannels, numOutputChannels);
}

//==============================================================================
SpaceProcessor::SpaceProcessor() = default;

void SpaceProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    ModuleProcessorBase::prepare (spec);
    delayStage.prepare (spec);
    reverbStage.prepare (spec);

    // Prepared while switched off: as after the off fade, nothing waits to be heard. The engine just prepared
    // would otherwise meet the running signal with a step when the module is switched on; a fresh one
    // takes over then with its input rising.
    if (isSteadyOff())
        clearBuffers();
}

void SpaceProcessor::reset()
{
    ModuleProcessorBase::reset();

    // The delay stage is reset piece by piece with base-class calls. This adds the line clearing
    // that DelayProcessor::reset does not do.
    delayStage.juce::QELProcessorBase::reset();
    delayStage.delay.juce::QELProcessorBase::reset();
    delayStage.blend.juce::QELProcessorBase::reset();
    delayStage.delay.superDelay.reset();
    delayStage.delay.superDelay.clearBuffers();

    // The reverb stage takes its full reset override: base, holder and blend.
    reverbStage.reset();
}

void SpaceProcessor::restart()
{
    reset();
    delayStage.delay.superDelay.restart();
    // A new module stands at the amounts set: no blend glides there after a start.
    delayStage.blend.settle();
    reverbStage.blend.settle();
}

void SpaceProcessor::standAtSettings()
{
    // Each pointer is cast to the base type so that the braced list deduces a single element type
    // for the loop.
    for (juce::QELProcessorBase* stage :
         { (juce::QELProcessorBase*) &delayStage, (juce::QELProcessorBase*) &delayStage.delay,
           (juce::QELProcessorBase*) &reverbStage, (juce::QELProcessorBase*) &reverbStage.reverb })
        stage->meetPendingSwitch();
    // The super delay gets its own pending switch and start state after the stages above, and then
    // both blends jump to their amounts.
    delayStage.delay.superDelay.meetPendingSwitch();
    delayStage.delay.superDelay.settleAtStart();
    delayStage.blend.settle();
    reverbStage.blend.settle();

    // Switched off there: as prepared switched off, nothing waits to be heard. An engine already let go while off
    // is not asked for again.
    if (isSteadyOff())
    {
        delayStage.delay.superDelay.clearBuffers();
        if (reverbStage.reverb.getCurrentEngine() != nullptr)
            reverbStage.reverb.discardTail();
    }
}

void SpaceProcessor::restartModulators()
{
    auto& echo = delayStage.delay.superDelay;
    echo.restartModulators();
    // A reset since the start cleared the lines and left the writing to fade in; a new echo writes from its first
    // sample, as restart has it.
    echo.wasOnLastBlock = ! echo.isSteadyOff();
    reverbStage.reverb.restartModulators();
    // Asks for the settings to be met at the next block, as after a full start.
    meetSettingsAtNextBlock();
}

void SpaceProcessor::setTempo (double bpm)
{
    ModuleProcessorBase::setTempo (bpm);
    delayStage.setTempo (bpm);
    reverbStage.setTempo (bpm);
}

void SpaceProcessor::processImpl (const float* const*, float* const* out, int numSamples, int numInputChannels,
                                  int numChannels)
{
    // A fault inside a stage becomes one silent block, not noise that its lines keep for ever.
    delayStage.process (out, out, numSamples, numInputChannels, numChannels);
    if (! keepIfFinite (out, numSamples, numChannels))
        delayStage.delay.superDelay.clearBuffers();

    // After a non-finite delay block, the reverb receives the silenced block.
    reverbStage.process (out, out, numSamples, numInputChannels, numChannels);
    if (! keepIfFinite (out, numSamples, numChannels))
        reverbStage.reverb.discardTail();
}

void SpaceProcessor::clearBuffers()
{
    delayStage.delay.superDelay.clearBuffers();
    reverbStage.reverb.discardTail();
}

bool SpaceProcessor::keepIfFinite (float* const* out, int numSamples, int numChannels) noexcept
{
    // On a finite block the samples are left untouched and true is returned.
    if (QEL::allFinite (out, numSamples, numChannels))
        return true;

    for (int channel = 0; channel < numChannels; ++channel)
        juce::FloatVectorOperations::clear (out[channel], numSamples);
    return false;
}

void SpaceProcessor::setDelaySync (bool sync)
{
    delayStage.delay.setSync (sync);
}

void SpaceProcessor::setDelayTime (float ms)
{
    delayStage.delay.setTime (ms);
}

void SpaceProcessor::setDelayNote (int choice)
{
    delayStage.delay.setNote (choice);
}

void SpaceProcessor::setDelayAmount (float percent)
{
    // 40 percent is stored as 0.4 for the getter and handed to the blend as its target.
    delayMix.store (percent / 100.0f);
    delayStage.blend.setMix (percent / 100.0f);
}

void SpaceProcessor::setDelayFeedback (float percent)
{
    delayStage.delay.setFeedback (percent);
}

void SpaceProcessor::setDelayType (int type)
{
    // The raw choice is kept for getDelayType, including values outside 1..4 that setType ignores.
    delayType.store (type);
    delayStage.delay.setType (type);
}

void SpaceProcessor::setReverbAmount (float percent)
{
    reverbMix.store (percent / 100.0f);
    reverbStage.blend.setMix (percent / 100.0f);
}

void SpaceProcessor::setReverbType (int type)
{
    reverbType.store (type);
    reverbStage.reverb.setReverbType (type);
}

void SpaceProcessor::setReverbTime (float percent)
{
    // The percent is passed on unchanged; the holder keeps the value that getReverbTime reads.
    reverbStage.reverb.setReverbTime (percent);
}
} // namespace tessaro::dsp
