// The block in which "Gain - Type" leaves Off for each character, measured as the change block rows measure it:
// stereo, 48 kHz, blocks of 64 and 512 samples, the Bright Room reverb and the Tape echo running.
//
// GainTypeChange/<type>/<block>: counters
//   change_ratio  median over repetitions of the change block's time over the median ordinary block (target
//                 at most 1.5)
//   ordinary_us   the median ordinary block in microseconds
//   with_type_ratio  the median block once the type has settled (24 blocks after the change) over the same
//                 ordinary block: what the character itself costs, which its first block cannot cost less than
//
// SaturationSwitchOn/<type>/<block>: the saturation alone, each iteration one block in which the type leaves
// Off, then the blocks that end its fades (untimed). Run it under callgrind with --collect-atstart=no for the
// switch-on blocks' instructions alone (blocks_in_run of them).
#include "ChangeTiming.h"

#include "modules/SaturationProcessor.h"
#include "core/PlatformPaths.h"
#include "core/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

namespace
{
using namespace change_timing;

struct TypeCase
{
    const char* name;
    int type;
};

const TypeCase types[] = { { "VintageTape", 1 }, { "CleanTube", 2 }, { "WarmTube", 3 }, { "BrokenTube", 4 } };

void gainTypeChange (benchmark::State& state, const TypeCase& change)
{
    const int blockSize = (int) state.range (0);
    ChangeSetting setting (blockSize);
    auto& processor = setting.processor;
    auto& blocks = setting.blocks;

    std::vector<double> ordinary, changes, withType;
    for (auto _ : state)
    {
        for (int r = 0; r < repetitions; ++r)
        {
            automate (processor, "paramGainType", 0.0f);
            for (int i = 0; i < ordinaryPerRepetition; ++i)
                blocks.process();
            for (int i = 0; i < 2 * ordinaryPerRepetition; ++i)
                ordinary.push_back (blocks.process());
            changes.push_back (blocks.process ([&] { automate (processor, "paramGainType", (float) change.type); }));
            for (int i = 0; i < ordinaryPerRepetition; ++i)
                blocks.process();
            for (int i = 0; i < ordinaryPerRepetition; ++i)
                withType.push_back (blocks.process());
        }
    }

    const double typical = median (ordinary);
    state.counters["change_ratio"] = median (changes) / typical;
    state.counters["ordinary_us"] = typical * 1.0e6;
    state.counters["with_type_ratio"] = median (withType) / typical;
}

int switchOnBlocks = 0; // every switch-on block of the run, to divide callgrind's total by

/** The block in which the saturation leaves Off, counted alone under callgrind. */
void switchOnBlock (tessaro::dsp::SaturationProcessor& saturation, int type, float* const* data, int samples)
{
    ++switchOnBlocks;
    CALLGRIND_TOGGLE_COLLECT;
    saturation.setType (type);
    saturation.process (data, data, samples, 2, 2);
    CALLGRIND_TOGGLE_COLLECT;
}

void saturationSwitchOn (benchmark::State& state, const TypeCase& change)
{
    const int blockSize = (int) state.range (0);
    tessaro::dsp::SaturationProcessor saturation;
    saturation.prepare ({ bench_timing::sampleRate, (juce::uint32) blockSize, 2 });

    const auto& voice = bench_timing::voice();
    juce::AudioBuffer<float> block (2, blockSize);
    auto* data = block.getArrayOfWritePointers();
    int position = 0;
    auto nextBlock = [&]
    {
        if (position + blockSize > voice.getNumSamples())
            position = 0;
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, voice, ch, position, blockSize);
        position += blockSize;
    };

    const int settleBlocks = (int) (0.1 * bench_timing::sampleRate) / blockSize + 1;
    for (auto _ : state)
    {
        state.PauseTiming();
        saturation.setType (tessaro::dsp::SaturationProcessor::off);
        for (int i = 0; i < settleBlocks; ++i)
        {
            nextBlock();
            saturation.process (data, data, blockSize, 2, 2);
        }
        nextBlock();
        state.ResumeTiming();
        switchOnBlock (saturation, change.type, data, blockSize);
        benchmark::DoNotOptimize (data[0][0]);
    }
    state.counters["blocks_in_run"] = switchOnBlocks;
}

const bool registered = []
{
    for (const auto& change : types)
    {
        if (change.type != tessaro::dsp::SaturationProcessor::cleanTube)
            benchmark::RegisterBenchmark ((std::string ("GainTypeChange/") + change.name).c_str(),
                                          [&change] (benchmark::State& state) { gainTypeChange (state, change); })
                ->Arg (64)
                ->Arg (512)
                ->Iterations (1)
                ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ((std::string ("SaturationSwitchOn/") + change.name).c_str(),
                                      [&change] (benchmark::State& state) { saturationSwitchOn (state, change); })
            ->Arg (64)
            ->Arg (512)
            ->Iterations (300) // a fixed count, so callgrind's totals compare between builds
            ->Unit (benchmark::kMicrosecond);
    }
    return true;
}();
} // namespace
