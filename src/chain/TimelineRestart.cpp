#include "chain/TimelineRestart.h"

#include <algorithm>
#include <cmath>

namespace tessaro::dsp
{
void TimelineRestart::prepare (double sampleRate) noexcept
{
    const double rate = std::max (1.0, sampleRate);
    settleSamples = (juce::int64) std::ceil (settleSeconds * rate);
    rehearsalSamples = std::max<juce::int64> (1, (juce::int64) std::ceil (rehearsalSeconds * rate));
    quietRun = std::min (quietRun, settleSamples);
    if (rate != preparedRate)
    {
        heardSinceStart = false;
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
    heardSinceStart = false;
}

bool TimelineRestart::startsAgain (bool playing, std::optional<juce::int64> position, int numSamples) noexcept
{
    const bool starts = playing && ! wasPlaying;
    const bool jumps = playing && wasPlaying && position.has_value() && isJump (*position);

    wasPlaying = playing;
    lastPosition = playing ? position : std::nullopt;
    lastLength = std::max (1, numSamples);

    // A chain that has run nothing since it started is already where a new one is.
    return (starts || jumps) && processedSinceStart > 0 && isStill();
}

bool TimelineRestart::rehearsesStart (bool stopped, int numSamples) noexcept
{
    // Counted from the block after the chain last started, so a restart is never rehearsed twice in one block.
    if (! stopped || processedSinceStart == 0 || ! isStill())
    {
        sinceRehearsal = 0;
        return false;
    }
    sinceRehearsal += std::max (0, numSamples);
    if (sinceRehearsal < rehearsalSamples)
        return false;
    sinceRehearsal = 0;
    return true;
}

bool TimelineRestart::isJump (juce::int64 position) const noexcept
{
    if (! lastPosition.has_value())
        return false;
    return position < *lastPosition || position > *lastPosition + (juce::int64) maxPlayRate * lastLength;
}

void TimelineRestart::noteStretch (bool inputQuiet, bool outputQuiet, int numSamples) noexcept
{
    const auto n = (juce::int64) std::max (0, numSamples);
    processedSinceStart += n;
    heardSinceStart = heardSinceStart || ! inputQuiet;
    quietRun = inputQuiet && outputQuiet ? std::min (settleSamples, quietRun + n) : 0;
}

bool TimelineRestart::isStill() const noexcept
{
    return ! heardSinceStart || quietRun >= settleSamples;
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
} // namespace tessaro::dsp
