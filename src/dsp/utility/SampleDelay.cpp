#include "dsp/utility/SampleDelay.h"

#include <algorithm>
#include <cstring>

namespace QEL
{
namespace
{
    // Copies count samples from a ring starting at `from` (wrapping at length) to dest.
    void copyOutOfRing (float* dest, const float* ring, int length, int from, int count) noexcept
    {
        const int first = std::min (count, length - from);
        std::memcpy (dest, ring + from, sizeof (float) * (size_t) first);
        if (count > first) // only a copy that wraps has a second part
            std::memcpy (dest + first, ring, sizeof (float) * (size_t) (count - first));
    }

    // Copies count samples from source into a ring starting at `to` (wrapping at length).
    void copyIntoRing (float* ring, int length, int to, const float* source, int count) noexcept
    {
        const int first = std::min (count, length - to);
        std::memcpy (ring + to, source, sizeof (float) * (size_t) first);
        if (count > first)
            std::memcpy (ring, source + first, sizeof (float) * (size_t) (count - first));
    }
} // namespace

SampleDelay::SampleDelay (int maxDelaySamples) noexcept : maxDelay (std::max (0, maxDelaySamples)) {}

void SampleDelay::prepare (int numChannels, int maxDelaySamples, int blockSize)
{
    maxDelay = std::max (0, maxDelaySamples);
    delay = std::min (delay, maxDelay);
    // Room for the longest delay plus a whole block, so a block is written before it is read.
    ringLength = maxDelay + std::max (1, blockSize);
    storage.assign ((size_t) std::max (0, numChannels) * (size_t) ringLength, 0.0f);
    writePositions.assign ((size_t) std::max (0, numChannels), 0);
    writtenSinceReset.assign ((size_t) std::max (0, numChannels), ringLength);
}

void SampleDelay::reset() noexcept
{
    // The writes start again at place 0; places not written since read as silence instead of being cleared.
    std::fill (writePositions.begin(), writePositions.end(), 0);
    std::fill (writtenSinceReset.begin(), writtenSinceReset.end(), 0);
}

void SampleDelay::noteWritten (int channel, int numSamples) noexcept
{
    int& written = writtenSinceReset[(size_t) channel];
    written = std::min (ringLength, written + numSamples);
}

void SampleDelay::setDelay (int samples) noexcept
{
    delay = std::clamp (samples, 0, maxDelay);
}

void SampleDelay::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const int used = std::min (numChannels, getNumChannels());
    for (int channel = 0; channel < used; ++channel)
        processChannel (channel, channels[channel], numSamples);
}

void SampleDelay::processChannel (int channel, float* samples, int numSamples) noexcept
{
    processChannel (channel, samples, samples, numSamples);
}

void SampleDelay::process (const float* const* in, float* const* out, int numChannels, int numSamples) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
        processChannel (channel, in[channel], out[channel], numSamples);
}

// A block longer than the ring leaves for it goes through in pieces.
void SampleDelay::processChannel (int channel, const float* in, float* out, int numSamples) noexcept
{
    if (channel < 0 || channel >= getNumChannels() || ringLength == 0)
    {
        if (in != out && numSamples > 0)
            std::memcpy (out, in, sizeof (float) * (size_t) numSamples);
        return;
    }

    const int piece = ringLength - delay;
    for (int start = 0; start < numSamples; start += piece)
        processPiece (channel, in + start, out + start, std::min (piece, numSamples - start));
}

bool SampleDelay::readHistory (int channel, float* dest, int numSamples, int skipNewest) const noexcept
{
    if (channel < 0 || channel >= getNumChannels() || numSamples < 0 || skipNewest < 0 ||
        numSamples + skipNewest > ringLength)
        return false;

    const float* ring = storage.data() + (size_t) channel * (size_t) ringLength;
    const int write = writePositions[(size_t) channel];
    const int from = ((write - skipNewest - numSamples) % ringLength + ringLength) % ringLength;
    copyOutOfRing (dest, ring, ringLength, from, numSamples);

    const int written = writtenSinceReset[(size_t) channel];
    if (written < ringLength)
        for (int k = 0; k < numSamples; ++k)
            if ((from + k) % ringLength >= written)
                dest[k] = 0.0f;
    return true;
}

void SampleDelay::push (int channel, const float* samples, int numSamples) noexcept
{
    if (channel < 0 || channel >= getNumChannels() || ringLength == 0)
        return;

    float* ring = storage.data() + (size_t) channel * (size_t) ringLength;
    int& write = writePositions[(size_t) channel];

    // Only the newest ringLength samples can stay in the ring.
    const int kept = std::min (numSamples, ringLength);
    copyIntoRing (ring, ringLength, write, samples + (numSamples - kept), kept);
    write = (write + kept) % ringLength;
    noteWritten (channel, kept);
}

// A piece is at most ringLength - delay long and the write position and delay lie within the ring, so each
// wrapped position is one subtraction away from its sum. With no delay the piece read back is the piece just
// written: the input, which an in-place block already holds.
void SampleDelay::processPiece (int channel, const float* in, float* out, int numSamples) noexcept
{
    float* ring = storage.data() + (size_t) channel * (size_t) ringLength;
    int& write = writePositions[(size_t) channel];

    copyIntoRing (ring, ringLength, write, in, numSamples);
    noteWritten (channel, numSamples);
    if (delay == 0)
    {
        if (in != out)
            std::memcpy (out, in, sizeof (float) * (size_t) numSamples);
    }
    else
    {
        const int read = write >= delay ? write - delay : write - delay + ringLength;
        copyOutOfRing (out, ring, ringLength, read, numSamples);

        // Since reset the writes have filled places 0 up to the write position: a read that starts above it reads
        // places not written since, up to the end of the ring.
        if (writtenSinceReset[(size_t) channel] < ringLength && read > write)
            std::fill (out, out + std::min (numSamples, ringLength - read), 0.0f);
    }
    write += numSamples;
    if (write >= ringLength)
        write -= ringLength;
}
} // namespace QEL
