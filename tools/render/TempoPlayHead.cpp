/*
 * Reports a 4/4 transport at a fixed tempo whose only moving state is a sample count; advance
 * moves it on only while playing, and getPosition derives every time field from it.
 */
#include "render/TempoPlayHead.h"

namespace tessaro::render
{
TempoPlayHead::TempoPlayHead (double beatsPerMinute, double rate) : bpm (beatsPerMinute), sampleRate (rate) {}

void TempoPlayHead::advance (int numSamples) noexcept
{
    if (playing)
        samplePosition += juce::jmax (0, numSamples);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TempoPlayHead::getPosition() const
{
    constexpr int beatsPerBar = 4;
    const double seconds = (double) samplePosition / sampleRate;
    // At 120 BPM and 48000 Hz, sample 96000 is 2 s and 4 quarter notes, so the last bar starts at
    // quarter note 4 and the bar count is 1.
    const double quarterNotes = seconds * bpm / 60.0;

    PositionInfo position;
    position.setBpm (bpm);
    position.setTimeSignature (TimeSignature { beatsPerBar, 4 });
    position.setTimeInSamples (samplePosition);
    position.setTimeInSeconds (seconds);
    position.setPpqPosition (quarterNotes);
    position.setPpqPositionOfLastBarStart (std::floor (quarterNotes / beatsPerBar) * beatsPerBar);
    position.setBarCount ((juce::int64) (quarterNotes / beatsPerBar));
    position.setIsPlaying (playing);
    return position;
}
} // namespace tessaro::render
