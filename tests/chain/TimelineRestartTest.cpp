// When the chain starts again: playback that starts or jumps while the chain is still, never twice for one start,
// never while something may still be heard.
//
// Fixture: blocks of 100 samples at 1 kHz, so the settle time is 12000 samples (120 blocks).
#include "chain/TimelineRestart.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using tessaro::dsp::TimelineRestart;

constexpr int block = 100;

TimelineRestart prepared()
{
    TimelineRestart restart;
    restart.prepare (1000.0);
    return restart;
}

/** Runs blocks with the transport stopped: quiet in and out, or with sound in. */
void idle (TimelineRestart& restart, int blocks, bool sound = false)
{
    for (int k = 0; k < blocks; ++k)
    {
        EXPECT_FALSE (restart.startsAgain (false, 0, block));
        restart.noteStretch (! sound, ! sound, ! sound, block);
    }
}

TEST (TimelineRestart, StartsAgainWhenPlaybackStartsAfterOnlySilence)
{
    auto restart = prepared();
    idle (restart, 7);
    EXPECT_TRUE (restart.startsAgain (true, 0, block));
    restart.chainStarted();
    restart.noteStretch (true, true, true, block);
    EXPECT_FALSE (restart.startsAgain (true, block, block)) << "playback goes on";
}

TEST (TimelineRestart, ANewChainNeedsNoStart)
{
    auto restart = prepared();
    EXPECT_FALSE (restart.startsAgain (true, 0, block));
}

TEST (TimelineRestart, SoundHeardWaitsForTheSettleTime)
{
    auto restart = prepared();
    idle (restart, 1, true);
    idle (restart, 119);
    EXPECT_FALSE (restart.startsAgain (true, 0, block)) << "one block short of the settle time";
    restart.noteStretch (true, true, false, block); // the tail still sounds while playing
    EXPECT_FALSE (restart.startsAgain (false, 0, block));
    idle (restart, 120);
    EXPECT_TRUE (restart.startsAgain (true, 0, block));
}

TEST (TimelineRestart, AJumpWhileStillStartsAgainAndSteadyPlaybackDoesNot)
{
    auto restart = prepared();
    idle (restart, 1);
    EXPECT_TRUE (restart.startsAgain (true, 5000, block));
    restart.chainStarted();
    restart.noteStretch (true, true, true, block);
    EXPECT_FALSE (restart.startsAgain (true, 5100, block));
    restart.noteStretch (true, true, true, block);
    EXPECT_TRUE (restart.startsAgain (true, 0, block)) << "a loop back to the start";
    restart.chainStarted();
    restart.noteStretch (false, false, false, block);
    EXPECT_FALSE (restart.startsAgain (true, 50, block)) << "a jump while it sounds";
}

// Transports that do not move by exactly one block per block: a pre-roll whose position the wrapper holds at 0, a
// varispeed, positions a sample off either way, blocks that change size. Playback goes on: one start, no more.
TEST (TimelineRestart, ATransportThatDoesNotMoveByOneBlockIsNoJump)
{
    const struct
    {
        const char* name;
        std::vector<juce::int64> positions; // of the playing blocks, 100 samples each but where said
        std::vector<int> sizes;
    } cases[] = {
        { "frozen", { 0, 0, 0, 0, 0, 0 }, { block } },
        { "playrate 1.5", { 0, 150, 300, 450, 600, 750 }, { block } },
        { "playrate 4", { 0, 400, 800, 1200, 1600 }, { block } },
        { "a sample late", { 0, 101, 202, 303, 404 }, { block } },
        { "a sample early", { 0, 99, 198, 297, 396 }, { block } },
        { "pre-roll held at 0, then on", { 0, 0, 0, 40, 140, 240 }, { block } },
        { "blocks of other sizes", { 0, 512, 513, 1025, 1026 }, { 512, 1, 512, 1, 512 } },
    };
    for (const auto& c : cases)
    {
        auto restart = prepared();
        idle (restart, 3);
        int restarts = 0;
        for (size_t k = 0; k < c.positions.size(); ++k)
        {
            const int size = c.sizes[k % c.sizes.size()];
            if (restart.startsAgain (true, c.positions[k], size))
            {
                ++restarts;
                restart.chainStarted();
            }
            restart.noteStretch (true, true, true, size);
        }
        EXPECT_EQ (restarts, 1) << c.name;
    }
}

TEST (TimelineRestart, AMoveBackOrFarAheadIsAJump)
{
    for (const juce::int64 to : { juce::int64 (99), juce::int64 (501), juce::int64 (48000) })
    {
        auto restart = prepared();
        idle (restart, 1);
        EXPECT_TRUE (restart.startsAgain (true, 100, block));
        restart.chainStarted();
        restart.noteStretch (true, true, true, block);
        EXPECT_TRUE (restart.startsAgain (true, to, block)) << "from 100 to " << to;
    }
}

// Prepare and reset keep what the chain holds: they are no fresh start, and what was heard still counts.
TEST (TimelineRestart, PrepareAndResetAreNoFreshStart)
{
    for (const bool viaReset : { false, true })
    {
        auto restart = prepared();
        idle (restart, 2);
        viaReset ? restart.chainReset() : restart.prepare (1000.0);
        EXPECT_TRUE (restart.startsAgain (true, 0, block)) << "the first block after it, reset " << viaReset;

        auto heard = prepared();
        idle (heard, 2, true);
        idle (heard, 5);
        viaReset ? heard.chainReset() : heard.prepare (1000.0);
        idle (heard, 5);
        EXPECT_FALSE (heard.startsAgain (true, 0, block)) << "a tail may still sound, reset " << viaReset;
    }

    auto unused = prepared();
    unused.prepare (1000.0);
    unused.chainReset();
    EXPECT_FALSE (unused.startsAgain (true, 0, block)) << "nothing ran: it is where a new chain is";
}

TEST (TimelineRestart, PlaybackGoingOnThroughAResetIsAStart)
{
    auto restart = prepared();
    idle (restart, 1);
    EXPECT_TRUE (restart.startsAgain (true, 0, block));
    restart.chainStarted();
    restart.noteStretch (true, true, true, block);
    restart.chainReset();
    EXPECT_TRUE (restart.startsAgain (true, block, block));
}

// A new rate prepares every store anew: what was heard before is gone, and the next playback starts afresh.
TEST (TimelineRestart, ANewRateForgetsWhatWasHeard)
{
    auto restart = prepared();
    idle (restart, 2, true);
    restart.prepare (2000.0);
    EXPECT_TRUE (restart.startsAgain (true, 0, block));
}

TEST (TimelineRestart, APlayHeadWithoutAPositionStartsOnlyWithPlayback)
{
    auto restart = prepared();
    idle (restart, 1);
    EXPECT_TRUE (restart.startsAgain (true, std::nullopt, block));
    restart.chainStarted();
    restart.noteStretch (true, true, true, block);
    EXPECT_FALSE (restart.startsAgain (true, std::nullopt, block));
}

TEST (TimelineRestart, QuietMeansBelowMinus120dB)
{
    float loud[] = { 0.0f, -1.0e-6f, 0.0f }, quiet[] = { 9.9e-7f, -9.9e-7f, 0.0f }, nan[] = { 0.0f, NAN, 0.0f };
    const float* channels[] = { quiet, loud };
    EXPECT_TRUE (TimelineRestart::isQuiet (channels, 1, 3));
    EXPECT_FALSE (TimelineRestart::isQuiet (channels, 2, 3));
    const float* broken[] = { nan };
    EXPECT_FALSE (TimelineRestart::isQuiet (broken, 1, 3));
}
} // namespace

// Only exact silence leaves the chain as a new one: a quiet input that is not silence, or one the chain raises above
// the quiet level, waits for the settle time of quiet in and out like any sound.
TEST (TimelineRestart, StillOnlyAfterExactSilenceOrTheSettleTime)
{
    struct Case
    {
        const char* name;
        bool silent, outputQuiet, still, heard;
    };
    for (const auto& c :
         { Case { "exact silence", true, true, true, false }, Case { "quiet, not silent", false, true, false, true },
           Case { "quiet, raised by the chain", false, false, false, true } })
    {
        SCOPED_TRACE (c.name);
        auto restart = prepared();
        for (int k = 0; k < 119; ++k)
            restart.noteStretch (c.silent, true, c.outputQuiet, block);
        EXPECT_EQ (restart.isStill(), c.still);
        EXPECT_EQ (restart.heardSinceStart(), c.heard);
        restart.noteStretch (c.silent, true, c.outputQuiet, block);
        EXPECT_EQ (restart.isStill(), c.outputQuiet) << "after the settle time";
    }
}

TEST (TimelineRestart, SilentMeansEverySamplePositiveZero)
{
    float zeros[] = { 0.0f, 0.0f }, negativeZero[] = { 0.0f, -0.0f }, tiny[] = { 1.0e-30f, 0.0f };
    const float* silent[] = { zeros, zeros };
    EXPECT_TRUE (TimelineRestart::isSilent (silent, 2, 2));
    for (const float* x : { negativeZero, tiny })
    {
        const float* channels[] = { zeros, x };
        EXPECT_FALSE (TimelineRestart::isSilent (channels, 2, 2));
    }
}
