#pragma once

#include "dsp/base/QELProcessorBase.h"
#include "dsp/base/SwitchFade.h"

namespace tessaro::dsp
{
/** The EQ module's AdLib voice: a telephone-like band (350 Hz to 3 kHz) with presence peaks at 1.5 and
    2.5 kHz, a cut below 273 Hz and about -6 dB overall. Designed in prepareToPlay only.

    The switch fades the voice in and out itself, per sample over fadeSeconds with a raised-cosine gain,
    whatever the host's block size; the block as such stays on, and its filters run while the voice is
    off, so it fades in settled, never from silence. The switch may be set from any thread. */
class LofiProcessor : public juce::QELProcessorBase
{
public:
    LofiProcessor();

    /** Base preparation, then the five stages designed for both channels at the new rate; the voice stands
        at its switch. */
    void prepareToPlay (double newSampleRate, int newSamplesPerBlock) override;
    /** Base reset, the sections' states cleared and the voice standing at its switch, as prepared. */
    void reset() override;
    /** Fades the voice in (true) or out (false), starting with the next block. */
    void setBypassSmooth (bool shouldBeActive) override;
    /** Switches the voice in or out at the next block, without a fade. */
    void setBypass (bool shouldBeActive) override;
    /** Runs the five stages and the output factor on one or two channels in place, mixed in by the fade. */
    void processImpl (const float* const* in, float* const* out, int numSamples, int numInputChannels,
                      int numOutputChannels) override;

    /** For an owner that does not play the voice's output: runs it in place as process() does, but only until
        the voice is out (isVoiceOut); from the sample its fade ends the filters rest, holding the state they
        had there, wherever the host's blocks end (audio thread). */
    void processUntilOut (float* const* channels, int numSamples, int numChannels);

    /** True when the voice is switched out and its fade has ended (audio thread): a voice switched out since
        the last block still has its fade to play. */
    bool isVoiceOut() const noexcept { return ! active.load() && fade.isFullyOff(); }

    static constexpr int numStages = 5;
    /** Groups of two sections, four lanes, that one step of the pipelined stereo loop runs. */
    static constexpr int numGroups = (numStages + 1) / 2;
    /** Length of the voice's fade in or out. */
    static constexpr double fadeSeconds = 0.02;

private:
    /** Four float lanes. */
    using Lanes = float __attribute__ ((vector_size (16)));
    using LaneMask = int __attribute__ ((vector_size (16)));

    /** One section of the voice: its normalised coefficients, as juce::IIRFilter keeps them, and the two
        state values of each channel in their lanes. */
    struct Stage
    {
        float c[5] = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        Lanes v1 {}, v2 {};
    };

    /** One channel through the five sections (juce::IIRFilter::processSingleSampleRaw each, the output
        snapped to zero below 1e-8), then the output factor. */
    float voice (float x, int channel) noexcept;
    /** The sections of both channels in three groups of four lanes, copied out for a block so that its loop
        keeps them in registers and on its own stack, where writes to the output cannot reach them. Group g
        holds sections 2g (lanes 0 and 1: left, right) and 2g + 1 (lanes 2 and 3); the last group has
        section 4 alone. */
    struct PipeState
    {
        Lanes c[numGroups][5];
        Lanes v1[numGroups], v2[numGroups];
        /** Each group's last output, which the next step feeds on to the next sections. */
        Lanes y[numGroups];
    };

    /** One step of the pipeline: section s takes sample t - s, so the five sections of a sample run in five
        steps, each with exactly the arithmetic of voice, and every section of a step runs at once. x holds
        sample t in lanes 0 and 1. With Masked, the sections whose sample lies outside the block keep their
        states. */
    template <bool Masked>
    [[gnu::always_inline]] static void pipeStep (Lanes x, PipeState& state, const LaneMask* active) noexcept;
    /** Which lanes of each group have a sample of a block of numSamples at step t. */
    static void activeLanes (int t, int numSamples, LaneMask* active) noexcept;
    /** The lanes of sections lowest to highest (at most the last). */
    static void sectionLanes (int lowest, int highest, LaneMask* active) noexcept;
    /** Runs a stereo block through the pipeline, mixed in by the fade; the states are taken and put back. */
    void processPairBlock (float* left, float* right, int numSamples, bool fading, bool heard) noexcept;

    Stage stages[numStages];
    QEL::SwitchFade fade;
};
} // namespace tessaro::dsp
