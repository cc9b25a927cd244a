// The portable vector layer: forcing the plain path turns every wider build off, and every routine that has
// a wider build gives the plain path's very values, on ragged lengths and at any alignment.
#include "dsp/base/VectorCpu.h"
#include "dsp/base/FiniteCheck.h"
#include "dsp/base/VectorAtan.h"
#include "dsp/base/VectorLog10.h"
#include "dsp/base/VectorPow10.h"
#include "dsp/base/VectorSinCos.h"
#include "dsp/pitch/BinMath.h"
#include "dsp/pitch/RFFT.h"
#include "dsp/pitch/StftPitchShift.h"
#include "dsp/reverb/ModulatedAllpass.h"
#include "dsp/reverb/MultitapDiffuser.h"

#include "dsp/base/LibmReplicaCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace
{
using namespace QEL::vectorCpu;
using libm_replica::PlainPathForced;

/** Runs `run` on the plain path, then on the widest this processor runs, and gives both results. */
template <typename Run> auto onBothPaths (Run&& run)
{
    decltype (run()) plain;
    {
        const PlainPathForced forced;
        plain = run();
    }
    return std::make_pair (plain, run());
}

/** True when two arrays hold the same bits. */
template <typename T> bool sameBits (const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (T)) == 0;
}

/** Lengths that leave every tail of two, four and eight lanes, and a few whole runs. */
const int raggedLengths[] = { 1, 2, 3, 5, 7, 8, 9, 13, 15, 17, 31, 33, 64, 67 };

/** Starts 0 to 3 elements past an aligned block: every alignment a caller's pointer may have. */
const int offsets[] = { 0, 1, 2, 3 };

/** Sentinel a routine must leave alone outside the block it was given. */
constexpr float untouched = 12345.0f;

/** Noise in [-range, range]. */
std::vector<float> noise (std::size_t n, float range, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> value (-range, range);
    std::vector<float> x (n);
    for (auto& v : x)
        v = value (random);
    return x;
}

/** A float routine (in, out, n) on n samples starting `offset` floats into padded arrays: the output with
    the sentinels around it. */
std::vector<float> blockAt (const std::function<void (const float*, float*, int)>& routine,
                            const std::vector<float>& values, int n, int offset)
{
    std::vector<float> in ((std::size_t) (n + 8), untouched), out ((std::size_t) (n + 8), untouched);
    std::copy (values.begin(), values.begin() + n, in.begin() + offset);
    routine (in.data() + offset, out.data() + offset, n);
    return out;
}
} // namespace

// Forcing the plain path turns off every wider build and the fused maths, whatever the processor has; left
// alone, each is on exactly where the processor has it (never on other processors).
TEST (VectorCpu, ThePlainPathWhenForcedAndTheProcessorsOwnOtherwise)
{
#if TESSARO_X86_VARIANTS
    __builtin_cpu_init();
    const bool hasAvx = __builtin_cpu_supports ("avx"), hasAvx2 = __builtin_cpu_supports ("avx2");
    const bool hasFma = __builtin_cpu_supports ("fma");
#else
    const bool hasAvx = false, hasAvx2 = false, hasFma = false;
#endif

    ASSERT_FALSE (plainPathForced());
    EXPECT_EQ (useAvx(), hasAvx);
    EXPECT_EQ (useAvx2(), hasAvx2);
    EXPECT_EQ (useFused(), hasAvx2 && hasFma);
    EXPECT_EQ (pathFor<Wider::avx>(), hasAvx ? Path::avx : Path::plain);
    EXPECT_EQ (pathFor<Wider::avx2>(), hasAvx2 ? Path::avx2 : Path::plain);

    {
        const PlainPathForced forced;
        EXPECT_TRUE (plainPathForced());
        EXPECT_FALSE (useAvx());
        EXPECT_FALSE (useAvx2());
        EXPECT_FALSE (useFused());
        EXPECT_EQ (libraryUsesFused(), hasAvx2 && hasFma) << "the C library's choice is not ours";
        EXPECT_EQ (pathFor<Wider::avx>(), Path::plain);
        EXPECT_EQ (pathFor<Wider::avx2>(), Path::plain);
    }

    EXPECT_FALSE (plainPathForced());
    EXPECT_EQ (useAvx2(), hasAvx2) << "the wider builds are back";
}

// Either way the body runs once, in the caller's thread, and sees what the caller holds.
TEST (VectorCpu, EveryWiderBuildRunsTheBodyOnce)
{
    for (const bool plain : { true, false })
    {
        QEL::vectorCpu::forcePlainPath (plain);
        int runs = 0;
        withAvx ([&] { ++runs; });
        withAvx2 ([&] { runs += 10; });
        EXPECT_EQ (runs, 11) << (plain ? "plain" : "widest");
    }
    QEL::vectorCpu::forcePlainPath (false);
}

// The maths replicas on both paths, at every alignment and over ragged lengths: the same bits, and nothing
// written outside the block.
TEST (VectorCpu, ReplicaBlocksGiveThePlainPathsBitsAtAnyAlignment)
{
    const struct
    {
        const char* name;
        std::function<void (const float*, float*, int)> routine;
        float range;
    } cases[] = {
        { "atan", QEL::atanBlock, 40.0f },
        { "log10",
          [] (const float* in, float* out, int n)
          {
              std::vector<float> positive (in, in + n);
              for (auto& x : positive)
                  x = std::abs (x) + 1.0e-6f;
              QEL::log10Block (positive.data(), out, n);
          },
          1000.0f },
        { "pow10", QEL::pow10Block, 30.0f },
        { "sin",
          [] (const float* in, float* out, int n)
          {
              std::vector<float> cosines ((std::size_t) n);
              QEL::sinCosBlock (in, out, cosines.data(), n);
          },
          100.0f },
        { "cos",
          [] (const float* in, float* out, int n)
          {
              std::vector<float> sines ((std::size_t) n);
              QEL::sinCosBlock (in, sines.data(), out, n);
          },
          100.0f },
    };

    for (const auto& c : cases)
        for (const int n : raggedLengths)
            for (const int offset : offsets)
            {
                SCOPED_TRACE (std::string (c.name) + ", " + std::to_string (n) + " at +" + std::to_string (offset));
                const auto values = noise ((std::size_t) n, c.range, (unsigned) (n * 4 + offset));
                const auto [plain, widest] = onBothPaths ([&] { return blockAt (c.routine, values, n, offset); });
                EXPECT_TRUE (sameBits (plain, widest));
                for (int i = 0; i < offset; ++i)
                    EXPECT_EQ (widest[(std::size_t) i], untouched) << "before the block";
                for (std::size_t i = (std::size_t) (offset + n); i < widest.size(); ++i)
                    EXPECT_EQ (widest[i], untouched) << "after the block";
            }
}

// The finite check finds a NaN or an infinity at every place of every ragged block on both paths, at every
// alignment, and looks at nothing past the block.
TEST (VectorCpu, FiniteCheckFindsEveryBadSampleOnBothPaths)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    for (const bool plain : { true, false })
    {
        QEL::vectorCpu::forcePlainPath (plain);
        for (const int n : raggedLengths)
            for (const int offset : offsets)
            {
                std::vector<float> samples ((std::size_t) (n + 8), nan);
                std::fill (samples.begin() + offset, samples.begin() + offset + n, 0.25f);
                float* channel = samples.data() + offset;
                ASSERT_TRUE (QEL::allFinite (&channel, n, 1)) << n << " at +" << offset << (plain ? ", plain" : "");
                for (int i = 0; i < n; ++i)
                {
                    channel[i] = i % 2 == 0 ? nan : -std::numeric_limits<float>::infinity();
                    EXPECT_FALSE (QEL::allFinite (&channel, n, 1))
                        << n << " at +" << offset << ", bad at " << i << (plain ? ", plain" : "");
                    channel[i] = 0.25f;
                }
            }
    }
    QEL::vectorCpu::forcePlainPath (false);
}

// The pitch shifter's per-bin maths on both paths: the same bits over ragged lengths, at every alignment.
TEST (VectorCpu, BinMathGivesThePlainPathsBitsAtAnyAlignment)
{
    using stftpitchshift::BinMath;
    const struct
    {
        const char* name;
        std::function<void (const double*, const double*, double*, std::size_t)> routine;
    } cases[] = {
        { "phases", BinMath::phases },
        { "lengths", BinMath::lengths },
        { "wrapPhases",
          [] (const double* x, const double*, double* out, std::size_t n) { BinMath::wrapPhases (x, out, n); } },
    };

    std::mt19937 random (3);
    std::uniform_real_distribution<double> value (-50.0, 50.0);
    for (const auto& c : cases)
        for (const int n : raggedLengths)
            for (const int offset : offsets)
            {
                SCOPED_TRACE (std::string (c.name) + ", " + std::to_string (n) + " at +" + std::to_string (offset));
                std::vector<double> real ((std::size_t) (n + 4)), imag ((std::size_t) (n + 4));
                for (std::size_t i = 0; i < real.size(); ++i)
                {
                    real[i] = value (random);
                    imag[i] = i % 5 == 0 ? 0.0 : value (random); // the axes have their own rule
                }
                const auto run = [&]
                {
                    std::vector<double> out ((std::size_t) (n + 8), (double) untouched);
                    c.routine (real.data() + offset, imag.data() + offset, out.data() + offset, (std::size_t) n);
                    return out;
                };
                const auto [plain, widest] = onBothPaths (run);
                EXPECT_TRUE (sameBits (plain, widest));
                EXPECT_EQ (widest[(std::size_t) (offset + n)], (double) untouched) << "after the block";
                for (int i = 0; i < offset; ++i)
                    EXPECT_EQ (widest[(std::size_t) i], (double) untouched) << "before the block";
            }
}

/** The bins of a real FFT of the frame and the frame given back by the inverse, in one array. */
template <typename T> std::vector<T> forwardAndBack (const std::vector<T>& frame)
{
    stftpitchshift::RFFT fft;
    std::vector<std::complex<T>> dft (frame.size() / 2 + 1);
    std::vector<T> back (frame.size());
    fft.fft (frame, dft);
    fft.ifft (dft, back);
    std::vector<T> both;
    for (const auto& bin : dft)
    {
        both.push_back (bin.real());
        both.push_back (bin.imag());
    }
    both.insert (both.end(), back.begin(), back.end());
    return both;
}

// The real FFT and its inverse on both paths, in both precisions, at sizes whose stages run one group at a
// time, in one vector of groups and in many: the same bits.
TEST (VectorCpu, RealFftGivesThePlainPathsBits)
{
    for (const std::size_t size : { 2u, 8u, 64u, 1024u, 4096u })
    {
        SCOPED_TRACE (size);
        const auto frame = noise (size, 1.0f, (unsigned) size);
        const auto floats = onBothPaths ([&] { return forwardAndBack (frame); });
        EXPECT_TRUE (sameBits (floats.first, floats.second)) << "float";
        const std::vector<double> doubleFrame (frame.begin(), frame.end());
        const auto doubles = onBothPaths ([&] { return forwardAndBack (doubleFrame); });
        EXPECT_TRUE (sameBits (doubles.first, doubles.second)) << "double";
    }
}

// The pitch shifter, the reverb's modulated all-pass and its early taps on both paths, fed noise in ragged
// blocks: the same samples.
TEST (VectorCpu, BlocksWithAWiderBuildSoundTheSameOnBothPaths)
{
    const int blocks[] = { 1, 7, 64, 3, 129, 500, 17, 256, 33 };
    int total = 0;
    for (const int n : blocks)
        total += n;
    const auto input = noise ((std::size_t) total * 4, 0.5f, 11);
    std::vector<double> inputDoubles (input.begin(), input.end());

    const auto shifted = onBothPaths (
        [&]
        {
            stftpitchshift::StftPitchShift shifter (1024, 128, 48000.0);
            std::vector<float> out (input.size());
            std::size_t at = 0;
            for (int pass = 0; pass < 4; ++pass)
                for (const int n : blocks)
                {
                    shifter.shiftpitch ((std::size_t) n, input.data() + at, out.data() + at, { 1.5 }, 0.002);
                    at += (std::size_t) n;
                }
            return out;
        });
    EXPECT_TRUE (sameBits (shifted.first, shifted.second)) << "pitch shifter";

    for (const bool interpolate : { true, false })
    {
        const auto allpassed = onBothPaths (
            [&]
            {
                CloudSeed::ModulatedAllpass stage (5);
                stage.SetBufferSize (512);
                stage.feedback = 0.65;
                stage.sampleDelay = 37;
                stage.interpolationEnabled = interpolate;
                stage.modRate = 1.0 / 900.0;
                stage.modAmountTarget = 6.0f;
                stage.SetModRampSteps (50);
                std::vector<double> out;
                std::size_t at = 0;
                for (int pass = 0; pass < 4; ++pass)
                    for (const int n : blocks)
                    {
                        stage.ProcessWithMod (inputDoubles.data() + at, n);
                        out.insert (out.end(), stage.GetOutput(), stage.GetOutput() + n);
                        at += (std::size_t) n;
                    }
                return out;
            });
        EXPECT_TRUE (sameBits (allpassed.first, allpassed.second)) << "all-pass, interpolate " << interpolate;
    }

    const auto tapped = onBothPaths (
        [&]
        {
            CloudSeed::MultitapDiffuser taps;
            taps.SetSamplerate (48000, 512);
            taps.count = 7;
            taps.lengthSamples = 900.0;
            taps.decay = 0.5;
            taps.Update();
            std::vector<double> out;
            std::size_t at = 0;
            for (int pass = 0; pass < 4; ++pass)
                for (const int n : blocks)
                {
                    taps.Process (inputDoubles.data() + at, n);
                    out.insert (out.end(), taps.GetOutput(), taps.GetOutput() + n);
                    at += (std::size_t) n;
                }
            return out;
        });
    EXPECT_TRUE (sameBits (tapped.first, tapped.second)) << "early taps";
}
