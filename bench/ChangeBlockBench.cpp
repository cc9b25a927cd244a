// The cost of the block in which a parameter changes, against an ordinary block, as host automation delivers
// the change on the audio thread just before the block: stereo, 48 kHz, blocks of 64 and 512 samples, with the
// Bright Room reverb and the Tape echo running.
//
// Change/<parameter>/<block>: counters
//   change_ratio    median over repetitions of the change block's time over the median ordinary block
//   takeover_ratio  for a reverb type, the median over repetitions of the slowest block while the new engine
//                   takes over (warms up) and crossfades, over the median ordinary block. As under a host, the
//                   blocks go on while the builder thread makes the engine; they are not timed (the running
//                   engine alone), and the audio thread never sleeps, so no timed block starts on caches other
//                   threads have used meanwhile
//   takeover_vs_slowest  the same over the median of the slowest ordinary block of each 24-block run
//   takeover_by_block_ratio  the take-over's blocks by their place in it (its first, second, ... block): the
//                   median over repetitions of each place, the slowest place over the median ordinary block.
//                   A take-over runs the same blocks every repetition, so a block the code makes heavy shows
//                   here, while an interruption that lands on a random block does not
//   takeover_cpu_ratio  as takeover_ratio, with the audio thread's CPU time of each block instead of its wall time:
//                   what the take-over costs, without the time the thread spent preempted on a loaded machine
//   takeover_minor_faults  page faults the audio thread took over all the take-overs' blocks (getrusage of the
//                   thread): the builder maps a new engine's pages before it hands the engine over, so 0
// Targets: change_ratio <= 1.5, takeover_ratio <= 2.5, takeover_minor_faults 0.
//
// On a shared virtual machine takeover_ratio mostly reads the machine. At 64 samples an ordinary run has no
// heavy block of its own (the mean block time by place modulo 2, 4 or 8 blocks varies by under 0.3 us, modulo
// 16 or 32 by at most 1.1 us), yet 6-7 % of its blocks take 10-25 us longer than the median, in bursts,
// without a page fault or a context switch, whatever the input; a loop of pure arithmetic of 10 us has such
// blocks too (1.3 %, +14 us). A take-over at 64 samples is 39-46 blocks (warm-up at about 1.4x an ordinary
// block, then 15 blocks of crossfade running both engines at 1.5-1.9x, its first at up to 2.1x), so its
// slowest block nearly always holds one of them: 3.0-3.8x in runs where takeover_by_block_ratio reads
// 1.6-2.4x.
#include "ChangeTiming.h"

#include "core/PlatformPaths.h"
#include "core/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <vector>

namespace
{
using namespace change_timing;

struct ChangeCase
{
    const char* name;
    const char* id;
    float first, second; // plain values the parameter alternates between, one per repetition
};

const ChangeCase cases[] = {
    { "ReverbBrightRoom", "paramSpaceReverbType", 2.0f, 1.0f },
    { "ReverbDarkRoom", "paramSpaceReverbType", 1.0f, 2.0f },
    { "ReverbCathedral", "paramSpaceReverbType", 1.0f, 3.0f },
    { "ReverbOuterSpace", "paramSpaceReverbType", 1.0f, 4.0f },
    { "ReverbOff", "paramSpaceReverbType", 1.0f, 0.0f },
    { "EnhancePreComp", "paramEnhancePreComp", 0.0f, 1.0f },
    { "EQPre", "paramEQPre", 0.0f, 1.0f },
    { "GainPreFx", "paramGainPreFx", 0.0f, 1.0f },
    { "Mix", "paramMix", 100.0f, 40.0f },
    { "EQHighGain", "paramEQHighGain", 0.0f, 8.0f },
    { "Compression", "paramCompressCompression", 0.0f, 60.0f },
    { "DelayType", "paramSpaceDelayType", 2.0f, 3.0f },
    { "GainType", "paramGainType", 0.0f, 2.0f },
    { "Bypass", "paramBypass", 0.0f, 1.0f },
};

/** Minor page faults of the calling thread so far. */
long threadMinorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/** Maps 256 KiB of this thread's stack below the caller, as a host's audio thread that has run for a while has it:
    the first block that reaches a new depth (the crossfade through the Cathedral's chorus does) takes a page fault
    on the stack, which is not what the fault count is about. */
[[gnu::noinline]] void growStack()
{
    volatile char stack[256 * 1024];
    for (size_t i = 0; i < sizeof (stack); i += 4096)
        stack[i] = 0;
}

/** The slowest of the take-over's places (first block, second block, ...), each the median over the take-overs
    that reach it. */
double slowestPlace (const std::vector<std::vector<double>>& takeOvers)
{
    double slowest = 0.0;
    for (size_t place = 0;; ++place)
    {
        std::vector<double> times;
        for (const auto& blocks : takeOvers)
            if (place < blocks.size())
                times.push_back (blocks[place]);
        if (times.empty())
            return slowest;
        slowest = std::max (slowest, median (std::move (times)));
    }
}

void changeBlock (benchmark::State& state, const ChangeCase& change)
{
    const int blockSize = (int) state.range (0);
    growStack();
    ChangeSetting setting (blockSize);
    auto& processor = setting.processor;
    auto& timed = setting.blocks;
    auto& reverb = processor.tessaroProcessor.spaceProcessor.reverbStage.reverb;

    const bool reverbType = juce::String (change.id) == "paramSpaceReverbType";
    std::vector<double> ordinary, slowestOrdinary, changes, takeOvers, ordinaryCpu, takeOversCpu;
    std::vector<std::vector<double>> takeOverBlocks; // each take-over's block times, in order
    long takeOverFaults = 0;

    for (auto _ : state)
    {
        for (int r = 0; r < repetitions; ++r)
        {
            // Each repetition starts from the first value, held long enough for every ramp and take-over to end
            // before the ordinary blocks are timed.
            automate (processor, change.id, change.first);
            if (reverbType)
                reverb.buildChosenEngine();
            for (int i = 0; i < ordinaryPerRepetition; ++i)
                timed.process();
            for (int i = 0; i < 2000 && (reverb.isCrossfading() || reverb.hasPendingEngine()); ++i)
                timed.process();
            double slowest = 0.0;
            for (int i = 0; i < 2 * ordinaryPerRepetition; ++i)
            {
                ordinary.push_back (timed.process());
                ordinaryCpu.push_back (timed.lastCpuSeconds);
                if (i >= ordinaryPerRepetition)
                    slowest = std::max (slowest, ordinary.back());
            }
            slowestOrdinary.push_back (slowest);

            changes.push_back (timed.process ([&] { automate (processor, change.id, change.second); }));

            if (reverbType && change.second != 0.0f)
            {
                // The builder makes the engine in the background while the blocks go on; from the block that takes
                // it over to the one that ends the crossfade, every block is timed.
                double slowest = 0.0, slowestCpu = 0.0;
                bool started = false;
                std::vector<double> blocks;
                for (int i = 0; i < 100000; ++i)
                {
                    const long faultsBefore = threadMinorFaults();
                    const double seconds = timed.process();
                    if (! started && ! reverb.isCrossfading())
                        continue;
                    takeOverFaults += threadMinorFaults() - faultsBefore;
                    started = true;
                    slowest = std::max (slowest, seconds);
                    slowestCpu = std::max (slowestCpu, timed.lastCpuSeconds);
                    blocks.push_back (seconds);
                    if (! reverb.isCrossfading())
                        break;
                }
                if (started)
                {
                    takeOvers.push_back (slowest);
                    takeOversCpu.push_back (slowestCpu);
                    takeOverBlocks.push_back (std::move (blocks));
                }
            }
        }
    }

    const double typical = median (ordinary);
    state.counters["change_ratio"] = median (changes) / typical;
    if (! takeOvers.empty())
    {
        state.counters["takeover_ratio"] = median (takeOvers) / typical;
        state.counters["takeover_vs_slowest"] = median (takeOvers) / median (slowestOrdinary);
        state.counters["takeover_by_block_ratio"] = slowestPlace (takeOverBlocks) / typical;
        state.counters["takeover_minor_faults"] = (double) takeOverFaults;
        state.counters["takeover_cpu_ratio"] = median (takeOversCpu) / median (ordinaryCpu);
    }
    state.counters["ordinary_us"] = typical * 1.0e6;
}

const bool registered = []
{
    for (const auto& change : cases)
        benchmark::RegisterBenchmark ((std::string ("Change/") + change.name).c_str(),
                                      [&change] (benchmark::State& state) { changeBlock (state, change); })
            ->Arg (64)
            ->Arg (512)
            ->Iterations (1)
            ->Unit (benchmark::kMillisecond);
    return true;
}();
} // namespace
