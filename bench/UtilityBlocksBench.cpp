/*
 * Benchmarks single utility blocks (gain and mix ramps, lo-fi, bitcrusher, a high/low-pass pair, a
 * multi-mode filter) on stereo noise in 512-sample blocks at 48 kHz. Most blocks are configured,
 * prepared through prepareBlock with the one shared spec, and then handed to runInPlace together
 * with a fresh noise block. The multi-mode filter has no prepare step here, so its benchmark runs
 * its own loop with one Process call per stereo frame.
 */
#include "dsp/utility/QELGainProcessor.h"
#include "dsp/utility/MixProcessor.h"
#include "dsp/filters/MultiFilter.h"
#include "dsp/utility/QELBitcrusherProcessor.h"
#include "dsp/utility/QELLoFiProcessor.h"
#include "dsp/filters/SVCutFilterProcessor.h"

#include "BenchSignals.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int blockSize = 512;
constexpr int channels = 2;
constexpr double rate = 48000.0;

juce::AudioBuffer<float> noiseBlock()
{
    // Each call builds a new block of amplitude 0.5, so every benchmark starts from its own copy.
    return bench_signals::noise (channels, blockSize, 0.5f, 99);
}

template <typename Block> void prepareBlock (Block& block)
{
    block.prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
}

template <typename Block> void runBlock (benchmark::State& state, Block& block)
{
    bench_signals::runInPlace (state, block, noiseBlock());
}

void BM_GainRamping (benchmark::State& state)
{
    QEL::GainProcessor gain;
    gain.rampSeconds = 1000.0f; // never arrives, so every block ramps
    prepareBlock (gain);
    gain.setGainDb (-6.0f);
    runBlock (state, gain);
}

void BM_MixRamping (benchmark::State& state)
{
    QEL::MixProcessor mix;
    mix.rampSeconds = 1000.0f;
    prepareBlock (mix);
    mix.setMix (0.5f);
    runBlock (state, mix);
}

void BM_LoFi (benchmark::State& state)
{
    juce::QELLoFiProcessor lofi;
    // The benchmark argument picks the mode; rows 0, 1 and 2 are registered below.
    lofi.mode = (int) state.range (0);
    prepareBlock (lofi);
    runBlock (state, lofi);
}

void BM_Bitcrusher (benchmark::State& state)
{
    juce::QELBitcrusherProcessor crusher;
    crusher.bitDepth = 8.0f;
    crusher.downsampleFactor = 4;
    crusher.crushMix = 0.7f;
    prepareBlock (crusher);
    runBlock (state, crusher);
}

void BM_SVCutPair (benchmark::State& state)
{
    QEL::SVCutFilterProcessor<float> pair;
    pair.setHighPassCutoff (200.0f);
    pair.setLowPassCutoff (8000.0f);
    prepareBlock (pair);
    runBlock (state, pair);
}

void BM_MultiFilter (benchmark::State& state)
{
    juce::MultiFilter multi;
    multi.setFilterType ((int) state.range (0));
    auto buffer = noiseBlock();
    auto* data = buffer.getArrayOfWritePointers();
    // At 48 kHz this is about 20.8 microseconds, and it is passed on every sample.
    const float sampleTime = (float) (1.0 / rate);

    for (auto _ : state)
    {
        // One call handles both channels of frame i in place, so the data drifts further from the
        // noise on every iteration.
        for (int i = 0; i < blockSize; ++i)
            multi.Process (sampleTime, data[0][i], data[1][i], 0.3f, false);
        benchmark::DoNotOptimize (data[0][0]);
        benchmark::ClobberMemory();
    }
    bench_signals::reportPerSample (state, blockSize);
}
} // namespace

BENCHMARK (BM_GainRamping);
BENCHMARK (BM_MixRamping);
BENCHMARK (BM_LoFi)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK (BM_Bitcrusher);
BENCHMARK (BM_SVCutPair);
// Each argument from 0 to 3 is passed straight to setFilterType.
BENCHMARK (BM_MultiFilter)->Arg (0)->Arg (1)->Arg (2)->Arg (3);
