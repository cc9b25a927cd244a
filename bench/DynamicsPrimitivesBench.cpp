/*
 * Times stereo compressors and gates on two fixed 512-sample noise channels at 48 kHz. runStereo
 * feeds a processor one sample pair at a time, and BM_QELCompressorStereoBlock hands the same
 * compressor whole blocks. Every iteration starts again from the same untouched source, while the
 * processor's own state carries over from the iteration before. Each row ends by passing the block
 * size to bench_signals::reportPerSample.
 */
#include "dsp/dynamics/QELCompressor.h"
#include "dsp/dynamics/QELGate.h"

#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int benchBlockSize = 512;

// Uniform noise in [-0.5, 0.5) from a seeded juce::Random, so seed 1 and seed 2 give the same two
// channels on every run.
std::vector<float> noise (int seed)
{
    juce::Random random (seed);
    std::vector<float> samples (benchBlockSize);
    for (auto& sample : samples)
        sample = random.nextFloat() - 0.5f;
    return samples;
}

template <typename Dynamics> void runStereo (benchmark::State& state, Dynamics& dynamics)
{
    const auto left = noise (1), right = noise (2);
    // l and r are the working copies; left and right stay untouched as the source each iteration
    // reloads from.
    auto l = left, r = right;

    for (auto _ : state)
    {
        for (int i = 0; i < benchBlockSize; ++i)
        {
            // Each sample is reloaded just before it is processed, so every iteration sees
            // identical input whatever the previous pass left in l and r.
            l[(size_t) i] = left[(size_t) i];
            r[(size_t) i] = right[(size_t) i];
            dynamics.processSingleSampleStereo (l[(size_t) i], r[(size_t) i]);
        }
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
    }
    bench_signals::reportPerSample (state, benchBlockSize);
}

/** A soft-knee 4:1 compressor at -20 dB with automatic make-up, at 48 kHz. */
void setUpStereoCompressor (juce::QELCompressor& compressor)
{
    compressor.setSampleRate (48000.0);
    compressor.setThresh (-20.0f);
    compressor.setRatio (0.25f);
    compressor.knee = 6.0f;
    compressor.autoMakeup = true;
}

void BM_QELCompressorStereo (benchmark::State& state)
{
    juce::QELCompressor compressor;
    setUpStereoCompressor (compressor);
    runStereo (state, compressor);
}

/** The compressor of BM_QELCompressorStereo, a whole block at a time. */
void BM_QELCompressorStereoBlock (benchmark::State& state)
{
    juce::QELCompressor compressor;
    setUpStereoCompressor (compressor);
    const auto left = noise (1), right = noise (2);
    auto l = left, r = right;

    for (auto _ : state)
    {
        // The whole-vector copy does the per-sample reload of runStereo in one step, so the two
        // compressor rows process the same input.
        l = left;
        r = right;
        compressor.processStereoBlock (l.data(), r.data(), benchBlockSize);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
    }
    bench_signals::reportPerSample (state, benchBlockSize);
}

void BM_QELCompressorStereoKeyFilters (benchmark::State& state)
{
    juce::QELCompressor compressor;
    compressor.setSampleRate (48000.0);
    compressor.setThresh (-20.0f);
    compressor.setRatio (0.25f);
    // The threshold and ratio of BM_QELCompressorStereo, without its knee and make-up, plus
    // setSCHP at 4000 and setSCLP at 12000.
    compressor.setSCHP (4000.0f);
    compressor.setSCLP (12000.0f);
    runStereo (state, compressor);
}

void BM_QELGateStereo (benchmark::State& state)
{
    juce::QELGate gate;
    gate.setSampleRate (48000.0);
    gate.setThresh (-30.0f);
    gate.ratio = 0.1f;
    runStereo (state, gate);
}

void BM_QELGateRmsStereo (benchmark::State& state)
{
    // The settings of BM_QELGateStereo, so the two gate rows differ only in the gate class.
    juce::QELGateRms gate;
    gate.setSampleRate (48000.0);
    gate.setThresh (-30.0f);
    gate.ratio = 0.1f;
    runStereo (state, gate);
}
} // namespace

BENCHMARK (BM_QELCompressorStereo);
BENCHMARK (BM_QELCompressorStereoBlock);
BENCHMARK (BM_QELCompressorStereoKeyFilters);
BENCHMARK (BM_QELGateStereo);
BENCHMARK (BM_QELGateRmsStereo);
