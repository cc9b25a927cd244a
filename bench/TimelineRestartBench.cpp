// What the chain's restart costs the audio thread: playback that starts or jumps while the chain is still puts
// every module back where a new instance starts, in the block the playback starts with.
//
// Restart/<reverb>/<block>: stereo, 48 kHz, the change rows' setting (factory start, Tape echo at 40) with the
// reverb of the row at 50, the restart called right after the voice ran (every store holds sound). Counters
//   restart_us       median over repetitions of the restart alone, in microseconds
//   restart_ratio    median over repetitions of the restart and its block over the median ordinary block
//   block_share      the median restart as a share of the block's duration (1 = the whole block's time)
//
// PlaybackStart/<rate>/<block>/<multiply>: the defaults with the Outer Space reverb at 50 and the Pong echo at 50 (the
// largest stores) and the Multiply's Amount at the row's last figure, at the row's rate, the restart called in the
// block right after the voice ran. Counters
//   restart_ratio    median restart block over the median ordinary block
//   slowest_ratio    the slowest restart block over the median ordinary block
//
// Transport/<kind>/<rate>: the same setting (Multiply at 0) at 64-sample blocks, idle a moment with the transport
// stopped, then 10 s of silence with the transport playing as the row says (steady, held at 0 as in a pre-roll,
// playrate 1.5, a sample late per block), each block timed in the thread's CPU time. Counters
//   median_ratio     median block over the median block of the steady transport at that rate (its own row: 1)
//   slowest_ratio    the slowest block over the same
//   restarts         how many times the chain started again
#include "ChangeTiming.h"
#include "core/HostTransport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
using namespace change_timing;

void restartBench (benchmark::State& state, float reverbType)
{
    const int blockSize = (int) state.range (0);
    ChangeSetting setting (blockSize);
    automate (setting.processor, "paramSpaceReverbType", reverbType);
    setting.processor.tessaroProcessor.spaceProcessor.reverbStage.reverb.buildChosenEngine();
    for (int i = 0; i < 200; ++i)
        setting.blocks.process();

    std::vector<double> ordinary, restarts, restartBlocks;
    for (auto _ : state)
    {
        for (int r = 0; r < repetitions; ++r)
        {
            for (int i = 0; i < ordinaryPerRepetition; ++i)
                ordinary.push_back (setting.blocks.process());

            double restartSeconds = 0.0;
            restartBlocks.push_back (setting.blocks.process (
                [&]
                {
                    const auto start = std::chrono::steady_clock::now();
                    setting.processor.tessaroProcessor.restart();
                    restartSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
                }));
            restarts.push_back (restartSeconds);
        }
    }

    const double ordinaryMedian = median (ordinary);
    const double blockSeconds = blockSize / bench_timing::sampleRate;
    state.counters["restart_us"] = median (restarts) * 1.0e6;
    state.counters["restart_ratio"] = ordinaryMedian > 0.0 ? median (restartBlocks) / ordinaryMedian : 0.0;
    state.counters["block_share"] = median (restarts) / blockSeconds;
}

/** A host's transport, moved on by the bench after each block. */
using BenchTransport = render_test::HostTransport;

/** The factory start with the largest reverb and the Pong echo at the rate, prepared for blocks of blockSize. */
struct LargestStores
{
    LargestStores (double rate, int blockSize, float multiplyAmount = 0.0f) : blocks (processor, blockSize)
    {
        processor.prepareToPlay (rate, blockSize);
        for (const auto& [id, plain] :
             { std::pair { "paramSpaceReverbType", 4.0f }, std::pair { "paramSpaceReverbAmount", 50.0f },
               std::pair { "paramSpaceDelayType", 4.0f }, std::pair { "paramSpaceDelayAmount", 50.0f } })
            automate (processor, id, plain);
        automate (processor, "paramMultiplyAmount", multiplyAmount);
        processor.tessaroProcessor.spaceProcessor.reverbStage.reverb.buildChosenEngine();
        processor.setPlayHead (&transport);
    }

    ~LargestStores()
    {
        processor.setPlayHead (nullptr);
        folder.deleteRecursively();
    }

    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tessaro-bench", {}, false);
    QEL::PlatformPaths::ScopedBaseOverride paths { folder };
    OrvaneTessaroAudioProcessor processor;
    BenchTransport transport;
    Timed blocks;
};

void playbackStartBench (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    LargestStores setting (rate, blockSize, (float) state.range (2));
    const int warmUp = (int) std::ceil (rate / blockSize); // a second of the voice: every store holds sound
    for (int i = 0; i < warmUp; ++i)
        setting.blocks.process();

    std::vector<double> ordinary, restartBlocks;
    for (auto _ : state)
        for (int r = 0; r < repetitions; ++r)
        {
            for (int i = 0; i < ordinaryPerRepetition; ++i)
                ordinary.push_back (setting.blocks.process());
            restartBlocks.push_back (setting.blocks.process ([&] { setting.processor.tessaroProcessor.restart(); }));
        }

    const double ordinaryMedian = median (ordinary);
    const double slowest = *std::max_element (restartBlocks.begin(), restartBlocks.end());
    state.counters["restart_ratio"] = ordinaryMedian > 0.0 ? median (restartBlocks) / ordinaryMedian : 0.0;
    state.counters["slowest_ratio"] = ordinaryMedian > 0.0 ? slowest / ordinaryMedian : 0.0;
}

enum class Transport
{
    steady,
    heldAtZero,
    playrateOneAndAHalf,
    aSampleLate
};

/** The blocks' CPU times of 10 s of silence played with the transport, and the restarts they brought. */
std::vector<double> silenceUnder (Transport kind, double rate, juce::int64& restarts)
{
    constexpr int blockSize = 64;
    LargestStores setting (rate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    // The thread's CPU time: what the block itself costs, not the moments a shared machine takes the thread away.
    const double overhead = bench_timing::clockOverheadSeconds();
    const auto run = [&]
    {
        block.clear();
        const double start = bench_timing::threadSeconds();
        setting.processor.processBlock (block, midi);
        return std::max (0.0, bench_timing::threadSeconds() - start - overhead);
    };

    for (int i = 0; i < (int) (0.2 * rate) / blockSize; ++i)
        run();

    setting.transport.playing = true;
    std::vector<double> times;
    for (int i = 0; i < (int) (10.0 * rate) / blockSize; ++i)
    {
        times.push_back (run());
        auto& position = setting.transport.position;
        switch (kind)
        {
            case Transport::steady: position += blockSize; break;
            case Transport::heldAtZero: break;
            case Transport::playrateOneAndAHalf: position += blockSize * 3 / 2; break;
            case Transport::aSampleLate: position += blockSize + 1; break;
        }
    }
    restarts = setting.processor.getChainRestarts();
    return times;
}

void transportBench (benchmark::State& state, Transport kind)
{
    const double rate = (double) state.range (0);
    std::vector<double> steady, times;
    juce::int64 restarts = 0, steadyRestarts = 0;
    for (auto _ : state)
    {
        steady = silenceUnder (Transport::steady, rate, steadyRestarts);
        times = silenceUnder (kind, rate, restarts);
    }

    const double steadyMedian = median (steady);
    state.counters["median_ratio"] = steadyMedian > 0.0 ? median (times) / steadyMedian : 0.0;
    state.counters["slowest_ratio"] =
        steadyMedian > 0.0 ? *std::max_element (times.begin(), times.end()) / steadyMedian : 0.0;
    state.counters["restarts"] = (double) restarts;
}

void rates (benchmark::internal::Benchmark* b)
{
    for (const int rate : { 48000, 96000, 192000 })
        b->Arg (rate);
}
} // namespace

BENCHMARK_CAPTURE (restartBench, ReverbOff, 0.0f)->Name ("Restart/ReverbOff")->Arg (64)->Arg (512)->Iterations (1);
BENCHMARK_CAPTURE (restartBench, DarkRoom, 2.0f)->Name ("Restart/DarkRoom")->Arg (64)->Arg (512)->Iterations (1);
BENCHMARK_CAPTURE (restartBench, Cathedral, 3.0f)->Name ("Restart/Cathedral")->Arg (64)->Arg (512)->Iterations (1);
BENCHMARK_CAPTURE (restartBench, OuterSpace, 4.0f)->Name ("Restart/OuterSpace")->Arg (64)->Arg (512)->Iterations (1);

BENCHMARK (playbackStartBench)
    ->Name ("PlaybackStart")
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 32, 64, 512, 2048 }, { 0, 50 } })
    ->Iterations (1);

BENCHMARK_CAPTURE (transportBench, Steady, Transport::steady)->Name ("Transport/Steady")->Apply (rates)->Iterations (1);
BENCHMARK_CAPTURE (transportBench, HeldAtZero, Transport::heldAtZero)
    ->Name ("Transport/HeldAtZero")
    ->Apply (rates)
    ->Iterations (1);
BENCHMARK_CAPTURE (transportBench, Playrate15, Transport::playrateOneAndAHalf)
    ->Name ("Transport/Playrate1.5")
    ->Apply (rates)
    ->Iterations (1);
BENCHMARK_CAPTURE (transportBench, ASampleLate, Transport::aSampleLate)
    ->Name ("Transport/ASampleLate")
    ->Apply (rates)
    ->Iterations (1);
