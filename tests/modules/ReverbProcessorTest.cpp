#include "ManualClock.h"
#include "ReverbTestEngine.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

using reverb_test::MarkerEngine;
using reverb_test::MarkerHolder;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 64;
/** The crossfade's length at 48 kHz: 20 ms. */
constexpr int fadeSamples = 960;

void prepare (MarkerHolder& holder, double sampleRate = rate, int maxBlock = blockSize)
{
    holder.prepare ({ sampleRate, (juce::uint32) maxBlock, 2 });
}

/** Runs stereo blocks of n samples of a constant input level until `total` samples have passed; returns the left
    channel and checks that the right one is the same. */
std::vector<float> run (MarkerHolder& holder, int total, int n = blockSize, float input = 1.0f)
{
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, n);
    for (int done = 0; done < total; done += n)
    {
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), input, n);
        MarkerEngine::audioThread = std::this_thread::get_id();
        holder.process (buffer.getArrayOfWritePointers(), buffer.getArrayOfWritePointers(), n, 2, 2);
        MarkerEngine::audioThread = std::thread::id();
        EXPECT_EQ (0, std::memcmp (buffer.getReadPointer (0), buffer.getReadPointer (1), sizeof (float) * (size_t) n));
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }
    return left;
}

/** Prepares the holder, has the type built and runs it through its fade-in: that engine is running alone. */
void startRunning (MarkerHolder& holder, int type)
{
    prepare (holder);
    holder.setReverbType (type);
    holder.buildChosenEngine();
    run (holder, fadeSamples);
}

/** Expects out[i] = from * (1 - i/N) + to * (i/N) over the fade's N samples, bit for bit, then `to`. */
void expectCrossfade (const std::vector<float>& out, float from, float to)
{
    for (int i = 0; i < (int) out.size(); ++i)
    {
        const float w = std::min (1.0f, (float) i / (float) fadeSamples);
        ASSERT_EQ (out[(size_t) i], from * (1.0f - w) + to * w) << "sample " << i;
    }
}

void expectConstant (const std::vector<float>& out, float value)
{
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], value) << "sample " << i;
}

/** Holds every build of a holder's engines until released, so a test can act while one is in progress. */
struct BuildGate
{
    std::atomic<bool> building { false }, release { false };

    void holdBuildsOf (MarkerHolder& holder)
    {
        holder.duringBuild = [this]
        {
            building = true;
            while (! release)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        };
    }
};

class ReverbHolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        liveBefore = MarkerEngine::live.load();
        freedOnAudioThreadBefore = MarkerEngine::freedOnAudioThread.load();
    }
    void TearDown() override
    {
        EXPECT_EQ (MarkerEngine::freedOnAudioThread.load(), freedOnAudioThreadBefore)
            << "engines are freed by the builder, never by a block";
    }
    int enginesAlive() const { return MarkerEngine::live.load() - liveBefore; }
    bool settlesAt (int alive)
    {
        return test_support::waitFor ([&] { return enginesAlive() == alive; });
    }

    int liveBefore = 0, freedOnAudioThreadBefore = 0;
};
} // namespace

//  input 1 1 1 1 1 1 1 | 1 1 1      The first engine chosen while blocks run fades in from the untouched input over
//  out   1 . . . . . . | m m m      20 ms whatever the host's block size, one sample at a time included.
TEST_F (ReverbHolder, FirstEngineFadesInFromTheInputOverTwentyMillisecondsAtAnyBlockSize)
{
    for (int n : { 1, 37, blockSize, 512, 2048 })
    {
        SCOPED_TRACE (n);
        MarkerHolder holder;
        prepare (holder, rate, n);
        expectConstant (run (holder, n, n), 1.0f);
        holder.setReverbType (1);
        holder.buildChosenEngine();
        ASSERT_TRUE (holder.hasPendingEngine());

        const auto fade = run (holder, fadeSamples + 100, n);
        ASSERT_NE (holder.running(), nullptr);
        expectCrossfade (fade, 1.0f, holder.running()->marker());
        EXPECT_FALSE (holder.isCrossfading());
        EXPECT_EQ (holder.getCurrentType(), 1);
    }
    EXPECT_TRUE (settlesAt (0));
}

TEST_F (ReverbHolder, ATypeChangeCrossfadesFromTheOldEngineWhichTheBuilderThenFrees)
{
    MarkerHolder holder;
    startRunning (holder, 1);
    const float oldMarker = holder.running()->marker();

    holder.setReverbType (3);
    holder.buildChosenEngine();
    const auto fade = run (holder, 2 * fadeSamples);
    expectCrossfade (fade, oldMarker, holder.running()->marker());
    EXPECT_EQ (holder.getCurrentType(), 3);
    EXPECT_TRUE (settlesAt (1));
}

// The setters may run on the audio thread under automation: they only store the choice, and the builder thread
// makes the engine on its own.
TEST_F (ReverbHolder, TheBuilderThreadDeliversAChoiceMadeOnTheAudioThread)
{
    MarkerHolder holder;
    prepare (holder);
    run (holder, blockSize);
    holder.setReverbType (2);
    EXPECT_TRUE (
        test_support::waitUntil ([&] { return holder.hasPendingEngine(); }, "the builder to deliver the engine"));
    run (holder, fadeSamples);
    EXPECT_EQ (holder.getCurrentType(), 2);
}

TEST_F (ReverbHolder, OnlyTheLastOfSeveralChoicesIsTakenOver)
{
    MarkerHolder holder;
    prepare (holder);
    run (holder, blockSize);
    for (int type : { 2, 4, 1, 4 })
        holder.setReverbType (type);
    holder.buildChosenEngine();

    run (holder, fadeSamples);
    EXPECT_EQ (holder.getCurrentType(), 4);
    EXPECT_TRUE (settlesAt (1));
}

TEST_F (ReverbHolder, ChoosingTheRunningTypeAgainKeepsTheRunningEngine)
{
    MarkerHolder holder;
    startRunning (holder, 2);
    auto* running = holder.running();

    holder.setReverbType (3);
    holder.buildChosenEngine();
    holder.setReverbType (2); // the type 3 engine is parked but no longer wanted
    expectConstant (run (holder, blockSize * 4), running->marker());
    EXPECT_EQ (holder.running(), running);
    EXPECT_TRUE (settlesAt (1));
}

//  m m m | Off: fades to the input, the engine is let go | the type again: a new engine fades in from the input
TEST_F (ReverbHolder, OffFadesOutAndLetsTheEngineGoSoTheSameTypeLaterStartsFresh)
{
    MarkerHolder holder;
    startRunning (holder, 1);
    const int firstSerial = holder.running()->serial;

    holder.setReverbType (0);
    const auto fadingOut = run (holder, 2048);
    EXPECT_EQ (fadingOut.back(), 1.0f) << "off: the input passes unchanged";
    EXPECT_EQ (holder.running(), nullptr);
    EXPECT_TRUE (settlesAt (0)) << "no memory held while off";

    holder.setReverbType (1);
    holder.buildChosenEngine();
    const auto fadingIn = run (holder, 2048);
    EXPECT_NEAR (fadingIn.front(), 1.0f, 0.01f);
    EXPECT_GT (holder.running()->serial, firstSerial) << "no old tail comes back";
    EXPECT_EQ (fadingIn.back(), holder.running()->marker());
}

// Off lets the engine go whichever way the switch is taken: before a prepare, between the prepare and the first
// block (taken there at once), by the first block's own changes on the thread that runs it, while playing (at the
// end of the fade), or with the fade cut short by a reset. The input then passes unchanged and the builder frees the
// engine.
TEST_F (ReverbHolder, OffLetsTheEngineGoWhicheverWayItIsTaken)
{
    struct Case
    {
        const char* name;
        std::function<void (MarkerHolder&)> road;
    };
    const auto builtAtPrepare = [] (MarkerHolder& holder)
    {
        holder.setReverbType (1);
        prepare (holder);
        ASSERT_NE (holder.running(), nullptr);
    };
    const Case cases[] = {
        { "before a prepare",
          [&] (MarkerHolder& holder)
          {
              builtAtPrepare (holder);
              run (holder, blockSize);
              holder.setReverbType (0);
              prepare (holder);
          } },
        { "between the prepare and the first block",
          [&] (MarkerHolder& holder)
          {
              builtAtPrepare (holder);
              holder.setReverbType (0);
          } },
        { "in the first block, on its thread",
          [&] (MarkerHolder& holder)
          {
              builtAtPrepare (holder);
              std::thread (
                  [&]
                  {
                      holder.setReverbType (0);
                      run (holder, blockSize);
                  })
                  .join();
          } },
        { "while playing",
          [&] (MarkerHolder& holder)
          {
              builtAtPrepare (holder);
              run (holder, blockSize);
              holder.setReverbType (0);
          } },
        { "a fade cut short by a reset",
          [&] (MarkerHolder& holder)
          {
              builtAtPrepare (holder);
              run (holder, blockSize);
              holder.setReverbType (0);
              run (holder, blockSize);
              holder.reset();
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        {
            MarkerHolder holder;
            c.road (holder);
            const auto after = run (holder, 2048);
            EXPECT_EQ (after.back(), 1.0f) << "off: the input passes unchanged";
            EXPECT_EQ (holder.running(), nullptr);
            EXPECT_FALSE (holder.hasPendingEngine());
            EXPECT_FALSE (holder.isCrossfading());
            EXPECT_TRUE (settlesAt (0)) << "no engine held while off";
        }
        EXPECT_TRUE (settlesAt (0));
    }
}

// A host's reset starts the holder again as a prepared new one: a crossfade in flight ends at the new engine, a
// chosen engine waiting in the slot takes over at once, and the running engine is reset; nothing is freed there.
TEST_F (ReverbHolder, AResetEndsTheCrossfadeAndStartsTheChosenEngineWithoutAFade)
{
    MarkerHolder holder;
    startRunning (holder, 1);

    holder.setReverbType (3);
    holder.buildChosenEngine();
    run (holder, 4 * blockSize);
    ASSERT_TRUE (holder.isCrossfading());
    holder.reset();
    EXPECT_FALSE (holder.isCrossfading());
    EXPECT_EQ (holder.running()->resetCount, 1);
    expectConstant (run (holder, blockSize), holder.running()->marker());
    EXPECT_TRUE (settlesAt (1)) << "the outgoing engine is let go";

    holder.setReverbType (2);
    holder.buildChosenEngine();
    ASSERT_TRUE (holder.hasPendingEngine());
    holder.reset();
    EXPECT_EQ (holder.getCurrentType(), 2);
    EXPECT_FALSE (holder.isCrossfading());
    expectConstant (run (holder, blockSize), holder.running()->marker());
    EXPECT_TRUE (settlesAt (1));
}

TEST_F (ReverbHolder, DiscardingTheTailBringsAFreshEngineOfTheChosenType)
{
    MarkerHolder holder;
    startRunning (holder, 4);
    const int firstSerial = holder.running()->serial;

    holder.discardTail();
    EXPECT_EQ (holder.running(), nullptr);
    holder.buildChosenEngine();
    run (holder, fadeSamples);
    EXPECT_EQ (holder.getCurrentType(), 4);
    EXPECT_GT (holder.running()->serial, firstSerial);
}

TEST_F (ReverbHolder, EveryNewEngineGetsTheSharedSettingsTheRateAndTheTempo)
{
    MarkerHolder holder;
    prepare (holder, 96000.0, 256);
    holder.setTempo (93.0);
    holder.setReverbType (4);
    holder.buildChosenEngine();
    run (holder, 256);

    const auto& engine = *holder.running();
    EXPECT_TRUE (engine.altMix);
    EXPECT_FALSE (engine.monoLowEnd);
    EXPECT_EQ (engine.highPass, 20.0f);
    EXPECT_EQ (engine.lowPass, 20000.0f);
    EXPECT_EQ (engine.mix, 100.0f);
    EXPECT_EQ (engine.modPercent, 50.0f);
    EXPECT_EQ (engine.decay, 50.0f);
    EXPECT_EQ (engine.sampleRate, 96000.0);
    EXPECT_EQ (engine.samplesPerBlock, 256);
    EXPECT_EQ (engine.lastTempo, 93.0);
}

TEST_F (ReverbHolder, ReverbTimeReachesTheRunningEngineAtTheNextBlockAndEveryLaterEngine)
{
    MarkerHolder holder;
    prepare (holder);
    holder.setReverbTime (30.0f);
    holder.setReverbType (1);
    holder.buildChosenEngine();
    run (holder, blockSize);
    EXPECT_EQ (holder.running()->decay, 30.0f);

    holder.setReverbTime (70.0f);
    EXPECT_EQ (holder.running()->decay, 30.0f) << "the setter never touches the running engine";
    run (holder, blockSize);
    EXPECT_EQ (holder.running()->decay, 70.0f);

    holder.setReverbType (2);
    holder.buildChosenEngine();
    holder.setReverbTime (20.0f); // after the build: caught up with at the take-over
    run (holder, blockSize);
    EXPECT_EQ (holder.running()->decay, 20.0f);
}

// An engine that takes over without a block in between (a reset, a prepare) runs at the stored time, also when that
// time is the one the engine it replaces already had; and a prepare that keeps the running engine leaves it at the
// stored time, also when that is the time the engine was built with.
//  time 50 heard | time 90, type 2 built at 90 | time 50 | reset or prepare: the Dark Room runs at 50
//  time 30 heard | time 90 | prepare: it runs at 90
TEST_F (ReverbHolder, AnEngineTakingOverInAResetOrPrepareRunsAtTheStoredTime)
{
    for (const bool preparing : { false, true })
    {
        SCOPED_TRACE (preparing ? "prepare" : "reset");
        MarkerHolder holder;
        startRunning (holder, 1);
        ASSERT_EQ (holder.running()->decay, 50.0f);

        holder.setReverbTime (90.0f);
        holder.setReverbType (2);
        holder.buildChosenEngine();
        holder.setReverbTime (50.0f);
        if (preparing)
            prepare (holder);
        else
            holder.reset();
        ASSERT_EQ (holder.getCurrentType(), 2);
        run (holder, blockSize);
        EXPECT_EQ (holder.running()->decay, 50.0f);

        // The running engine keeps through a prepare at the same rate: the time it was built with (90), stored again
        // after another was heard, reaches it.
        holder.setReverbTime (30.0f);
        run (holder, blockSize);
        holder.setReverbTime (90.0f);
        prepare (holder);
        run (holder, blockSize);
        EXPECT_EQ (holder.running()->decay, 90.0f);
    }
}

// A host prepares with the settings already made: the first block hears the room, without a fade in.
TEST_F (ReverbHolder, PrepareBuildsTheChosenEngineAtOnceForTheNewRate)
{
    MarkerHolder holder;
    holder.setReverbType (1);
    prepare (holder, 44100.0, 128);
    ASSERT_NE (holder.running(), nullptr);
    auto* engine = holder.running();
    expectConstant (run (holder, 128, 128), engine->marker());
    EXPECT_EQ (engine->sampleRate, 44100.0);

    prepare (holder, 44100.0, 128);
    EXPECT_EQ (engine->prepareCount, 1) << "the same set-up keeps the engine and its tail";
    prepare (holder, 88200.0, 32);
    EXPECT_EQ (holder.running(), engine);
    EXPECT_EQ (engine->sampleRate, 88200.0);

    // An engine parked for the old rate is settled by prepare, never prepared by a block.
    holder.setReverbType (2);
    holder.buildChosenEngine();
    prepare (holder, 48000.0, 64);
    EXPECT_FALSE (holder.hasPendingEngine());
    EXPECT_EQ (holder.getCurrentType(), 2);
    EXPECT_EQ (holder.running()->sampleRate, 48000.0);
    EXPECT_TRUE (settlesAt (1));
}

TEST_F (ReverbHolder, TempoZeroKeepsTheStoredTempoButStillReachesTheEngine)
{
    MarkerHolder holder;
    holder.setReverbType (1);
    prepare (holder);
    holder.setTempo (100.0);
    holder.setTempo (0.0);
    EXPECT_EQ (holder.tempo.load(), 100.0);
    EXPECT_EQ (holder.running()->lastTempo, 0.0);
}

TEST_F (ReverbHolder, AFailedBuildLeavesTheRunningEngine)
{
    MarkerHolder holder;
    holder.setReverbType (1);
    prepare (holder);
    holder.failingType = 3;

    holder.setReverbType (3);
    holder.buildChosenEngine();
    EXPECT_FALSE (holder.hasPendingEngine());
    run (holder, fadeSamples);
    EXPECT_EQ (holder.getCurrentType(), 1);

    holder.setReverbType (4);
    holder.buildChosenEngine();
    run (holder, fadeSamples);
    EXPECT_EQ (holder.getCurrentType(), 4);
}

TEST_F (ReverbHolder, DestructionFreesTheRunningTheFadingAndTheParkedEngine)
{
    {
        MarkerHolder holder;
        holder.setReverbType (1);
        prepare (holder);
        run (holder, blockSize);
        holder.setReverbType (2);
        holder.buildChosenEngine();
        run (holder, blockSize); // crossfading from 1 to 2
        ASSERT_TRUE (holder.isCrossfading());
        holder.setReverbType (3);
        holder.buildChosenEngine();
        EXPECT_EQ (enginesAlive(), 3);
    }
    // The parked engine goes when the builder, if it is serving the holder just then, lets it go.
    EXPECT_TRUE (settlesAt (0));
}

// A reset that arrives while the chosen engine is still being built lets the engine of the old type go (a new holder
// never hears it); the chosen engine then fades in from the input as the first engine of a new holder does.
TEST_F (ReverbHolder, AResetBeforeTheChosenEngineIsBuiltLetsTheOldTypeGo)
{
    MarkerHolder holder;
    startRunning (holder, 1);
    ASSERT_EQ (holder.getCurrentType(), 1);

    BuildGate gate;
    gate.holdBuildsOf (holder);
    holder.setReverbType (3);
    ASSERT_TRUE (test_support::waitUntil ([&] { return gate.building.load(); }, "the builder to start building"));
    holder.reset();
    EXPECT_EQ (holder.getCurrentType(), 0);
    expectConstant (run (holder, 4 * blockSize), 1.0f);

    gate.release = true;
    ASSERT_TRUE (
        test_support::waitUntil ([&] { return holder.hasPendingEngine(); }, "the builder to deliver the engine"));
    const auto fadeIn = run (holder, fadeSamples + 4 * blockSize);
    ASSERT_NE (holder.running(), nullptr);
    EXPECT_EQ (holder.getCurrentType(), 3);
    expectCrossfade (fadeIn, 1.0f, holder.running()->marker());
    EXPECT_TRUE (settlesAt (1)) << "the builder frees the old engine";
}

// Before the first block after prepare, a choice made on the thread that prepared (a host setting its start values)
// is built there at once and heard from the first sample: no render depends on when another thread finishes.
//  prepare | type 2: built here | out  m2 m2 m2 ...  (no fade from the input, no Bright Room first)
TEST_F (ReverbHolder, AChoiceOnTheSetUpThreadBeforeTheFirstBlockRunsFromTheFirstSample)
{
    MarkerHolder holder;
    holder.setReverbType (1);
    prepare (holder);
    holder.setReverbType (2);
    ASSERT_TRUE (holder.hasPendingEngine()) << "built on the calling thread, not left to the builder";
    const auto heard = run (holder, 4 * blockSize);
    ASSERT_NE (holder.running(), nullptr);
    EXPECT_EQ (holder.getCurrentType(), 2);
    expectConstant (heard, holder.running()->marker());
    EXPECT_TRUE (settlesAt (1)) << "the Bright Room built by prepare is freed";
}

// A restored state or a preset load (inside a BuildOnThisThread scope) builds on its own thread even while blocks
// run; another thread without a scope leaves the build to the builder.
TEST_F (ReverbHolder, AChoiceInsideABuildScopeIsBuiltOnItsThread)
{
    MarkerHolder holder;
    prepare (holder);
    run (holder, blockSize);

    std::atomic<int> buildsOnSetter { 0 };
    std::thread::id setter;
    holder.duringBuild = [&]
    {
        if (std::this_thread::get_id() == setter)
            ++buildsOnSetter;
    };
    std::thread restore (
        [&]
        {
            setter = std::this_thread::get_id();
            const tessaro::dsp::ReverbProcessor::BuildOnThisThread scope;
            holder.setReverbType (3);
        });
    restore.join();
    EXPECT_EQ (buildsOnSetter.load(), 1);
    EXPECT_TRUE (holder.hasPendingEngine());
}

// Offline, a type change takes effect in the block it arrives in, whatever the builder thread is doing: the block
// crossfades from its first sample.
TEST_F (ReverbHolder, OfflineATypeChangeCrossfadesInTheBlockItArrivesIn)
{
    for (int n : { 1, 37, blockSize, 512 })
    {
        SCOPED_TRACE (n);
        MarkerHolder holder;
        holder.setReverbType (1);
        prepare (holder, rate, n);
        holder.setNonRealtime (true);
        run (holder, fadeSamples, n);
        const float oldMarker = holder.running()->marker();

        holder.setReverbType (4); // as host automation delivers it, just before the block
        const auto fade = run (holder, 2 * fadeSamples, n);
        ASSERT_EQ (holder.getCurrentType(), 4);
        expectCrossfade (fade, oldMarker, holder.running()->marker());
    }
    EXPECT_TRUE (settlesAt (0));
}

// A host that runs the blocks far ahead of the clock without saying it renders offline (an export) is not left with the
// old type for as long as a busy builder takes: once the chosen engine has been missing for ten seconds of such audio,
// the block builds it and crossfades from its first sample. Blocks that keep pace with the clock (a stream to a device,
// or one less than twice as fast) leave the build to the builder and play the old type on. The test sets the clock.
//  type 2 chosen, builder busy | out  m1 m1 ... m1 (10 s of audio, in the block that reaches them: m1 -> m2) m2 m2
TEST_F (ReverbHolder, BlocksFarAheadOfTheClockBuildAnEngineTheBuilderIsLateWith)
{
    constexpr int n = 2 * fadeSamples;
    const int overdueSamples = (int) (tessaro::dsp::ReverbProcessor::overdueSeconds * rate);
    ASSERT_EQ (overdueSamples % n, 0);
    reverb_test::StalledBuilder busy;
    ASSERT_TRUE (busy.stalled);

    struct Pace
    {
        double clockSecondsPerAudioSecond;
        bool builtByTheBlock;
    };
    for (const auto pace : { Pace { 0.0, true }, Pace { 0.4, true }, Pace { 0.6, false }, Pace { 1.0, false } })
    {
        SCOPED_TRACE (pace.clockSecondsPerAudioSecond);
        test_support::ManualClock clock;
        const auto play = [&] (MarkerHolder& holder, int total)
        {
            std::vector<float> heard;
            for (int done = 0; done < total; done += n)
            {
                const auto block = run (holder, n, n);
                heard.insert (heard.end(), block.begin(), block.end());
                clock.advance (pace.clockSecondsPerAudioSecond * n / rate);
            }
            return heard;
        };

        MarkerHolder holder;
        prepare (holder, rate, n);
        holder.setReverbType (1); // before the first block, on the thread that prepared: built here
        play (holder, 2 * n);
        ASSERT_EQ (holder.getCurrentType(), 1);
        const float oldMarker = holder.running()->marker();

        holder.setReverbType (2); // from the thread of the blocks: left to the builder, which is busy
        expectConstant (play (holder, overdueSamples - n), oldMarker);
        EXPECT_FALSE (holder.hasPendingEngine());

        const auto takeOver = play (holder, 2 * n);
        if (pace.builtByTheBlock)
        {
            ASSERT_EQ (holder.getCurrentType(), 2);
            expectCrossfade (takeOver, oldMarker, holder.running()->marker());
        }
        else
        {
            EXPECT_EQ (holder.getCurrentType(), 1);
            EXPECT_FALSE (holder.isCrossfading());
            expectConstant (takeOver, oldMarker);
        }
    }
}

// The same with the product's engines, as a fast export hears it: the host leaves an Outer Space (whose tail at time
// 50 still rings at about -70 dBFS after 30 s) for a Bright Room while the builder is busy, and feeds silence. The
// Bright Room takes over within the render, and the last half second of 30 s of silence is below -100 dBFS.
TEST (ReverbHolderEngines, ATypeLeftForAnotherFallsSilentInARenderFarAheadOfTheClock)
{
    constexpr double engineRate = 22050.0;
    constexpr int n = 512;
    reverb_test::StalledBuilder busy;
    ASSERT_TRUE (busy.stalled);
    const test_support::ManualClock clock; // stands still: the render is as far ahead of it as any export can be

    tessaro::dsp::ReverbProcessor holder;
    holder.prepare ({ engineRate, (juce::uint32) n, 2 });
    holder.setReverbTime (50.0f);
    holder.setReverbType (4); // before the first block, on the thread that prepared: built here

    juce::Random random (11);
    juce::AudioBuffer<float> buffer (2, n);
    const auto play = [&] (double seconds, float level)
    {
        float peak = 0.0f;
        for (int done = 0; done < (int) (seconds * engineRate); done += n)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (channel, i, level * (random.nextFloat() - 0.5f));
            holder.process (buffer.getArrayOfWritePointers(), buffer.getArrayOfWritePointers(), n, 2, 2);
            peak = std::max (peak, buffer.getMagnitude (0, n));
        }
        return peak;
    };

    EXPECT_GT (play (1.0, 0.6f), 0.01f) << "the Outer Space is heard";
    holder.setReverbType (1); // from the thread of the blocks: left to the builder, which is busy
    play (1.0, 0.6f);
    play (29.5, 0.0f);
    EXPECT_EQ (holder.getCurrentType(), 1);
    EXPECT_LE (play (0.5, 0.0f), 1.0e-5f) << "the tail of the type left behind";
}

// Deleting a holder never waits for a build in progress: the builder finishes it and frees the engine itself.
TEST_F (ReverbHolder, DestructionDoesNotWaitForABuildInProgress)
{
    BuildGate gate;
    {
        MarkerHolder holder;
        prepare (holder);
        run (holder, blockSize);
        gate.holdBuildsOf (holder);
        holder.setReverbType (2);
        ASSERT_TRUE (test_support::waitUntil ([&] { return gate.building.load(); }, "the builder to start building"));
    }
    EXPECT_FALSE (gate.release.load()) << "the holder is gone while its engine is still being built";
    const int builtBefore = MarkerEngine::built.load();
    gate.release = true;
    ASSERT_TRUE (
        test_support::waitUntil ([&] { return MarkerEngine::built.load() > builtBefore; }, "the build to go on"));
    EXPECT_TRUE (settlesAt (0)) << "the abandoned engine is freed by the builder";
}

// The audio thread takes the parked engine while the builder decides whether to build: the builder sees it taken,
// never an empty slot beside the old type, and builds no second one.
//   builder:  looks at the type taken (Bright Room) | held at the gate ........... | looks at the slot
//   audio:                                            a block takes the Cathedral |
TEST_F (ReverbHolder, TheBuilderNeverBuildsAgainTheEngineABlockIsTakingOver)
{
    MarkerHolder holder;
    startRunning (holder, 1);
    holder.setReverbType (3);
    holder.buildChosenEngine();
    ASSERT_TRUE (holder.hasPendingEngine());
    const int builtBefore = MarkerEngine::built.load();

    holder.decisionGate.arm();
    holder.setReverbType (3); // from the thread that runs the blocks: the builder looks again
    ASSERT_TRUE (holder.decisionGate.waitForArrival()) << "the builder to decide";
    run (holder, blockSize);
    EXPECT_FALSE (holder.hasPendingEngine()) << "the block took the Cathedral";
    holder.decisionGate.release();

    holder.buildChosenEngine(); // returns once the builder's decision has ended
    EXPECT_EQ (MarkerEngine::built.load(), builtBefore) << "a second Cathedral was built";
    EXPECT_FALSE (holder.hasPendingEngine());
    run (holder, 2 * fadeSamples);
    EXPECT_EQ (holder.getCurrentType(), 3);
    EXPECT_TRUE (settlesAt (1));
}

// A host deletes the holder while the builder decides whether to build, just after a block took the parked engine:
// the builder never reads that engine, which went with the holder (AddressSanitizer reports such a read).
TEST_F (ReverbHolder, AHolderDeletedWhileTheBuilderDecidesLeavesItNothingToRead)
{
    std::weak_ptr<reverb_test::MarkerControls> inUse;
    reverb_test::DecisionGate* gate = nullptr;
    bool arrived = false;
    {
        MarkerHolder holder;
        inUse = holder.controlsInUse();
        gate = &holder.decisionGate;
        startRunning (holder, 1);
        holder.setReverbType (3);
        holder.buildChosenEngine();

        gate->arm();
        holder.setReverbType (3);
        arrived = gate->waitForArrival();
        run (holder, blockSize); // takes the Cathedral, which the holder frees with itself
    }
    EXPECT_TRUE (arrived) << "the builder to decide";
    gate->release(); // the gate lives as long as the builder serves what is left of the holder
    EXPECT_TRUE (test_support::waitUntil ([&] { return inUse.expired(); }, "the builder to let the holder go"));
    EXPECT_TRUE (settlesAt (0));
}

// Off chosen while the builder builds the chosen engine: once built, the engine no longer wanted is freed, and
// nothing stays parked for a type nobody chose.
TEST_F (ReverbHolder, OffChosenDuringABuildLeavesNoEngineParked)
{
    MarkerHolder holder;
    prepare (holder);
    run (holder, blockSize);
    BuildGate gate;
    gate.holdBuildsOf (holder);
    const int builtBefore = MarkerEngine::built.load();
    holder.setReverbType (2);
    ASSERT_TRUE (test_support::waitUntil ([&] { return gate.building.load(); }, "the builder to start building"));
    holder.setReverbType (0);
    gate.release = true;

    EXPECT_TRUE (test_support::waitUntil (
        [&] { return MarkerEngine::built.load() > builtBefore && enginesAlive() == 0 && ! holder.hasPendingEngine(); },
        "the unwanted engine to be built and freed"))
        << (holder.hasPendingEngine() ? "an engine is parked" : "");
}

// A host that activates on its audio thread: after blocks ran there, it prepares again there and sets the type in
// the first block (automation, or a state it restores there). That thread never builds; the builder delivers the
// engine, as during playback.
TEST_F (ReverbHolder, TheThreadThatRunsTheBlocksNeverBuildsInRealTime)
{
    for (const bool restoring : { false, true })
    {
        SCOPED_TRACE (restoring ? "a state restored on the audio thread" : "automation in the first block");
        std::atomic<int> buildsHere { 0 };
        const auto audioThread = std::this_thread::get_id();
        MarkerHolder holder;
        holder.duringBuild = [&buildsHere, audioThread]
        {
            if (std::this_thread::get_id() == audioThread)
                ++buildsHere;
        };
        prepare (holder);
        run (holder, blockSize);
        prepare (holder);
        {
            std::optional<tessaro::dsp::ReverbProcessor::BuildOnThisThread> scope;
            if (restoring)
                scope.emplace();
            holder.setReverbType (2);
            holder.setReverbTime (30.0f);
        }
        EXPECT_EQ (buildsHere.load(), 0);
        ASSERT_TRUE (
            test_support::waitUntil ([&] { return holder.hasPendingEngine(); }, "the builder to deliver the engine"));
        run (holder, 2 * fadeSamples);
        EXPECT_EQ (holder.getCurrentType(), 2);
        EXPECT_EQ (buildsHere.load(), 0);
    }
}

// A thread the system schedules in real time is an audio thread even before it has run a block: a type chosen there
// right after prepare is left to the builder.
TEST_F (ReverbHolder, AThreadScheduledInRealTimeNeverBuilds)
{
#if defined(__linux__)
    std::atomic<int> buildsThere { 0 };
    bool scheduled = false;
    MarkerHolder holder;
    std::thread audio (
        [&]
        {
            sched_param parameters {};
            parameters.sched_priority = sched_get_priority_min (SCHED_FIFO);
            scheduled = pthread_setschedparam (pthread_self(), SCHED_FIFO, &parameters) == 0;
            if (! scheduled)
                return;
            holder.duringBuild = [&buildsThere, self = std::this_thread::get_id()]
            {
                if (std::this_thread::get_id() == self)
                    ++buildsThere;
            };
            prepare (holder);
            holder.setReverbType (4);
        });
    audio.join();
    if (! scheduled)
        GTEST_SKIP() << "this process may not schedule a thread in real time";
    EXPECT_EQ (buildsThere.load(), 0);
    EXPECT_TRUE (test_support::waitUntil ([&] { return holder.hasPendingEngine(); }, "the builder to deliver"));
#else
    GTEST_SKIP() << "real-time scheduling is read on Linux";
#endif
}
