// When the chain starts again: playback that starts or jumps while the chain is still, never twice for one start,
// never while something may still be heard.
//
// Fixture: blocks of 100 samples at 1 kHz, so the settle time is 12000 samples (120 blocks).
#include "chain/TimelineRestart.h"

#include <gtest/gtest.h>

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
        restart.noteStretch (! sound, ! sound, block);
    }
}

TEST (TimelineRestart, StartsAgainWhenPlaybackStartsAfterOnlySilence)
{
    auto restart = prepared();
    idle (restart, 7);
    EXPECT_TRUE (restart.startsAgain (true, 0, block));
    restart.chainStarted();
    restart.noteStretch (true, true, block);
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
    restart.noteStretch (true, false, block); // the tail still sounds while playing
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
    restart.noteStretch (true, true, block);
    EXPECT_FALSE (restart.startsAgain (true, 5100, block));
    restart.noteStretch (true, true, block);
    EXPECT_TRUE (restart.startsAgain (true, 0, block)) << "a loop back to the start";
    restart.chainStarted();
    restart.noteStretch (false, false, block);
    EXPECT_FALSE (restart.startsAgain (true, 50, block)) << "a jump while it sounds";
}

TEST (TimelineRestart, APlayHeadWithoutAPositionStartsOnlyWithPlayback)
{
    auto restart = prepared();
    idle (restart, 1);
    EXPECT_TRUE (restart.startsAgain (true, std::nullopt, block));
    restart.chainStarted();
    restart.noteStretch (true, true, block);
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
