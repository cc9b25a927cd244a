/*
 * Decides from the transport and the signal history when the chain may start again without
 * changing what is heard. prepare and chainReset forget the transport, so the next playing block
 * counts as a start. chainStarted clears the history. Per block, startsAgain reads the transport
 * before processing and noteStretch records the processed stretch after it.
 */
#include "chain/TimelineRestart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tessaro::dsp
{
void TimelineRestart::prepare (double sampleRate) noexcept
{
    // The rate is clamped to at least 1. At 48000 Hz the settle time is ceil(12 * 48000) = 576000
    // samples.
    const double rate = std::max (1.0, sampleRate);
    settleSamples = (juce::int64) std::ceil (settleSeconds * rate);
    // A quiet run already longer than a shorter new settle time is capped there, so it still
    // counts as settled.
    quietRun = std::min (quietRun, settleSamples);
    if (rate != preparedRate)
    {
        heard = false;
        quietRun = 0;
    }
    preparedRate = rate;
    chainReset();
}

void TimelineRestart::chainReset() noexcept
{
    wasPlaying = false;
    lastPosition.reset();
}

void TimelineRestart::chainStarted() noexcept
{
    processedSinceStart = 0;
    quietRun = 0;
    heard = false;
}

bool TimelineRestart::startsAgain (bool playing, std::optional<juce::int64> position, int numSamples) noexcept
{
    const bool starts = playing && ! wasPlaying;
    const bool jumps = playing && wasPlaying && position.has_value() && isJump (*position);

    wasPlaying = playing;
    lastPosition = playing ? position : std::nullopt;
    // A block of zero samples still counts as one, so the next block may move by up to
    // maxPlayRate.
    lastLength = std::max (1, numSamples);

    // A chain that has run nothing since it started is already where a new one is.
    return (starts || jumps) && processedSinceStart > 0 && isStill();
}

bool TimelineRestart::isJump (juce::int64 position) const noexcept
{
    if (! lastPosition.has_value())
        return false;
    // With the last position 1000 and a 512-sample last block, 1000 to 3048 is playback going on,
    // while 999 or 3049 is a jump.
    return position < *lastPosition || position > *lastPosition + (juce::int64) maxPlayRate * lastLength;
}

void TimelineRestart::noteStretch (bool inputSilent, bool inputQuiet, bool outputQuiet, int numSamples) noexcept
{
    const auto n = (juce::int64) std::max (0, numSamples);
    processedSinceStart += n;
    heard = heard || ! inputSilent;
    // The quiet run stops growing at the settle time; any stretch not quiet both in and out sets
    // it back to 0.
    quietRun = inputQuiet && outputQuiet ? std::min (settleSamples, quietRun + n) : 0;
}

bool TimelineRestart::isStill() const noexcept
{
    return ! heard || quietRun >= settleSamples;
}

bool TimelineRestart::isQuiet (const float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* x = channels[ch];
        bool loud = false;
        for (int i = 0; i < numSamples; ++i)
            loud |= ! (std::abs (x[i]) < quietLevel);
        if (loud)
            return false;
    }
    return true;
}

bool TimelineRestart::isSilent (const float* const* channels, int numChannels, int numSamples) noexcept
{
    // ORing the raw bits means that -0, denormals and NaN all break silence; only +0 passes.
    std::uint32_t bits = 0;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            std::uint32_t b;
            std::memcpy (&b, channels[ch] + i, sizeof (b));
            bits |= b;
        }
    return bits == 0;
}
} // namespace tessaro::dsp
