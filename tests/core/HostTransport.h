#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace render_test
{
/** A host's transport at 120 BPM: playing or stopped, at a sample position that moves playRate samples per sample
    played and `slip` more per block (a pre-roll the wrapper holds at 0 has playRate 0). */
struct HostTransport : juce::AudioPlayHead
{
    bool playing = false;
    juce::int64 position = 0;
    double playRate = 1.0;
    int slip = 0;

    /** Moves the position on after a block of `count` samples played. */
    void moveOn (int count) { position += (juce::int64) std::llround (playRate * count) + slip; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (position);
        info.setBpm (120.0);
        return info;
    }
};
} // namespace render_test
