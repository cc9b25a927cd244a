/*
 * Times one EQ peak band and the lofi voice, each on a fixed stereo noise block of 512 samples at
 * 48 kHz. Each iteration of BM_EqBand restores the buffer from an untouched copy, then processes
 * it in place.
 */
#include "modules/LofiProcessor.h"
#include "dsp/eq/StereoFilterProcessor_V3.h"

#include "BenchSignals.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int benchBlockSize = 512;

QEL::FilterData peakBand (float hz, bool dynamic)
{
    QEL::FilterData d;
    d.type = 2;
    d.frequency = hz;
    d.gain = 2.0f;
    d.q = 1.0f;
    d.dynamic = dynamic;
    d.threshold = -30.0f;
    return d;
}

/** Range 0: a steady band; 1: a band whose frequency glides all the time; 2: a dynamic band. */
void BM_EqBand (benchmark::State& state)
{
    const int scenario = (int) state.range (0);
    QEL::StereoFilterProcessor_V3 band;
    band.rampSeconds = 0.01f;
    band.setFilterData (peakBand (1000.0f, scenario == 2));
    band.prepare ({ 48000.0, (juce::uint32) benchBlockSize, 2 });
    auto buffer = bench_signals::noise (2, benchBlockSize, 0.25f, 7);
    const auto source = buffer;
    auto* channels = buffer.getArrayOfWritePointers();
    bool high = false;

    for (auto _ : state)
    {
        // In scenario 1 the target flips between 1000 and 2000 Hz on every iteration, so each
        // timed block starts a new glide.
        if (scenario == 1)
            band.setFilterData (peakBand ((high = ! high) ? 2000.0f : 1000.0f, false));
        // Without this reload each iteration would filter the previous block's output instead of
        // the same noise.
        buffer.makeCopyOf (source, true);
        band.process (channels, channels, benchBlockSize, 2, 2);
        benchmark::DoNotOptimize (channels[0][0]);
    }
    bench_signals::reportPerSample (state, benchBlockSize);
}

/** The EQ's AdLib voice on stereo noise; range 0: switched out (its filters run unheard), 1: heard. */
void BM_LofiVoice (benchmark::State& state)
{
    tessaro::dsp::LofiProcessor voice;
    voice.setBypass (state.range (0) == 1);
    voice.prepare ({ 48000.0, (juce::uint32) benchBlockSize, 2 });
    bench_signals::runInPlace (state, voice, bench_signals::noise (2, benchBlockSize, 0.25f, 7));
}
} // namespace

BENCHMARK (BM_EqBand)->Arg (0)->Arg (1)->Arg (2);
BENCHMARK (BM_LofiVoice)->Arg (0)->Arg (1);
