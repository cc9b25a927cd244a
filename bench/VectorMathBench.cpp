#include "dsp/base/VectorAtan.h"
#include "dsp/base/VectorLog10.h"
#include "dsp/base/VectorPow10.h"
#include "dsp/base/VectorSinCos.h"

#include "BenchSignals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The vector replicas of atanf, log10f, powf (10, y), sinf and cosf against the C library, over a 512-sample
// block of speech-range values: a shaper's input (within +-4), a detector's levels (magnitudes from 1e-4 to 1),
// gain reductions in tenths of a bel (0 to -3, as a compressor's gains take them) and phases in [-pi, pi]. The
// replicas run on the widest path this processor has, and on the plain path.
namespace
{
constexpr int blockSize = 512;

std::vector<float> shaperInput()
{
    const auto source = bench_signals::noise (1, blockSize, 4.0f, 7);
    return { source.getReadPointer (0), source.getReadPointer (0) + blockSize };
}

std::vector<float> detectorLevels()
{
    const auto source = bench_signals::noise (1, blockSize, 1.0f, 11);
    std::vector<float> levels ((size_t) blockSize);
    for (int i = 0; i < blockSize; ++i)
        levels[(size_t) i] = std::max (std::abs (source.getSample (0, i)), 1.0e-4f);
    return levels;
}

std::vector<float> reductionPowers()
{
    const auto source = bench_signals::noise (1, blockSize, 3.0f, 13);
    std::vector<float> powers ((size_t) blockSize);
    for (int i = 0; i < blockSize; ++i)
        powers[(size_t) i] = -std::abs (source.getSample (0, i));
    return powers;
}

template <typename Block> void run (benchmark::State& state, const std::vector<float>& input, Block block)
{
    std::vector<float> output ((size_t) blockSize);
    for (auto _ : state)
    {
        block (input.data(), output.data(), blockSize);
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
    bench_signals::reportPerSample (state, blockSize);
}

/** A block that calls the library once a sample. */
template <typename Library> auto perSample (Library library)
{
    return [library] (const float* in, float* out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = library (in[i]);
    };
}

void atanLibrary (benchmark::State& state)
{
    run (state, shaperInput(), perSample ([] (float x) { return std::atan (x); }));
}

void atanReplica (benchmark::State& state)
{
    run (state, shaperInput(), QEL::atanBlock);
}

void log10Library (benchmark::State& state)
{
    run (state, detectorLevels(), perSample ([] (float x) { return std::log10 (x); }));
}

void log10Replica (benchmark::State& state)
{
    run (state, detectorLevels(), QEL::log10Block);
}

void pow10Library (benchmark::State& state)
{
    run (state, reductionPowers(), perSample ([] (float y) { return std::pow (10.0f, y); }));
}

void pow10Replica (benchmark::State& state)
{
    run (state, reductionPowers(), QEL::pow10Block);
}

std::vector<float> wrappedPhases()
{
    const auto source = bench_signals::noise (1, blockSize, 3.14159f, 17);
    return { source.getReadPointer (0), source.getReadPointer (0) + blockSize };
}

void sinCosLibrary (benchmark::State& state)
{
    std::vector<float> cosines ((size_t) blockSize);
    run (state, wrappedPhases(),
         [&cosines] (const float* in, float* out, int n)
         {
             for (int i = 0; i < n; ++i)
             {
                 out[i] = std::sin (in[i]);
                 cosines[(size_t) i] = std::cos (in[i]);
             }
             benchmark::DoNotOptimize (cosines.data());
         });
}

void sinCosReplica (benchmark::State& state)
{
    std::vector<float> cosines ((size_t) blockSize);
    run (state, wrappedPhases(),
         [&cosines] (const float* in, float* out, int n)
         {
             QEL::sinCosBlock (in, out, cosines.data(), n);
             benchmark::DoNotOptimize (cosines.data());
         });
}

/** A replica's benchmark on the plain path, which processors without the x86 variants run. */
template <void (*replica) (benchmark::State&)> void plain (benchmark::State& state)
{
    QEL::vectorCpu::forcePlainPath (true);
    replica (state);
    QEL::vectorCpu::forcePlainPath (false);
}
} // namespace

BENCHMARK (atanLibrary)->Name ("VectorMath/Atan/Library/512");
BENCHMARK (atanReplica)->Name ("VectorMath/Atan/Replica/512");
BENCHMARK (plain<atanReplica>)->Name ("VectorMath/Atan/Plain/512");
BENCHMARK (log10Library)->Name ("VectorMath/Log10/Library/512");
BENCHMARK (log10Replica)->Name ("VectorMath/Log10/Replica/512");
BENCHMARK (plain<log10Replica>)->Name ("VectorMath/Log10/Plain/512");
BENCHMARK (pow10Library)->Name ("VectorMath/Pow10/Library/512");
BENCHMARK (pow10Replica)->Name ("VectorMath/Pow10/Replica/512");
BENCHMARK (plain<pow10Replica>)->Name ("VectorMath/Pow10/Plain/512");
BENCHMARK (sinCosLibrary)->Name ("VectorMath/SinCos/Library/512");
BENCHMARK (sinCosReplica)->Name ("VectorMath/SinCos/Replica/512");
BENCHMARK (plain<sinCosReplica>)->Name ("VectorMath/SinCos/Plain/512");
