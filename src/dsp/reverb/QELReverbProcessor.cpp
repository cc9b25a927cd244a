/*
 * Runs a stereo reverb built from two channels of a shared controller, then passes the wet signal
 * through a chain of effects and mixes it with the dry input. Each setter goes through
 * applyParameter, which stores the normalized value in controller.parameters and sends a mapped
 * value to both channels; setters that touch the lines then call UpdateLines. Audio arrives at
 * processImpl and is split into chunks no longer than preparedBlockSize. In each chunk the input
 * is cross-mixed into the channels' double buffers and run through ReverbChannel::ProcessPair. The
 * output is copied back to the float wet buffers, then goes through bitcrusher, wet cut, pitch
 * shifter, mono/stereo and monoizer, the compressor, the low-pass, and finally the dry/wet mix
 * with ducking, follow gate and tanh drive. Mix, compressor ratio and drive are set as atomics
 * from any thread and read into their smoothers at the start of each chunk.
 */
#include "dsp/reverb/QELReverbProcessor.h"

#include "dsp/reverb/FastSin.h"
#include "dsp/reverb/ReverbPresets.h"
#include "dsp/reverb/ValueTables.h"

#include <algorithm>
#include <cmath>

namespace QEL
{
using namespace CloudSeed;
using AudioLib::ValueTables;

namespace
{
    // Each of these three helpers looks its value up in the table ValueTables::fill builds;
    // channelValue scales the result into its ranges.
    double response2Dec (double v) noexcept
    {
        return ValueTables::Get (ValueTables::Response2Dec, v);
    }
    double response3Dec (double v) noexcept
    {
        return ValueTables::Get (ValueTables::Response3Dec, v);
    }
    double response4Oct (double v) noexcept
    {
        return ValueTables::Get (ValueTables::Response4Oct, v);
    }
    /** The normalized line delay every engine is built with. */
    constexpr double commonLineDelay = 0.0;
} // namespace

// The controller is sized from the preset's delay limits before the body runs. The preset is
// loaded first so that applyCommonSettings can override the entries it shares with the preset,
// such as SingleLine, LineCount, TapCount, PreDelay, LineDelay, tone and size.
QELReverbProcessor::QELReverbProcessor (Preset preset)
    : controller (delayLimitsFor (preset), &memory), pitchShifter (&memory), builtPreset (preset)
{
    pitchShifter.rampTimes[0] = pitchShifter.rampTimes[1] = 1.0f;

    ValueTables::fill();
    FastSin::fill();

    loadPreset ((int) preset);
    applyCommonSettings();

    controller.channelL.ClearBuffers();
    controller.channelR.ClearBuffers();
}

QELReverbProcessor::~QELReverbProcessor()
{
    // The stores are freed with the members after this body; the whole mappings go right after them.
    memory.keepReleasedPages();
}

//==============================================================================
double QELReverbProcessor::channelValue (Parameter key, double v)
{
    // Turns a normalized parameter into the value the channels take. Example: PreDelay 0.2505
    // gives 250, because the int cast truncates to whole units. A mod amount of 0.4 gives 1.0, and
    // a value of 1 gives 2.5.
    switch (key)
    {
        case HighPass:
        case PostLowShelfFrequency: return 20.0 + 980.0 * response4Oct (v);
        case LowPass:
        case PostHighShelfFrequency:
        case PostCutoffFrequency: return 400.0 + 19600.0 * response4Oct (v);
        case TapGain:
        case PostLowShelfGain:
        case PostHighShelfGain:
        case DryOut:
        case PredelayOut:
        case EarlyOut:
        case MainOut: return response2Dec (v);
        // The int cast drops the fraction, so the line delay is always a whole number.
        case LineDelay: return (double) (int) (20.0 + 980.0 * response2Dec (v));
        case LineDecay: return 0.05 + 59.95 * response3Dec (v);
        case EarlyDiffusionModAmount:
        case LineModAmount:
        case LateDiffusionModAmount: return 2.5 * v;
        case EarlyDiffusionModRate:
        case LineModRate:
        case LateDiffusionModRate: return 5.0 * response2Dec (v);
        case PreDelay: return (double) (int) (v * 1000.0);
        default: return v;
    }
}

// Sets the diffusion limit to the largest DiffusionDelay or LateDiffusionDelay the preset asks
// for, using an entry's explicit channelValue when it has one. If no such entry is positive,
// DelayLimits keeps its own default. The line delay limit uses commonLineDelay, the value
// applyCommonSettings later sends.
DelayLimits QELReverbProcessor::delayLimitsFor (Preset preset)
{
    DelayLimits limits;
    limits.lineDelayMs = channelValue (LineDelay, commonLineDelay);

    double diffusion = 0.0;
    for (const auto& entry : ReverbPresets::get ((int) preset))
        if (entry.key == DiffusionDelay || entry.key == LateDiffusionDelay)
            diffusion = std::max (diffusion, entry.channelValue.value_or (channelValue (entry.key, entry.normalized)));
    if (diffusion > 0.0)
        limits.diffusionDelayMs = diffusion;
    return limits;
}

// Both channels receive the same value. PreDelay, HighPass and LowPass have their own setters;
// every other key goes through SetParameter.
void QELReverbProcessor::giveToChannels (Parameter key, double value)
{
    for (auto* channel : { &controller.channelL, &controller.channelR })
    {
        switch (key)
        {
            case PreDelay: channel->SetPreDelay (value); break;
            case HighPass: channel->SetHighPass (value); break;
            case LowPass: channel->SetLowPass (value); break;
            default: channel->SetParameter (key, value); break;
        }
    }
}

// Given an integerValue, the channels receive it unmapped while the normalized value is still
// recorded. For example, LineCount 0.5 with 3.0 sends 3 to the channels.
void QELReverbProcessor::applyParameter (Parameter key, double normalized, std::optional<double> integerValue)
{
    controller.parameters[(std::size_t) key] = normalized;
    giveToChannels (key, integerValue.value_or (channelValue (key, normalized)));
}

// Entries are applied in list order, so a later entry for the same key wins. dryOut is kept for
// setUseAltMix.
void QELReverbProcessor::loadPreset (int preset)
{
    for (const auto& entry : ReverbPresets::get (preset))
        applyParameter (entry.key, entry.normalized, entry.channelValue);

    presetDryOut = ReverbPresets::dryOut (preset);
}

// These settings hold for every preset and override whatever the preset set for the same
// parameters.
void QELReverbProcessor::applyCommonSettings()
{
    applyParameter (SingleLine, 0.0);
    applyParameter (LineCount, 0.5, 3.0);
    applyParameter (TapCount, 0.5, 25.0);

    preDelaySeconds = 0.0f;
    setInternalPreDelayS (0.0f);

    // UpdateLines follows so the lines are rebuilt with the new delay.
    applyParameter (LineDelay, commonLineDelay);
    controller.channelL.UpdateLines();
    controller.channelR.UpdateLines();

    setTone (100.0f);
    setMixTarget (0.0f);

    massive = 0.0f;
    // massive is 0 here, so setSize(100) sends LineDecay 0.5 * 100 / 100 = 0.5.
    setSize (size.load());
    setSize (100.0f);

    wetLowPassCutoff = 20000.0f;
    // The cut-off is capped at 0.49 of the rate. At 44100 the cap is about 21609, so 20000 stands;
    // at 32000 the cap of 15680 is used. prepareToPlay redesigns this filter for the new rate.
    for (auto& filter : wetLowPass)
        filter.setCoefficients (*juce::dsp::IIR::Coefficients<float>::makeLowPass (
            sampleRate, std::min (wetLowPassCutoff, 0.49f * (float) sampleRate)));

    wetCompressor.attackDetector.setTc (40.0f);
    wetCompressor.releaseDetector.setTc (110.0f);
    wetCompressor.thresholdDb = -50.0f;
    wetCompressor.autoMakeup = true;

    for (auto& duck : duckCompressors)
    {
        duck.setAttack (5.0f);
        duck.setRelease (250.0f);
        duck.setRatio (0.25f);
    }

    for (auto& gate : followGates)
    {
        gate.setAttack (1.0f);
        gate.setRelease (100.0f);
        gate.ratio = 0.01f;
    }

    setPitch (0.0f);

    duckOn = false;
    for (auto& duck : duckCompressors)
        duck.setThresh (0.0f);

    compOn = false;
    setCompRatioTarget (1.0f);

    followOn = false;
    for (auto& gate : followGates)
        gate.setThresh (-100.0f);

    // The result is 10^0 = 1. mixBlock applies tanh saturation only above 1, so the drive starts
    // with no effect.
    setDriveTarget (std::pow (10.0f, 0.0f / 20.0f));

    // The monoizer designs its side filter for the cut-off when it is prepared.
    monoizer.cutoff = 200.0f;
    monoizer.setBypassSmooth (false);

    monoStereo.mode = MonoStereoProcessor::unchanged;

    // Brings the smoothers' targets in line with the atomic targets the setters above just wrote.
    takeSmootherTargets();
}

//==============================================================================
void QELReverbProcessor::setEarlyOut (float percent)
{
    applyParameter (EarlyOut, (double) (percent / 100.0f));
}

void QELReverbProcessor::setMainOut (float percent)
{
    applyParameter (MainOut, (double) (percent / 100.0f));
}

void QELReverbProcessor::setInternalPreDelayS (float seconds)
{
    const float s = std::clamp (seconds, 0.0f, 0.99f);
    applyParameter (PreDelay, (double) s);
}

// Only exactly 100% turns the low-pass off (LowPassEnabled 0). Any other value, such as 50%,
// enables it, with LowPass normalized 0.5, which channelValue maps to 400 + 19600 *
// response4Oct(0.5).
void QELReverbProcessor::setTone (float percent)
{
    const float v = percent / 100.0f;
    const double on = v == 1.0f ? 0.0 : 1.0;
    applyParameter (LowPassEnabled, on);
    applyParameter (LowPass, (double) v);
}

// size is stored so the decay can be sent again. With massive set, 80% gives LineDecay 0.8;
// without it, 0.4.
void QELReverbProcessor::setSize (float percent)
{
    size = percent;
    const double v = massive.load() != 0.0f ? percent / 100.0 : (double) (0.5f * percent) / 100.0;
    applyParameter (LineDecay, v);
    controller.channelL.UpdateLines();
    controller.channelR.UpdateLines();
}

// Above zero, +12 gives a factor of 2 and +6 gives 1.5. At or below zero, -12 gives 0.5, -6 gives
// 0.75 and 0 gives 1. The flag passed to setBypassSmooth is true for any nonzero shift.
void QELReverbProcessor::setPitch (float semitones)
{
    const float factor = semitones > 0.0f ? semitones / 12.0f + 1.0f : (semitones + 12.0f) * 0.5f / 12.0f + 0.5f;
    pitchShifter.pitchFactor = factor;
    pitchShifter.setBypassSmooth (semitones != 0.0f);
}

void QELReverbProcessor::setMainDelayModRate (float percent)
{
    applyParameter (LineModRate, (double) (percent / 100.0f));
    controller.channelL.UpdateLines();
    controller.channelR.UpdateLines();
}

void QELReverbProcessor::setMainDelayModAmount (float percent)
{
    applyParameter (LineModAmount, (double) (percent / 100.0f));
    controller.channelL.UpdateLines();
    controller.channelR.UpdateLines();
}

// The alternative mix removes the dry signal inside the channels. Otherwise DryOut takes the
// preset's value, or 0 when the preset defines none.
void QELReverbProcessor::setUseAltMix (bool useAltMix)
{
    const double v = useAltMix ? 0.0 : (double) presetDryOut.value_or (0.0f);
    applyParameter (DryOut, v);
}

//==============================================================================
int QELReverbProcessor::chunkSizeFor (double sampleRate) noexcept
{
    return std::max (1, (int) std::lround (512.0 * sampleRate / 48000.0));
}

// The host's block size is ignored. Every buffer, stage and channel is prepared for one chunk, and
// the channel input buffers are reallocated only when their length changes.
void QELReverbProcessor::prepareToPlay (double newSampleRate, int)
{
    // The late lines' feedback store is one chunk long, so the chunk, not the host's block, sets the loop delay.
    const int newSamplesPerBlock = chunkSizeFor (newSampleRate);
    juce::QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);

    controller.channelL.SetSamplerate ((int) newSampleRate, newSamplesPerBlock);
    controller.channelR.SetSamplerate ((int) newSampleRate, newSamplesPerBlock);

    for (auto* input : { &controller.channelInputL, &controller.channelInputR })
        if (input->getNumSamples() != newSamplesPerBlock)
            input->setSize (1, newSamplesPerBlock);
    wetBuffers.setSize (2, newSamplesPerBlock);
    preparedBlockSize = newSamplesPerBlock;

    controller.channelL.ClearBuffers();
    controller.channelR.ClearBuffers();

    wetCompressor.initRuntime();
    wetCompressor.setSampleRate (newSampleRate);
    for (int k = 0; k < 2; ++k)
    {
        duckCompressors[k].initRuntime();
        duckCompressors[k].setSampleRate (newSampleRate);
        followGates[k].initRuntime();
        followGates[k].setSampleRate (newSampleRate);
    }

    const juce::dsp::ProcessSpec spec { newSampleRate, (juce::uint32) newSamplesPerBlock, 2 };
    bitcrusher.prepare (spec);
    wetCut.prepare (spec);
    pitchShifter.prepare (spec);
    pitchShifterRan = false;
    monoizer.prepareToPlay (newSampleRate, newSamplesPerBlock);
    monoStereo.prepare (spec);

    // Targets set before the first preparation take effect at once; a running ramp ends at its target.
    takeSmootherTargets();
    mixSmoother.reset (newSampleRate, (double) 0.05f);
    compRatioSmoother.reset (newSampleRate, (double) 0.01f);
    driveSmoother.reset (newSampleRate, (double) 0.01f);

    for (auto& filter : wetLowPass)
    {
        filter.setCoefficients (*juce::dsp::IIR::Coefficients<float>::makeLowPass (
            newSampleRate, std::min (wetLowPassCutoff, 0.49f * (float) newSampleRate)));
        filter.reset();
    }
}

// Resets without clearing the stores: the channels restart, the dynamics return to their initial
// runtime state, and the smoothers jump to their targets so no ramp carries over from before the
// reset.
void QELReverbProcessor::reset()
{
    juce::QELProcessorBase::reset();

    // The channels' stores read as zeros until written again; the block buffers are written before a block reads
    // them. Nothing here grows with a store's length.
    controller.channelL.Restart();
    controller.channelR.Restart();

    for (auto* compressor : { &wetCompressor, &duckCompressors[0], &duckCompressors[1] })
        compressor->reset();
    for (auto& gate : followGates)
    {
        gate.initRuntime();
        gate.holdCounter = 0;
    }

    for (juce::QELProcessorBase* stage : { (juce::QELProcessorBase*) &bitcrusher, (juce::QELProcessorBase*) &wetCut,
                                           (juce::QELProcessorBase*) &monoStereo, (juce::QELProcessorBase*) &monoizer })
        stage->reset();
    // The shifter's frames (hundreds of kilobytes) are as new while it has not run since it was last reset.
    if (pitchShifterRan)
        pitchShifter.reset();
    else
        pitchShifter.juce::QELProcessorBase::reset();
    pitchShifterRan = false;
    for (auto& filter : wetLowPass)
        filter.reset();

    takeSmootherTargets();
    for (auto* smoother : { &mixSmoother, &compRatioSmoother, &driveSmoother })
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());
}

// Puts the channels' modulation back to its start. The shifter is reset only if it ran, because
// its reset is costly.
void QELReverbProcessor::restartModulators() noexcept
{
    controller.channelL.RestartModulation();
    controller.channelR.RestartModulation();

    // The shifter counts its frames from its reset; off, it has not run since.
    if (pitchShifterRan)
        pitchShifter.reset();
    pitchShifterRan = false;
}

// Lists what the next samples touch. For a host block of 2048 and a chunk of 512, each buffer is
// listed for 512 samples, the most one chunk uses.
void QELReverbProcessor::listWorkingSet (QEL::WorkingSet& set, int samples, int blockSize) const
{
    // Blocks longer than a chunk run in chunks.
    const int block = std::min (std::max (blockSize, 1), std::max (preparedBlockSize, 1));
    controller.channelL.listWorkingSet (set, samples, block);
    controller.channelR.listWorkingSet (set, samples, block);
    for (const auto* input : { &controller.channelInputL, &controller.channelInputR })
        set.add (input->getReadPointer (0), sizeof (double) * (std::size_t) std::min (block, input->getNumSamples()));
    for (int k = 0; k < wetBuffers.getNumChannels(); ++k)
        set.add (wetBuffers.getReadPointer (k),
                 sizeof (float) * (std::size_t) std::min (block, wetBuffers.getNumSamples()));
}

void QELReverbProcessor::setTempo (double bpm)
{
    juce::QELProcessorBase::setTempo (bpm);
}

// Relaxed loads are enough because each target is a single value read on its own.
void QELReverbProcessor::takeSmootherTargets() noexcept
{
    mixSmoother.setTargetValue (mixTarget.load (std::memory_order_relaxed));
    compRatioSmoother.setTargetValue (compRatioTarget.load (std::memory_order_relaxed));
    driveSmoother.setTargetValue (driveTarget.load (std::memory_order_relaxed));
}

//==============================================================================
void QELReverbProcessor::processImpl (const float* const* in, float* const* out, int numSamples, int numInputChannels,
                                      int numOutputChannels)
{
    // Before prepareToPlay no buffers exist, so the output is left untouched.
    if (preparedBlockSize == 0)
        return;

    numOutputChannels = std::min (numOutputChannels, 2);
    numInputChannels = std::min (numInputChannels, 2);

    if (numSamples <= preparedBlockSize)
    {
        processChunk (in, out, numSamples, numInputChannels, numOutputChannels);
        return;
    }

    // Longer blocks go through in chunks: the channels' buffers and the feedback store hold one chunk.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int n = std::min (preparedBlockSize, numSamples - start);
        const float* pieceIn[2] = { in[0] + start, in[numInputChannels > 1 ? 1 : 0] + start };
        float* pieceOut[2] = { out[0] + start, out[numOutputChannels > 1 ? 1 : 0] + start };
        processChunk (pieceIn, pieceOut, n, numInputChannels, numOutputChannels);
    }
}

void QELReverbProcessor::processChunk (const float* const* in, float* const* out, int numSamples, int numInputChannels,
                                       int numOutputChannels)
{
    takeSmootherTargets();

    auto& left = controller.channelL;
    auto& right = controller.channelR;
    auto* inputL = controller.channelInputL.getWritePointer (0);
    auto* inputR = controller.channelInputR.getWritePointer (0);

    // With zero samples, the channels and the wet chain are still called, with a length of 0.
    if (numSamples <= 0)
    {
        left.Process (inputL, 0);
        right.Process (inputR, 0);
        runWetChain (0, numInputChannels, numOutputChannels);
        return;
    }

    auto* wet0 = wetBuffers.getWritePointer (0);
    auto* wet1 = wetBuffers.getWritePointer (1);
    // The wet buffers briefly hold the dry input as floats for the cross-mix; a mono input fills
    // both.
    std::copy (in[0], in[0] + numSamples, wet0);
    const float* second = numInputChannels == 2 ? in[1] : in[0];
    std::copy (second, second + numSamples, wet1);

    // Freeze or kill feeds silence into the channels; the channels still run.
    if (controller.freeze.load (std::memory_order_relaxed) || controller.kill.load (std::memory_order_relaxed))
    {
        std::fill (inputL, inputL + numSamples, 0.0);
        std::fill (inputR, inputR + numSamples, 0.0);
    }
    else
    {
        // c is half of InputMix. InputMix 0.4 gives c = 0.2, so the left input is 0.8 L + 0.2 R;
        // InputMix 1 feeds both channels an equal blend.
        const double c = controller.parameters[InputMix].load (std::memory_order_relaxed) * 0.5;
        for (int i = 0; i < numSamples; ++i)
        {
            inputL[i] = (1.0 - c) * wet0[i] + c * wet1[i];
            inputR[i] = (1.0 - c) * wet1[i] + c * wet0[i];
        }
    }

    ReverbChannel::ProcessPair (left, inputL, right, inputR, numSamples);

    // The channel outputs overwrite the dry copy; from here the wet buffers hold only reverb.
    for (int i = 0; i < numSamples; ++i)
    {
        wet0[i] = (float) left.GetOutput()[i];
        wet1[i] = (float) right.GetOutput()[i];
    }

    runWetChain (numSamples, numInputChannels, numOutputChannels);

    // The compressor, the low-pass and the mix each depend on earlier stages only, so they run one after
    // the other over the block with the same per-sample arithmetic.
    compressWet (numSamples, numOutputChannels);
    // Stereo runs both filters together through processPair; otherwise only channel 0 is filtered.
    if (numOutputChannels == 2)
        WetLowPass::processPair (wetLowPass[0], wetBuffers.getWritePointer (0), wetLowPass[1],
                                 wetBuffers.getWritePointer (1), numSamples);
    else
        for (int k = 0; k < numOutputChannels; ++k)
            wetLowPass[k].process (wetBuffers.getWritePointer (k), numSamples);
    mixBlock (in, out, numSamples, numInputChannels, numOutputChannels);
}

// Every stage processes the wet buffers in place, in this order. pitchShifterRan stays true until
// reset or restartModulators clears it.
void QELReverbProcessor::runWetChain (int numSamples, int numInputChannels, int numOutputChannels)
{
    auto* wet = wetBuffers.getArrayOfWritePointers();
    const bool pitchShifterWasOff = pitchShifter.isSteadyOff();
    for (juce::QELProcessorBase* stage : { (juce::QELProcessorBase*) &bitcrusher, (juce::QELProcessorBase*) &wetCut,
                                           (juce::QELProcessorBase*) &pitchShifter,
                                           (juce::QELProcessorBase*) &monoStereo, (juce::QELProcessorBase*) &monoizer })
        stage->process (wet, wet, numSamples, numInputChannels, numOutputChannels);
    // Off before and after the block, the shifter passed it by without running.
    pitchShifterRan = pitchShifterRan || ! pitchShifter.isSteadyOff() || ! pitchShifterWasOff;
}

// The ratio smoother advances every sample even with the compressor off, so its ramp keeps time.
// In mono the left sample is fed to both sides and only the left one is written back.
void QELReverbProcessor::compressWet (int numSamples, int numOutputChannels) noexcept
{
    auto* wet = wetBuffers.getArrayOfWritePointers();
    const bool on = compOn.load (std::memory_order_relaxed);

    for (int j = 0; j < numSamples; ++j)
    {
        wetCompressor.ratio.store (compRatioSmoother.getNextValue(), std::memory_order_relaxed);
        if (! on)
            continue;

        float l = wet[0][j];
        float r = numOutputChannels == 2 ? wet[1][j] : l;
        wetCompressor.processSingleSampleStereo (l, r);
        wet[0][j] = l;
        if (numOutputChannels == 2)
            wet[1][j] = r;
    }
}

// Mixes wet and dry per output channel: out = m * t + dry * (1 - t), where t is the mix percent
// over 100, so 25% gives a quarter wet. A mono input feeds every output through in[min(k, inputs -
// 1)].
void QELReverbProcessor::mixBlock (const float* const* in, float* const* out, int numSamples, int numInputChannels,
                                   int numOutputChannels) noexcept
{
    auto* wet = wetBuffers.getArrayOfWritePointers();
    const bool duck = duckOn.load (std::memory_order_relaxed);
    const bool follow = followOn.load (std::memory_order_relaxed);

    // With no dynamics and both ramps at rest every sample of a channel takes the same mix and drive, so the
    // channels run one after the other (when no output is another channel's input).
    const bool stillMix = ! duck && ! follow && ! mixSmoother.isSmoothing() && ! driveSmoother.isSmoothing();
    // The channel-by-channel path writes all of out[0] before it reads in[1]. If out[0] were
    // in[1], channel 1 would read processed output instead of dry input, so that case and too few
    // inputs take the per-sample loop.
    const bool ownInputs = numInputChannels >= numOutputChannels && (numOutputChannels < 2 || out[0] != in[1]);
    if (stillMix && ownInputs && numSamples > 0)
    {
        saturationDrive = driveSmoother.getTargetValue();
        const float t = mixSmoother.getTargetValue() / 100.0f;
        for (int k = 0; k < numOutputChannels; ++k)
            mixStill (in[k], wet[k], out[k], numSamples, t, saturationDrive);
        return;
    }

    for (int j = 0; j < numSamples; ++j)
    {
        const float t = mixSmoother.getNextValue() / 100.0f;
        saturationDrive = driveSmoother.getNextValue();

        for (int k = 0; k < numOutputChannels; ++k)
        {
            const float dry = in[std::min (k, numInputChannels - 1)][j];
            float m = wet[k][j];
            if (duck)
                duckCompressors[k].processSingleSampleMono (m, dry);
            if (follow)
                followGates[k].processSingleSampleMono (m, dry);
            // Saturation applies only above a drive of 1. Dividing by d keeps small signals near
            // unity gain, since tanh(x) is close to x for small x.
            if (saturationDrive > 1.0f)
            {
                const float d = saturationDrive;
                m = std::tanh (m * d) / d;
            }
            out[k][j] = (float) ((double) (m * t) + (double) dry * (1.0 - (double) t));
        }
    }
}

// Does the same arithmetic as the per-sample loop in mixBlock, without dynamics and with a fixed
// mix and drive; at a drive of 1 or less the tanh is skipped.
void QELReverbProcessor::mixStill (const float* dry, const float* wet, float* out, int numSamples, float t,
                                   float drive) noexcept
{
    const double dryGain = 1.0 - (double) t;
    if (drive > 1.0f)
    {
        for (int j = 0; j < numSamples; ++j)
        {
            const float m = std::tanh (wet[j] * drive) / drive;
            out[j] = (float) ((double) (m * t) + (double) dry[j] * dryGain);
        }
        return;
    }

    for (int j = 0; j < numSamples; ++j)
        out[j] = (float) ((double) (wet[j] * t) + (double) dry[j] * dryGain);
}
} // namespace QEL
