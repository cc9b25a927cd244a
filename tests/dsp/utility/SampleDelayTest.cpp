#include "dsp/utility/SampleDelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
/** Noise that differs on the two channels, so a channel mix-up shows. */
std::vector<std::vector<float>> noise (int length)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::vector<std::vector<float>> channels (2, std::vector<float> ((size_t) length));
    for (auto& channel : channels)
        for (auto& x : channel)
            x = sample (random);
    return channels;
}

/** Runs the whole signal through in blocks of blockSize, with the delay changed to `later` halfway, in
    place or from the signal into separate output arrays. */
std::vector<std::vector<float>> runInBlocks (QEL::SampleDelay& line, std::vector<std::vector<float>> signal,
                                             int blockSize, int later, bool inPlace = true)
{
    const int length = (int) signal[0].size();
    auto output = inPlace ? std::vector<std::vector<float>> {}
                          : std::vector<std::vector<float>> (2, std::vector<float> ((size_t) length, 7.0f));
    for (int start = 0; start < length; start += blockSize)
    {
        if (start >= length / 2)
            line.setDelay (later);
        const int n = std::min (blockSize, length - start);
        float* channels[] = { signal[0].data() + start, signal[1].data() + start };
        if (inPlace)
        {
            line.process (channels, 2, n);
            continue;
        }
        float* outputs[] = { output[0].data() + start, output[1].data() + start };
        line.process (channels, outputs, 2, n);
    }
    return inPlace ? signal : output;
}
} // namespace

// Each output sample is the input `delay` samples before it (silence before the start), whatever the block
// size against the ring, and a delay changed while running reads the history it keeps.
TEST (SampleDelay, OutputIsTheInputDelayedByWholeSamplesForAnyBlockSize)
{
    const struct
    {
        int maxDelay, preparedBlock, blockSize, delay, later;
    } cases[] = {
        { 2048, 512, 512, 2048, 2048 }, // the multiplier's latency
        { 2048, 64, 64, 240, 240 },     // the limiter's look-ahead
        { 100, 64, 64, 0, 100 },        // from none to the longest
        { 100, 16, 700, 100, 3 },       // blocks far larger than prepared
        { 50, 16, 300, 0, 50 },         // none in pieces, then the history read back
        { 0, 1, 37, 0, 0 },             // no delay at all
    };

    const int length = 6000;
    const auto input = noise (length);

    for (const auto& c : cases)
        for (const bool inPlace : { true, false })
        {
            QEL::SampleDelay line (c.maxDelay);
            line.prepare (2, c.maxDelay, c.preparedBlock);
            line.setDelay (c.delay);
            const auto output = runInBlocks (line, input, c.blockSize, c.later, inPlace);

            int mismatches = 0;
            for (int n = 0; n < length; ++n)
            {
                const int blockStart = n / c.blockSize * c.blockSize;
                const int delay = blockStart >= length / 2 ? c.later : c.delay;
                for (int ch = 0; ch < 2; ++ch)
                    if (output[(size_t) ch][(size_t) n] !=
                        (n >= delay ? input[(size_t) ch][(size_t) (n - delay)] : 0.0f))
                        ++mismatches;
            }
            EXPECT_EQ (mismatches, 0) << "max " << c.maxDelay << ", block " << c.blockSize << ", delay " << c.delay
                                      << (inPlace ? ", in place" : ", into separate arrays");
        }
}

TEST (SampleDelay, DelayIsClampedAndResetSilencesTheHistory)
{
    QEL::SampleDelay line (50);
    EXPECT_EQ (line.getMaximumDelayInSamples(), 50);
    line.prepare (2, 50, 8);
    line.setDelay (80);
    EXPECT_EQ (line.getDelay(), 50);
    line.setDelay (-3);
    EXPECT_EQ (line.getDelay(), 0);

    line.setDelay (4);
    std::vector<float> left (8, 1.0f), right (8, 1.0f);
    float* channels[] = { left.data(), right.data() };
    line.process (channels, 2, 8);
    line.reset();
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
    line.process (channels, 2, 8);
    EXPECT_EQ (std::count (left.begin(), left.end(), 0.0f), 8);
    EXPECT_EQ (std::count (right.begin(), right.end(), 0.0f), 8);
}

// After the ring has been filled over and over, a reset silences all of it: the output and the history read silence
// wherever the input since the reset does not reach, for blocks that wrap and for blocks that do not.
TEST (SampleDelay, ResetSilencesAFullRingForAnyBlockSize)
{
    for (const int blockSize : { 1, 7, 16 })
    {
        SCOPED_TRACE (blockSize);
        QEL::SampleDelay line (50);
        line.prepare (1, 50, 16);
        line.setDelay (37);
        std::vector<float> loud ((size_t) blockSize, 1.0f);
        for (int b = 0; b < 300 / blockSize; ++b)
            line.processChannel (0, loud.data(), blockSize);

        line.reset();
        std::vector<float> history (30, 1.0f);
        ASSERT_TRUE (line.readHistory (0, history.data(), 30, 0));
        EXPECT_EQ (std::count (history.begin(), history.end(), 0.0f), 30);

        std::vector<float> out;
        for (int start = 0; start < 120; start += blockSize)
        {
            std::vector<float> block ((size_t) blockSize);
            for (int i = 0; i < blockSize; ++i)
                block[(size_t) i] = (float) (start + i + 1);
            line.processChannel (0, block.data(), blockSize);
            out.insert (out.end(), block.begin(), block.end());
        }
        for (size_t n = 0; n < out.size(); ++n)
            EXPECT_EQ (out[n], n < 37 ? 0.0f : (float) (n - 37 + 1)) << n;
    }
}

// A channel left out of some blocks keeps its own position: its next block follows on from its last.
TEST (SampleDelay, ChannelsKeepTheirOwnPositions)
{
    QEL::SampleDelay line (3);
    line.prepare (2, 3, 4);
    line.setDelay (3);

    std::vector<float> first { 1, 2, 3, 4 }, second { 5, 6, 7, 8 }, other { 9, 9, 9, 9 };
    line.processChannel (0, first.data(), 4);
    line.processChannel (1, other.data(), 4);
    line.processChannel (1, other.data(), 4);
    line.processChannel (0, second.data(), 4);

    EXPECT_EQ (first, (std::vector<float> { 0, 0, 0, 1 }));
    EXPECT_EQ (second, (std::vector<float> { 2, 3, 4, 5 }));
}

// After loud material and a reset, the line holds only what went in since: every read of its history, of any
// length and skipping any number of the newest samples, gives that input where it reaches and exactly 0 before
// it, the oldest place of the ring included (a whole-ring read, as the Gain module's catch-up after a rest makes
// with blocks of the prepared size). Fed through blocks of every size against the prepared one, or pushed.
TEST (SampleDelay, AfterAResetEveryHistoryReadHoldsOnlyInputSinceIt)
{
    constexpr int maxDelay = 50, preparedBlock = 16, ringLength = maxDelay + preparedBlock;
    const auto loud = noise (20 * ringLength);

    for (const int blockSize : { 1, 7, 16, 23 })
        for (const bool pushed : { false, true })
            for (const int sinceReset : { 0, 1, 7, 16, 37, ringLength - 1, ringLength, ringLength + 1, 150 })
            {
                QEL::SampleDelay line (maxDelay);
                line.prepare (1, maxDelay, preparedBlock);
                line.setDelay (37);
                auto before = loud[0];
                for (int start = 0; start < (int) before.size(); start += blockSize)
                    line.processChannel (0, before.data() + start, std::min (blockSize, (int) before.size() - start));
                line.reset();

                // Input since the reset, none of it 0: a read of a stale place cannot pass for it.
                std::vector<float> since ((size_t) sinceReset);
                for (int i = 0; i < sinceReset; ++i)
                    since[(size_t) i] = (float) (i + 1);
                auto block = since;
                for (int start = 0; start < sinceReset; start += blockSize)
                {
                    const int n = std::min (blockSize, sinceReset - start);
                    if (pushed)
                        line.push (0, block.data() + start, n);
                    else
                        line.processChannel (0, block.data() + start, n);
                }

                int wrongReads = 0, firstWrongLength = -1, firstWrongSkip = -1;
                std::vector<float> history ((size_t) ringLength);
                for (int length = 0; length <= ringLength; ++length)
                    for (int skip = 0; length + skip <= ringLength; ++skip)
                    {
                        std::fill (history.begin(), history.end(), -1.0f);
                        ASSERT_TRUE (line.readHistory (0, history.data(), length, skip));
                        for (int k = 0; k < length; ++k)
                        {
                            const int at = sinceReset - skip - length + k; // index into the input since the reset
                            if (history[(size_t) k] != (at >= 0 ? since[(size_t) at] : 0.0f) && wrongReads++ == 0)
                            {
                                firstWrongLength = length;
                                firstWrongSkip = skip;
                            }
                        }
                    }
                EXPECT_EQ (wrongReads, 0)
                    << "blocks of " << blockSize << (pushed ? " pushed" : " processed") << ", " << sinceReset
                    << " samples since the reset; first wrong read: " << firstWrongLength << " samples skipping "
                    << firstWrongSkip;
            }
}
