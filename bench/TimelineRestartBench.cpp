// What the chain's restart costs the audio thread: playback that starts or jumps while the chain is still puts
// every module back where a new instance starts, in the block the playback starts with. Stereo, 48 kHz, the
// change rows' setting (factory start, Tape echo at 40) with the reverb of the row at 50.
//
// Restart/<reverb>/<block>: counters
//   restart_us       median over repetitions of the restart alone, in microseconds
//   restart_ratio    median over repetitions of the restart and its block over the median ordinary block
//   block_share      the median restart as a share of the block's duration (1 = the whole block's time)
#include "ChangeTiming.h"

#include <benchmark/benchmark.h>

#include <chrono>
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
} // namespace

BENCHMARK_CAPTURE (restartBench, ReverbOff, 0.0f)->Name ("Restart/ReverbOff")->Arg (64)->Arg (512)->Iterations (1);
BENCHMARK_CAPTURE (restartBench, DarkRoom, 2.0f)->Name ("Restart/DarkRoom")->Arg (64)->Arg (512)->Iterations (1);
BENCHMARK_CAPTURE (restartBench, Cathedral, 3.0f)->Name ("Restart/Cathedral")->Arg (64)->Arg (512)->Iterations (1);
BENCHMARK_CAPTURE (restartBench, OuterSpace, 4.0f)->Name ("Restart/OuterSpace")->Arg (64)->Arg (512)->Iterations (1);
