#include "dsp/multiplier/VoiceDelayLine.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace QEL
{
VoiceDelayLine::VoiceDelayLine (int maximumDelayInSamples) noexcept
    : totalSize (std::max (4, maximumDelayInSamples + 1))
{
}

void VoiceDelayLine::prepare (int maximumDelayInSamples, int maximumBlockSize)
{
    totalSize = std::max (4, maximumDelayInSamples + 1);
    room = std::max (1, maximumBlockSize);
    // A block written in full must not overwrite the oldest sample its first read still needs.
    ringSize = totalSize + room;
    buffer.assign ((size_t) ringSize, 0.0f);
    writeIndex = 0;
    freshSamples = totalSize;
}

// A restart on the audio thread must not cost the line's length: the old samples stay but are never read.
void VoiceDelayLine::reset() noexcept
{
    writeIndex = 0;
    freshSamples = 0;
}

void VoiceDelayLine::setDelay (float newDelayInSamples) noexcept
{
    delay = std::clamp (newDelayInSamples, 0.0f, (float) getMaximumDelayInSamples());
    delayInt = (int) std::floor (delay);
    delayFrac = delay - (float) delayInt;
}

void VoiceDelayLine::process (const float* in, float* out, int numSamples) noexcept
{
    assert (ringSize > 0);

    for (int start = 0; start < numSamples; start += room)
    {
        const int length = std::min (room, numSamples - start);
        const int first = writeIndex, fresh = freshSamples;
        write (in + start, length);
        readSteady (out + start, first, length, fresh);
    }
}

void VoiceDelayLine::process (const float* in, float* out, const float* delays, int numSamples) noexcept
{
    assert (ringSize > 0);

    for (int start = 0; start < numSamples; start += room)
    {
        const int length = std::min (room, numSamples - start);
        const int first = writeIndex, fresh = freshSamples;
        write (in + start, length);
        readMoving (out + start, delays + start, first, length, fresh);
    }
}

void VoiceDelayLine::write (const float* in, int numSamples) noexcept
{
    const int head = std::min (numSamples, ringSize - writeIndex);
    std::copy (in, in + head, buffer.data() + writeIndex);
    std::copy (in + head, in + numSamples, buffer.data());
    writeIndex = wrap (writeIndex + numSamples);
    freshSamples = std::min (totalSize, freshSamples + numSamples);
}

int VoiceDelayLine::wrap (int index) const noexcept
{
    if (index < 0)
        return index + ringSize;
    return index >= ringSize ? index - ringSize : index;
}

// The far neighbour is one sample older, except at the longest delay, where it is the newest sample (it
// wraps onto the slot just written).
int VoiceDelayLine::farOffset (int whole) const noexcept
{
    return whole + 1 >= totalSize ? 0 : whole + 1;
}

// The sample written at ring index start + t is read back whole samples later, mixed with its far neighbour.
// `fresh` samples were written since the line was cleared before this block.
void VoiceDelayLine::readSteady (float* out, int start, int numSamples, int fresh) const noexcept
{
    if (fresh < totalSize)
    {
        // Only the block's first samples can reach back past the clear.
        const int filling = std::clamp (std::max (delayInt, farOffset (delayInt)) - fresh, 0, numSamples);
        readSteadyWhileFilling (out, start, filling, fresh);
        out += filling;
        start += filling;
        numSamples -= filling;
    }

    const float* ring = buffer.data();
    const int far = farOffset (delayInt);
    const float frac = delayFrac;

    for (int t = 0; t < numSamples;)
    {
        const int near = wrap (start + t - delayInt);
        const int older = wrap (start + t - far);
        const int run = std::min ({ numSamples - t, ringSize - near, ringSize - older });
        const float* __restrict a = ring + near;
        const float* __restrict b = ring + older;
        float* __restrict y = out + t;

        for (int i = 0; i < run; ++i)
            y[i] = a[i] + frac * (b[i] - a[i]);

        t += run;
    }
}

// A sample older than the clear reads as the 0 a cleared ring would hold there.
void VoiceDelayLine::readSteadyWhileFilling (float* out, int start, int numSamples, int fresh) const noexcept
{
    const float* ring = buffer.data();
    const int far = farOffset (delayInt);

    for (int t = 0; t < numSamples; ++t)
    {
        const int newest = wrap (start + t);
        const float a = delayInt > fresh + t ? 0.0f : ring[wrap (newest - delayInt)];
        const float b = far > fresh + t ? 0.0f : ring[wrap (newest - far)];
        out[t] = a + delayFrac * (b - a);
    }
}

void VoiceDelayLine::readMoving (float* out, const float* delays, int start, int numSamples, int fresh) const noexcept
{
    const float* ring = buffer.data();
    const auto longest = (float) getMaximumDelayInSamples();
    const bool filling = fresh < totalSize;

    for (int t = 0; t < numSamples; ++t)
    {
        const float d = std::clamp (delays[t], 0.0f, longest);
        const int whole = (int) std::floor (d);
        const float frac = d - (float) whole;
        const int newest = wrap (start + t);
        const int far = farOffset (whole);
        float a = ring[wrap (newest - whole)];
        float b = ring[wrap (newest - far)];
        if (filling)
        {
            a = whole > fresh + t ? 0.0f : a;
            b = far > fresh + t ? 0.0f : b;
        }
        out[t] = a + frac * (b - a);
    }
}
} // namespace QEL
