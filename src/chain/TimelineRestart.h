#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tessaro::dsp
{
/** Decides when the chain starts again from the state a new instance has, so that what a host plays from a point of
    its timeline comes out the same however long, and with what, the plug-in ran before: when playback starts or
    jumps while the chain is still. Still means nothing but silence went in since the chain last started, or input
    and output stayed below quietLevel (-120 dBFS) for the settle time; then nothing of what the chain holds would be
    heard, so starting again changes no sound, only where its modulators and random sequences stand. Audio thread
    only. */
class TimelineRestart
{
public:
    /** How long input and output stay quiet before a chain that heard sound counts as still. */
    static constexpr double settleSeconds = 12.0;
    /** The level no sample of a quiet stretch reaches: a tail below it is far below hearing. */
    static constexpr float quietLevel = 1.0e-6f;

    /** Sets the settle time for the rate; the chain is then new. */
    void prepare (double sampleRate) noexcept;

    /** The chain was started afresh (prepared, reset or started again): nothing has gone through it since. */
    void chainStarted() noexcept;

    /** Takes the transport as the next block of `numSamples` finds it (`position` in samples, when the host gives
        it); true when the chain should start again before that block. */
    bool startsAgain (bool playing, std::optional<juce::int64> position, int numSamples) noexcept;

    /** Notes a processed stretch: whether its input and its output were quiet. */
    void noteStretch (bool inputQuiet, bool outputQuiet, int numSamples) noexcept;

    /** True when nothing but quiet went in since the chain started, or in and out were quiet for the settle time. */
    bool isStill() const noexcept;

    /** True when no sample of the channels reaches quietLevel either way. */
    static bool isQuiet (const float* const* channels, int numChannels, int numSamples) noexcept;

private:
    juce::int64 settleSamples = 0;
    juce::int64 processedSinceStart = 0; // samples the chain ran since it last started
    juce::int64 quietRun = 0;            // samples quiet in and out, up to the settle time
    bool heardSinceStart = false;        // any input sample at or above quietLevel since the chain last started
    bool wasPlaying = false;
    std::optional<juce::int64> expectedPosition; // where the transport goes on if it neither stops nor jumps
};
} // namespace tessaro::dsp
