#pragma once

#include "dsp/base/VectorCpu.h"

#include <cstdint>
#if TESSARO_X86_VARIANTS
#include <immintrin.h>
#endif

namespace QEL
{
/** The base-10 logarithm of four or eight floats at once, giving for every float the very same bits as the
    C library's log10f on this platform (glibc's wrapper and exponent split around its table-driven logf),
    under any denormal flags. The library picks one of two logf variants when it loads: with FMA (on x86-64
    CPUs with FMA and AVX2) or without; this code picks the same one and uses fused operations exactly
    where that variant does. The variant without them is plain C++ that any processor runs. */
namespace vectorLog10
{
    using namespace vectorCpu;

    /** One subinterval of logf's table: 1/c and log (c). */
    struct Entry
    {
        double invc, logc;
    };

    /** logf's 16 subintervals, indexed by the four mantissa bits after the offset. */
    inline constexpr Entry table[16] = {
        { 0x1.661ec79f8f3bep+0, -0x1.57bf7808caadep-2 }, { 0x1.571ed4aaf883dp+0, -0x1.2bef0a7c06ddbp-2 },
        { 0x1.49539f0f010b0p+0, -0x1.01eae7f513a67p-2 }, { 0x1.3c995b0b80385p+0, -0x1.b31d8a68224e9p-3 },
        { 0x1.30d190c8864a5p+0, -0x1.6574f0ac07758p-3 }, { 0x1.25e227b0b8ea0p+0, -0x1.1aa2bc79c8100p-3 },
        { 0x1.1bb4a4a1a343fp+0, -0x1.a4e76ce8c0e5ep-4 }, { 0x1.12358f08ae5bap+0, -0x1.1973c5a611cccp-4 },
        { 0x1.0953f419900a7p+0, -0x1.252f438e10c1ep-5 }, { 0x1.0000000000000p+0, 0.0 },
        { 0x1.e608cfd9a47acp-1, 0x1.aa5aa5df25984p-5 },  { 0x1.ca4b31f026aa0p-1, 0x1.c5e53aa362eb4p-4 },
        { 0x1.b2036576afce6p-1, 0x1.526e57720db08p-3 },  { 0x1.9c2d163a1aa2dp-1, 0x1.bc2860d224770p-3 },
        { 0x1.886e6037841edp-1, 0x1.1058bc8a07ee1p-2 },  { 0x1.767dcf5534862p-1, 0x1.4043057b6ee09p-2 },
    };

    /** log (2) and logf's polynomial coefficients, highest order first. */
    inline constexpr double ln2 = 0x1.62e42fefa39efp-1;
    inline constexpr double a0 = -0x1.00ea348b88334p-2, a1 = 0x1.5575b0be00b6ap-2, a2 = -0x1.ffffef20a4123p-2;

    namespace baseline
    {
#include "dsp/base/VectorLog10Lanes.h"
    } // namespace baseline

    /** logf's double-precision core without fused operations, one lane. */
    inline double corePlain (double z, double invc, double logc, double k) noexcept
    {
        const double r = z * invc - 1.0;
        const double y0 = k * ln2 + logc;
        const double r2 = r * r;
        double p = a1 * r + a2;
        p = a0 * r2 + p;
        return (y0 + r) + p * r2;
    }

#if TESSARO_X86_VARIANTS
#pragma GCC push_options
#pragma GCC target("avx2,fma")
    namespace fused
    {
#include "dsp/base/VectorLog10Lanes.h"

        /** logf's double-precision core with fused operations where that variant has them, four lanes. */
        inline __m256d core (__m256d z, __m256d invc, __m256d logc, __m256d k) noexcept
        {
            const __m256d y0 = _mm256_fmadd_pd (k, _mm256_set1_pd (ln2), logc);
            const __m256d r = _mm256_fmadd_pd (z, invc, _mm256_set1_pd (-1.0));
            __m256d p = _mm256_fmadd_pd (r, _mm256_set1_pd (a1), _mm256_set1_pd (a2));
            const __m256d r2 = _mm256_mul_pd (r, r);
            const __m256d t = _mm256_add_pd (r, y0);
            p = _mm256_fmadd_pd (r2, _mm256_set1_pd (a0), p);
            return _mm256_fmadd_pd (r2, p, t);
        }

        /** logf of four lanes' mantissas with fused operations, rounded to float. */
        inline __m128 logOf4 (__m128i index, __m128i exponent, __m128 z) noexcept
        {
            const __m128i pairs = _mm_slli_epi32 (index, 1);
            const __m256d all = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));
            const __m256d invc = _mm256_mask_i32gather_pd (_mm256_setzero_pd(), &table[0].invc, pairs, all, 8);
            const __m256d logc = _mm256_mask_i32gather_pd (_mm256_setzero_pd(), &table[0].logc, pairs, all, 8);
            return _mm256_cvtpd_ps (core (_mm256_cvtps_pd (z), invc, logc, _mm256_cvtepi32_pd (exponent)));
        }

        /** log10f of each of four lanes, bit for bit, for the library's logf with FMA. */
        inline Floats4 lanes4 (Floats4 x) noexcept
        {
            const auto s = split<Floats4, Ints4> (x);
            const __m128 lg = logOf4 ((__m128i) s.index, (__m128i) s.exponent, (__m128) s.z);
            return finish<Floats4, Ints4> (x, s, (Floats4) lg);
        }

        /** log10f of each of eight lanes, bit for bit, for the library's logf with FMA. */
        inline Floats8 lanes8 (Floats8 x) noexcept
        {
            const auto s = split<Floats8, Ints8> (x);
            const __m256i index = (__m256i) s.index, exponent = (__m256i) s.exponent;
            const __m256 z = (__m256) s.z;
            const __m128 low =
                logOf4 (_mm256_castsi256_si128 (index), _mm256_castsi256_si128 (exponent), _mm256_castps256_ps128 (z));
            const __m128 high = logOf4 (_mm256_extracti128_si256 (index, 1), _mm256_extracti128_si256 (exponent, 1),
                                        _mm256_extractf128_ps (z, 1));
            return finish<Floats8, Ints8> (x, s, (Floats8) _mm256_set_m128 (high, low));
        }
    } // namespace fused
#pragma GCC pop_options
#endif

    /** log10f of each of four lanes, bit for bit, for the library's logf without FMA. */
    inline Floats4 lanes4Plain (Floats4 x) noexcept
    {
        const auto s = baseline::split<Floats4, Ints4> (x);
        Floats4 lg;
        for (int j = 0; j < 4; ++j)
        {
            const Entry& entry = table[s.index[j]];
            lg[j] = (float) corePlain ((double) s.z[j], entry.invc, entry.logc, (double) s.exponent[j]);
        }
        return baseline::finish<Floats4, Ints4> (x, s, lg);
    }

    /** The block loop for the library's logf without FMA, four lanes at a time. */
    inline void blockPlain (const float* in, float* out, int n) noexcept
    {
        baseline::blockBy4<lanes4Plain> (in, out, n, 1.0f);
    }

#if TESSARO_X86_VARIANTS
    /** The block loop for the library's logf with FMA (needs FMA and AVX2), eight lanes at a time. */
    __attribute__ ((target ("avx2,fma"))) inline void blockFused (const float* in, float* out, int n) noexcept
    {
        fused::blockBy8<fused::lanes8, fused::lanes4> (in, out, n, 1.0f);
    }
#endif
} // namespace vectorLog10

/** out[i] = log10f (in[i]) for n values, bit for bit, with the variant the C library uses on this CPU;
    in and out may be the same array. */
inline void log10Block (const float* in, float* out, int n) noexcept
{
#if TESSARO_X86_VARIANTS
    if (vectorCpu::useFused())
    {
        vectorLog10::blockFused (in, out, n);
        return;
    }
#endif
    vectorLog10::blockPlain (in, out, n);
}
} // namespace QEL
