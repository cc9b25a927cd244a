#pragma once

#include "dsp/base/VectorCpu.h"

#include <cstdint>
#include <cstring>
#if TESSARO_X86_VARIANTS
#include <immintrin.h>
#endif

namespace QEL
{
/** Ten to the power of four or eight floats at once, giving for every float the very same bits as the C
    library's powf (10, y) on this platform (glibc's table-driven powf: a log2 of the base, then exp2 of
    y log2 (10) from a 32-entry table and a cubic), under any denormal flags. With the base fixed the log2
    stage is one constant, the same from both of the library's variants. The library picks its powf with
    FMA (on x86-64 CPUs with FMA and AVX2) or without when it loads; this code picks the same one and uses
    fused operations exactly where that variant does. The variant without them is plain C++ that any
    processor runs. */
namespace vectorPow10
{
    using namespace vectorCpu;

#include "dsp/base/VectorLaneOps.h"

    /** log2 (10) as powf's log2 stage gives it for the base 10 (a few ulps from the true value). */
    inline constexpr double log2Of10 = 0x1.a934f0979b22dp+1;

    /** Added and taken away again, it rounds y log2 (10) to a multiple of 1/32 and leaves k in the low bits. */
    inline constexpr double shift = 0x1.8p+47;

    /** exp2's cubic for 2^r on [-1/64, 1/64], highest order first, without its constant 1. */
    inline constexpr double c0 = 0x1.c6af84b912394p-5, c1 = 0x1.ebfce50fac4f3p-3, c2 = 0x1.62e42ff0c52d6p-1;

    /** Above this y log2 (10) the library returns infinity; at or below -150 it returns zero. */
    inline constexpr double overflowBound = 0x1.fffffffd1d571p+6, underflowBound = -150.0;

    /** The bits of 2^(i/32) with i << 47 taken away, so that adding k << 47 scales by 2^(k/32). */
    alignas (64) inline constexpr std::uint64_t table[32] = {
        0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
        0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
        0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
        0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
        0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
        0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
        0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
    };

    /** powf (10, y) of one lane without fused operations, before the final rounding to float. */
    inline double exp2Plain (double y) noexcept
    {
        const double xd = y * log2Of10;
        const double shifted = xd + shift;
        std::uint64_t k;
        std::memcpy (&k, &shifted, sizeof (k));
        const double r = xd - (shifted - shift);

        const std::uint64_t scaleBits = table[k % 32] + (k << 47);
        double s;
        std::memcpy (&s, &scaleBits, sizeof (s));

        const double z = c0 * r + c1;
        const double r2 = r * r;
        double p = c2 * r + 1.0;
        p = z * r2 + p;
        p = p * s;

        // Past the bounds the library returns infinity or zero; NaN lanes are replaced by the caller.
        if (xd > overflowBound)
            p = __builtin_inf();
        if (xd <= underflowBound)
            p = 0.0;
        return p;
    }

    /** powf (10, y) of each of four lanes, bit for bit, for the library's powf without FMA; a NaN power gives
        the library's 10 + y (the NaN, quieted). */
    inline Floats4 lanes4Plain (Floats4 y) noexcept
    {
        Floats4 result;
        for (int j = 0; j < 4; ++j)
            result[j] = y[j] != y[j] ? 10.0f + y[j] : (float) exp2Plain ((double) y[j]);
        return result;
    }

#if TESSARO_X86_VARIANTS
    /** A NaN power gives the library's 10 + y (the NaN, quieted); every other lane keeps its result. */
    inline __m128 keepNaNs (__m128 y, __m128 result) noexcept
    {
        const __m128 isNaN = _mm_cmpunord_ps (y, y);
        return _mm_or_ps (_mm_andnot_ps (isNaN, result), _mm_and_ps (isNaN, _mm_add_ps (_mm_set1_ps (10.0f), y)));
    }

#pragma GCC push_options
#pragma GCC target("avx2,fma")
    namespace fused
    {
#include "dsp/base/VectorLaneOps.h"

        /** powf (10, y) of four lanes with fused operations where that variant has them, before rounding. */
        inline __m256d exp2 (__m256d y) noexcept
        {
            const __m256d xd = _mm256_mul_pd (y, _mm256_set1_pd (log2Of10));
            const __m256d shifted = _mm256_add_pd (xd, _mm256_set1_pd (shift));
            const __m256i ki = _mm256_castpd_si256 (shifted);
            const __m256d r = _mm256_sub_pd (xd, _mm256_sub_pd (shifted, _mm256_set1_pd (shift)));

            const __m256i index = _mm256_and_si256 (ki, _mm256_set1_epi64x (31));
            const __m256i t = _mm256_i64gather_epi64 (reinterpret_cast<const long long*> (table), index, 8);
            const __m256d s = _mm256_castsi256_pd (_mm256_add_epi64 (t, _mm256_slli_epi64 (ki, 47)));

            const __m256d z = _mm256_fmadd_pd (_mm256_set1_pd (c0), r, _mm256_set1_pd (c1));
            const __m256d r2 = _mm256_mul_pd (r, r);
            __m256d p = _mm256_fmadd_pd (_mm256_set1_pd (c2), r, _mm256_set1_pd (1.0));
            p = _mm256_fmadd_pd (z, r2, p);
            p = _mm256_mul_pd (p, s);

            const __m256d over = _mm256_cmp_pd (xd, _mm256_set1_pd (overflowBound), _CMP_GT_OQ);
            p = _mm256_blendv_pd (p, _mm256_set1_pd (__builtin_inf()), over);
            const __m256d under = _mm256_cmp_pd (xd, _mm256_set1_pd (underflowBound), _CMP_LE_OQ);
            return _mm256_andnot_pd (under, p);
        }

        /** powf (10, y) of each of four lanes, bit for bit, for the library's powf with FMA. */
        inline Floats4 lanes4 (Floats4 y) noexcept
        {
            return (Floats4) keepNaNs ((__m128) y, _mm256_cvtpd_ps (exp2 (_mm256_cvtps_pd ((__m128) y))));
        }

        /** powf (10, y) of each of eight lanes, bit for bit, for the library's powf with FMA. */
        inline Floats8 lanes8 (Floats8 lanes) noexcept
        {
            const __m256 y = (__m256) lanes;
            const __m128 low = _mm256_cvtpd_ps (exp2 (_mm256_cvtps_pd (_mm256_castps256_ps128 (y))));
            const __m128 high = _mm256_cvtpd_ps (exp2 (_mm256_cvtps_pd (_mm256_extractf128_ps (y, 1))));
            const __m256 result = _mm256_set_m128 (high, low);
            const __m256 isNaN = _mm256_cmp_ps (y, y, _CMP_UNORD_Q);
            return (Floats8) _mm256_blendv_ps (result, _mm256_add_ps (_mm256_set1_ps (10.0f), y), isNaN);
        }
    } // namespace fused
#pragma GCC pop_options
#endif

    /** The block loop for the library's powf without FMA, four lanes at a time. */
    inline void blockPlain (const float* in, float* out, int n) noexcept
    {
        blockBy4<lanes4Plain> (in, out, n, 0.0f);
    }

#if TESSARO_X86_VARIANTS
    /** The block loop for the library's powf with FMA (needs FMA and AVX2), eight lanes at a time. */
    __attribute__ ((target ("avx2,fma"))) inline void blockFused (const float* in, float* out, int n) noexcept
    {
        fused::blockBy8<fused::lanes8, fused::lanes4> (in, out, n, 0.0f);
    }
#endif
} // namespace vectorPow10

// Only in[0, n) is read; an array the caller filled that far and no further is not "maybe uninitialized",
// as GCC guesses when it sees the whole array passed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
/** out[i] = powf (10, in[i]) for n values, bit for bit, with the variant the C library uses on this CPU;
    in and out may be the same array. */
inline void pow10Block (const float* in, float* out, int n) noexcept
{
#if TESSARO_X86_VARIANTS
    if (vectorCpu::useFused())
    {
        vectorPow10::blockFused (in, out, n);
        return;
    }
#endif
    vectorPow10::blockPlain (in, out, n);
}
#pragma GCC diagnostic pop
} // namespace QEL
