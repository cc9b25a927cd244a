#include "modules/EQProcessor.h"

namespace tessaro::dsp
{
// The high band starts at the parameter's default, 5000 Hz, so a state that never touches
// "EQ - High - Freq" plays what the parameter and the drawn curve show.
EQProcessor::EQProcessor()
{
    highBand.setType (ShelfPassFilterProcessor::highBand);

    setLowFreq (100.0f);
    setLowGain (0.0f);
    setLowQ (0.707f);
    setMidFreq (1000.0f);
    setMidGain (0.0f);
    setMidQ (0.707f);
    setHighFreq (5000.0f);
    setHighGain (0.0f);
    setHighQ (0.707f);
    // Off through its ramp, which before prepare has no length: the crossfade's gain then stands at 0 with
    // the switch, so switching AdLib on fades it in (an instant switch would leave the gain at 1).
    adLib.setBypassSmooth (false);
}

void EQProcessor::setMidGain (float db)
{
    midBand.setGainFactor (db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f));
}

void EQProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    ModuleProcessorBase::prepare (spec);
    adLib.prepare (spec);
    midBand.prepare (spec);
    lowBand.prepare (spec);
    highBand.prepare (spec);
    dry.setSize (2, (int) std::max (spec.maximumBlockSize, 1u));
    fade.prepare (spec.sampleRate, fadeSeconds, active.load());
}

void EQProcessor::setBypassSmooth (bool shouldBeActive)
{
    active.store (shouldBeActive);
}

void EQProcessor::setBypass (bool shouldBeActive)
{
    fade.jumpNext();
    active.store (shouldBeActive);
}

// As prepared: the switch and the parts' settings where they were set, without a fade or a glide there, and every
// filter empty.
void EQProcessor::reset()
{
    ModuleProcessorBase::reset();
    fade.settle (active.load());
    adLib.reset();
    midBand.reset();
    lowBand.reset();
    highBand.reset();
}

// The EQ has no modulator nor random sequence: only the low and high bands' design grids count from the start.
void EQProcessor::restartModulators()
{
    lowBand.restartDesignGrid();
    highBand.restartDesignGrid();
}

void EQProcessor::processImpl (const float* const*, float* const* out, int numSamples, int numInputChannels,
                               int numChannels)
{
    fade.follow (active.load());

    int faded = 0;
    if (fade.isFading())
    {
        faded = std::min (numSamples, fade.samplesLeft());
        processFading (out, faded, numInputChannels, numChannels);
        if (faded == numSamples)
            return;
    }

    // After a fade that ended inside the block, the rest of it goes on as the new state's blocks do.
    float* shifted[2] = { numChannels > 0 ? out[0] + faded : nullptr, numChannels > 1 ? out[1] + faded : nullptr };
    float* const* rest = faded > 0 ? shifted : out;
    const int restChannels = faded > 0 ? std::min (numChannels, 2) : numChannels;
    const int restSamples = numSamples - faded;

    if (fade.isFullyOn())
        runBands (rest, restSamples, std::min (numInputChannels, restChannels), restChannels);
    else
        processOff (rest, restSamples, restChannels);
}

void EQProcessor::processOff (float* const* out, int numSamples, int numChannels)
{
    if (isFlat())
        restBands (out, numSamples, numChannels);
    else
        processUnheard (out, numSamples, numChannels);
}

// A resting module's bands keep counting the stream's samples on their design grids and keep its last two samples
// as their history, as bands that play it leave them.
void EQProcessor::restBands (const float* const* channels, int numSamples, int numChannels) noexcept
{
    lowBand.passOver (channels, numSamples, numChannels);
    highBand.passOver (channels, numSamples, numChannels);
    midBand.passOver (channels, numSamples, numChannels);
}

void EQProcessor::runBands (float* const* channels, int numSamples, int numInputChannels, int numChannels)
{
    lowBand.process (channels, channels, numSamples, numInputChannels, numChannels);
    highBand.process (channels, channels, numSamples, numInputChannels, numChannels);
    midBand.process (channels, channels, numSamples, numInputChannels, numChannels);
    adLib.process (channels, channels, numSamples, numInputChannels, numChannels);
}

// In pieces the dry copy holds: out = dry + (bands - dry) * gain, and the bands' own samples where the gain has
// reached 1 (that sum can round off them), as a module fully on plays them.
void EQProcessor::processFading (float* const* out, int numSamples, int numInputChannels, int numChannels)
{
    const int channels = std::min (numChannels, dry.getNumChannels());
    const int capacity = dry.getNumSamples();

    for (int start = 0; start < numSamples; start += capacity)
    {
        const int length = std::min (capacity, numSamples - start);
        float* piece[2] = { out[0] + start, channels > 1 ? out[1] + start : nullptr };
        for (int ch = 0; ch < channels; ++ch)
            dry.copyFrom (ch, 0, piece[ch], length);

        runBands (piece, length, numInputChannels, channels);

        for (int i = 0; i < length; ++i)
        {
            const float gain = fade.nextGain();
            for (int ch = 0; ch < channels; ++ch)
            {
                const float x = dry.getSample (ch, i);
                if (gain < 1.0f)
                    piece[ch][i] = x + (piece[ch][i] - x) * gain;
            }
        }
    }
}

// Switched off: the bands run on a copy, so they are settled when the module fades in again, each only until it
// stands flat and its ringing has ended: from there it passes the samples over.
void EQProcessor::processUnheard (float* const* out, int numSamples, int numChannels)
{
    const int channels = std::min (numChannels, dry.getNumChannels());
    const int capacity = dry.getNumSamples();

    for (int start = 0; start < numSamples; start += capacity)
    {
        const int length = std::min (capacity, numSamples - start);
        for (int ch = 0; ch < channels; ++ch)
            dry.copyFrom (ch, 0, out[ch] + start, length);
        float* const* copy = dry.getArrayOfWritePointers();
        lowBand.processUntilFlat (copy, length, channels);
        highBand.processUntilFlat (copy, length, channels);
        midBand.processUntilFlat (copy, length, channels);
        adLib.processUntilOut (copy, length, channels);
    }
}

// Flat bands that ring no more and no AdLib pass the signal as it is, as they would heard.
bool EQProcessor::isFlat() const noexcept
{
    return lowBand.passesAsItIs() && highBand.passesAsItIs() && midBand.passesAsItIs() && adLib.isVoiceOut();
}
} // namespace tessaro::dsp
