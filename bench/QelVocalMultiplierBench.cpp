#include "dsp/multiplier/QelVocalMultiplierProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr double benchRate = 48000.0;

/** The multiplier as the Multiply module runs it (six voices, parameter defaults), on a stereo voice-like
    signal at 48 kHz. range(0) is the block size, range(1) the Low setting in percent.

    Counters: rtf, the audio duration processed per second of CPU time; block_us, a block's duration;
    p99_block_us and worst_block_us, the 99th percentile and the slowest block seen (wall clock, so a busy
    machine's preemptions show in the worst); worst_load, worst over duration (1 = only just in time). */
void BM_QelVocalMultiplier (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto low = (float) state.range (1);

    QelVocalMultiplierProcessor multiplier;
    multiplier.setVoicesAmount (30.0f);
    multiplier.setSpread (100.0f);
    multiplier.setOffset (0.0f);
    multiplier.setAmount (0.0f);
    multiplier.setLow (low);
    multiplier.prepare ({ benchRate, (juce::uint32) blockSize, 2 });

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (7);
    double phase = 0.0;
    double worstSeconds = 0.0;
    int64_t blocks = 0;
    std::vector<double> blockSeconds;
    blockSeconds.reserve (1 << 20);

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < blockSize; ++i)
        {
            phase += 2.0 * juce::MathConstants<double>::pi * 180.0 / benchRate;
            const auto s = (float) (0.3 * std::sin (phase) + 0.05 * (random.nextFloat() - 0.5f));
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        auto* channels = buffer.getArrayOfWritePointers();
        multiplier.process (channels, channels, blockSize, 2, 2);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (++blocks > 16) // after the first blocks have touched every buffer
        {
            worstSeconds = std::max (worstSeconds, elapsed.count());

            if (blockSeconds.size() < blockSeconds.capacity())
                blockSeconds.push_back (elapsed.count());
        }
        benchmark::DoNotOptimize (channels[0][0]);
    }

    const double blockDuration = blockSize / benchRate;
    double p99 = 0.0;

    if (! blockSeconds.empty())
    {
        const auto rank = blockSeconds.begin() + (long) (0.99 * (double) (blockSeconds.size() - 1));
        std::nth_element (blockSeconds.begin(), rank, blockSeconds.end());
        p99 = *rank;
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["rtf"] =
        benchmark::Counter ((double) state.iterations() * blockDuration, benchmark::Counter::kIsRate);
    state.counters["block_us"] = blockDuration * 1.0e6;
    state.counters["p99_block_us"] = p99 * 1.0e6;
    state.counters["worst_block_us"] = worstSeconds * 1.0e6;
    state.counters["worst_load"] = worstSeconds / blockDuration;
}
} // namespace

BENCHMARK (BM_QelVocalMultiplier)->Args ({ 512, 0 })->Args ({ 64, 0 })->Args ({ 512, 50 })->Args ({ 64, 50 });

namespace
{
/** What the Multiply module's restart costs the audio thread: six voices, Amount 50 and Low 50 (every store
    holds sound), a noisy voice-like signal; the multiplier is reset right before a block, as the chain's
    restart does. range(0) is the rate in Hz, range(1) the block size.

    Counters: restart_ratio, the median of the reset and its block over the median ordinary block (the
    restart block should stay within 2); reset_us, the median reset alone. */
void BM_QelVocalMultiplierRestart (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);

    QelVocalMultiplierProcessor multiplier;
    multiplier.setVoicesAmount (30.0f);
    multiplier.setAmount (50.0f);
    multiplier.setLow (50.0f);
    multiplier.prepare ({ rate, (juce::uint32) blockSize, 2 });

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (7);
    double phase = 0.0;
    const auto fill = [&]
    {
        for (int i = 0; i < blockSize; ++i)
        {
            phase += 2.0 * juce::MathConstants<double>::pi * 180.0 / rate;
            const auto s = (float) (0.3 * std::sin (phase) + 0.05 * (random.nextFloat() - 0.5f));
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
    };
    const auto timedBlock = [&] (bool restart, double& resetSeconds)
    {
        fill();
        auto* channels = buffer.getArrayOfWritePointers();
        const auto start = std::chrono::steady_clock::now();
        if (restart)
            multiplier.reset();
        const auto afterReset = std::chrono::steady_clock::now();
        multiplier.process (channels, channels, blockSize, 2, 2);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (channels[0][0]);
        resetSeconds = std::chrono::duration<double> (afterReset - start).count();
        return std::chrono::duration<double> (end - start).count();
    };
    const auto median = [] (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };

    // Past the longest delay and shifter buffer, so every store holds sound when the restart comes.
    double unused = 0.0;
    for (int done = 0; done < (int) (0.5 * rate); done += blockSize)
        timedBlock (false, unused);

    std::vector<double> ordinary, restartBlocks, resets;
    for (auto _ : state)
    {
        for (int r = 0; r < 41; ++r)
        {
            // Enough ordinary blocks for the stores to fill again.
            for (int done = 0; done < (int) (0.25 * rate); done += blockSize)
                ordinary.push_back (timedBlock (false, unused));
            double resetSeconds = 0.0;
            restartBlocks.push_back (timedBlock (true, resetSeconds));
            resets.push_back (resetSeconds);
        }
    }

    const double ordinaryMedian = median (ordinary);
    state.counters["restart_ratio"] = ordinaryMedian > 0.0 ? median (restartBlocks) / ordinaryMedian : 0.0;
    state.counters["reset_us"] = median (resets) * 1.0e6;
    state.counters["block_us_median"] = ordinaryMedian * 1.0e6;
}
} // namespace

BENCHMARK (BM_QelVocalMultiplierRestart)
    ->ArgsProduct ({ { 44100, 96000, 192000 }, { 32, 512, 2048 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
