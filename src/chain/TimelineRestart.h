#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tessaro::dsp
{
/** Decides when the chain starts again from the state a new instance has, so that what a host plays from a point of
    its timeline comes out the same however long, and with what, the plug-in ran before: when playback starts or
    jumps while the chain is still. Still means nothing but exact silence went in since the chain last started (it
    then holds what a new one holds, but for where its modulators stand), or input and output stayed below
    quietLevel (-120 dBFS) for the settle time; then nothing of what the chain holds would be heard, so starting
    again changes no sound, only where its modulators and random sequences stand. An input below quietLevel that the
    chain raises above it is heard in its output.

    A transport that does not move by exactly one block per block (a pre-roll that reads the same position, a
    varispeed, positions a sample off) is playback going on, not a jump: only a move back, or further ahead than
    maxPlayRate blocks, is. Audio thread only. */
class TimelineRestart
{
public:
    /** How long input and output stay quiet before a chain that heard sound counts as still. */
    static constexpr double settleSeconds = 12.0;
    /** The level no sample of a quiet stretch reaches: a tail below it is far below hearing. */
    static constexpr float quietLevel = 1.0e-6f;
    /** The fastest a host's position moves per sample played without it counting as a jump. */
    static constexpr int maxPlayRate = 4;

    /** Sets the settle time for the rate. The chain keeps what it held, and what it heard counts on, but it is no
        longer where a new one is once it ran anything; a new rate prepared every store anew, so nothing was heard
        since. The next playing block counts as a start. */
    void prepare (double sampleRate) noexcept;

    /** The chain was reset: it keeps what it holds and counts as run, and the next playing block is a start. */
    void chainReset() noexcept;

    /** The chain was started afresh (started again, as a new one is): nothing has gone through it since. */
    void chainStarted() noexcept;

    /** Takes the transport as the next block of `numSamples` finds it (`position` in samples, when the host gives
        it); true when the chain should start again before that block. */
    bool startsAgain (bool playing, std::optional<juce::int64> position, int numSamples) noexcept;

    /** Notes a processed stretch: whether its input was exact silence (every sample +0), and whether its input and
        its output were quiet. */
    void noteStretch (bool inputSilent, bool inputQuiet, bool outputQuiet, int numSamples) noexcept;

    /** True when nothing but exact silence went in since the chain started, or in and out were quiet for the settle
        time. */
    bool isStill() const noexcept;

    /** True when something other than exact silence went in since the chain last started: a start must then
        empty its stores, not only put its modulators back. */
    bool heardSinceStart() const noexcept { return heard; }

    /** True when no sample of the channels reaches quietLevel either way. */
    static bool isQuiet (const float* const* channels, int numChannels, int numSamples) noexcept;

    /** True when every sample of the channels is +0. */
    static bool isSilent (const float* const* channels, int numChannels, int numSamples) noexcept;

private:
    /** True when the position is not where playback going on from the last block can be. */
    bool isJump (juce::int64 position) const noexcept;

    double preparedRate = 0.0;
    juce::int64 settleSamples = 0;
    juce::int64 processedSinceStart = 0; // samples the chain ran since it last started
    juce::int64 quietRun = 0;            // samples quiet in and out, up to the settle time
    bool heard = false;                  // any input sample other than +0 since the chain last started
    bool wasPlaying = false;
    std::optional<juce::int64> lastPosition; // where the last playing block was, when the host said
    int lastLength = 1;                      // samples in the last block
};
} // namespace tessaro::dsp
