#pragma once

#include "dsp/base/SwitchFade.h"
#include "modules/FilterProcessor.h"
#include "modules/LofiProcessor.h"
#include "modules/ModuleProcessorBase.h"
#include "modules/ShelfPassFilterProcessor.h"

namespace tessaro::dsp
{
/** The tone module: low and high shelf-to-pass bands, a parametric mid band and the AdLib voice.

    "EQ - Power" fades the module in and out itself, sample by sample over fadeSeconds with a raised-cosine
    gain, whatever the block size, and a fade that ends inside a block ends at its own sample. Switched off,
    each band goes on running unheard until it stands flat and its ringing has ended (the AdLib until its
    voice is out), so that it fades in settled, and from there passes the signal over, keeping only what a
    band that played on would hold: switched on again, the module sounds from the end of its fade as one left
    on, and what it holds never depends on where the host's blocks ended. */
class EQProcessor : public ModuleProcessorBase
{
public:
    EQProcessor();

    /** Prepares AdLib, mid, low and high band. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Empties every filter and stands the switch, the AdLib and the bands at their settings, as prepared. */
    void reset() override;
    /** Starts the low and high bands' design grids again (a still band's later glides then fall as a new one's
        do); the EQ has no modulator nor random sequence. */
    void restartModulators() override;
    /** Low band, high band, mid band, AdLib, each through its own switch, faded in by the module's switch. */
    void processImpl (const float* const* in, float* const* out, int numSamples, int numInputChannels,
                      int numChannels) override;
    /** Fades the module in (true) or out (false), starting with the next block. */
    void setBypassSmooth (bool shouldBeActive) override;
    /** Switches the module in or out at the next block, without a fade. */
    void setBypass (bool shouldBeActive) override;

    void setLowFreq (float hz) { lowBand.setFrequency (hz); }
    void setLowGain (float db) { lowBand.setGainDb (db); }
    void setLowQ (float q) { lowBand.setQ (q); }
    void setHighFreq (float hz) { highBand.setFrequency (hz); }
    void setHighGain (float db) { highBand.setGainDb (db); }
    void setHighQ (float q) { highBand.setQ (q); }
    /** Sets the mid band's centre in Hz. */
    void setMidFreq (float hz) { midBand.setFrequency (hz); }
    /** Sets the mid band's gain in dB; -100 dB and below is a factor of 0. */
    void setMidGain (float db);
    void setMidQ (float q) { midBand.setQ (q); }
    /** Fades the AdLib voice in or out. */
    void setAdLib (bool on) { adLib.setBypassSmooth (on); }

    /** Length of the module's fade in or out. */
    static constexpr double fadeSeconds = 0.02;

    ShelfPassFilterProcessor lowBand;
    ShelfPassFilterProcessor highBand;
    FilterProcessor midBand;
    LofiProcessor adLib;

private:
    void runBands (float* const* channels, int numSamples, int numInputChannels, int numChannels);
    void processFading (float* const* out, int numSamples, int numInputChannels, int numChannels);
    void processOff (float* const* out, int numSamples, int numChannels);
    void processUnheard (float* const* out, int numSamples, int numChannels);
    void restBands (const float* const* channels, int numSamples, int numChannels) noexcept;
    bool isFlat() const noexcept;

    QEL::SwitchFade fade;
    juce::AudioBuffer<float> dry;
};
} // namespace tessaro::dsp
