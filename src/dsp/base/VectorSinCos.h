#pragma once

#include "dsp/base/VectorCpu.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#if TESSARO_X86_VARIANTS
#include <immintrin.h>
#endif

namespace QEL
{
/** The sine and cosine of four or eight floats at once, giving for every float the very same bits as the C
    library's sinf and cosf (and sincosf) on this platform: glibc's table-free routines, which take floats
    below 120 in magnitude through a double-precision reduction by pi/2 and two short polynomials. Larger
    and non-finite values (never met by a wrapped phase) are handed to the library itself. The library picks
    a variant with FMA (on CPUs with FMA and AVX2) or without when it loads; this code picks the same one
    and uses fused operations exactly where that variant does. */
namespace vectorSinCos
{
    /** 2^24 / pi, whose product with x has the quadrant in its bits from 2^24 up, and pi / 2. */
    inline constexpr double hpiInv = 0x1.45f306dc9c883p+23, hpi = 0x1.921fb54442d18p+0;

    /** The cosine polynomial in x^2, from the constant 1 up. */
    inline constexpr double c0 = 1.0, c1 = -0x1.ffffffd0c621cp-2, c2 = 0x1.55553e1068f19p-5,
                            c3 = -0x1.6c087e89a359dp-10, c4 = 0x1.99343027bf8c3p-16;

    /** The sine polynomial's odd terms from x^3 up (the x term is x itself). */
    inline constexpr double s1 = -0x1.555545995a603p-3, s2 = 0x1.1107605230bc4p-7, s3 = -0x1.994eb3774cf24p-13;

    /** Bits of floats: below 0.75 no reduction, below 2^-12 the sine is x and the cosine 1, from 120 up
        (and infinities and NaNs) the library's own routines. */
    inline constexpr std::uint32_t reduceFrom = 0x3f400000, tinyBelow = 0x39800000, largeFrom = 0x42f00000;

    /** The sine and cosine of one float below 120 in magnitude without fused operations, before the final
        rounding to float. */
    inline void corePlain (double x, double& sine, double& cosine) noexcept
    {
        // The quadrant n (0 where no reduction is made) and x - n pi / 2.
        const int n = __builtin_fabs (x) >= 0.75 ? ((int) (x * hpiInv) + 0x800000) >> 24 : 0;
        const double xr = x - (double) n * hpi;

        // Each quadrant's signs, and whether sine and cosine swap.
        const double xs = ((n + 1) & 2) != 0 ? -xr : xr;
        const double x2 = xr * xr;

        const double x3 = xs * x2;
        const double sinTail = s2 + x2 * s3;
        const double x5 = x3 * x2;
        const double sinHead = xs + x3 * s1;
        const double sinOfReduced = sinHead + x5 * sinTail;

        const double x4 = x2 * x2;
        const double cosTail = c3 + x2 * c4;
        const double cosLow = c0 + x2 * c1;
        const double x6 = x4 * x2;
        const double cosHead = cosLow + x4 * c2;
        const double cosUnsigned = cosHead + x6 * cosTail;
        const double cosOfReduced = (n & 2) != 0 ? -cosUnsigned : cosUnsigned;

        const bool odd = (n & 1) != 0;
        sine = odd ? cosOfReduced : sinOfReduced;
        cosine = odd ? sinOfReduced : cosOfReduced;
    }

    /** The sine and cosine of one float as the library's routines without FMA give them. */
    inline void lanePlain (float y, float& sine, float& cosine) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &y, sizeof (bits));
        bits &= 0x7fffffffu;
        if (bits >= largeFrom)
        {
            sine = std::sin (y);
            cosine = std::cos (y);
        }
        else if (bits < tinyBelow)
        {
            sine = y;
            cosine = 1.0f;
        }
        else
        {
            double s, c;
            corePlain ((double) y, s, c);
            sine = (float) s;
            cosine = (float) c;
        }
    }

    /** The block loop for the library's routines without FMA, one float at a time. */
    inline void blockPlain (const float* in, float* sines, float* cosines, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            float s, c;
            lanePlain (in[i], s, c);
            sines[i] = s;
            cosines[i] = c;
        }
    }

#if TESSARO_X86_VARIANTS
    /** Sines and cosines of four lanes, as doubles before the final rounding to float. */
    struct SinCos4
    {
        __m256d sin, cos;
    };

    /** The library's own sinf and cosf for lanes from 120 up and the non-finite ones. */
    inline void largeLanes (const float* in, float* sines, float* cosines, int count, int mask) noexcept
    {
        for (int j = 0; j < count; ++j)
            if ((mask >> j) & 1)
            {
                sines[j] = std::sin (in[j]);
                cosines[j] = std::cos (in[j]);
            }
    }

    /** The float lanes where the sine is the input and the cosine 1, and the ones the library takes. */
    inline __m128i tinyMask (__m128i magnitudeBits) noexcept
    {
        return _mm_cmplt_epi32 (magnitudeBits, _mm_set1_epi32 ((int) tinyBelow));
    }

#pragma GCC push_options
#pragma GCC target("avx2,fma")
    namespace fused
    {
        /** Sines and cosines of four lanes with fused operations where that variant has them. */
        inline SinCos4 core (__m256d x) noexcept
        {
            const __m256d magnitude = _mm256_andnot_pd (_mm256_set1_pd (-0.0), x);
            const __m256d reduce = _mm256_cmp_pd (magnitude, _mm256_set1_pd (0.75), _CMP_GE_OQ);

            __m128i n = _mm256_cvttpd_epi32 (_mm256_mul_pd (x, _mm256_set1_pd (hpiInv)));
            n = _mm_srai_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (0x800000)), 24);
            const __m256i wide = _mm256_and_si256 (_mm256_cvtepi32_epi64 (n), _mm256_castpd_si256 (reduce));
            const __m256d nd = _mm256_and_pd (_mm256_cvtepi32_pd (n), reduce);
            const __m256d xr = _mm256_fnmadd_pd (nd, _mm256_set1_pd (hpi), x);

            const __m256d sinFlip = _mm256_castsi256_pd (_mm256_slli_epi64 (
                _mm256_and_si256 (_mm256_add_epi64 (wide, _mm256_set1_epi64x (1)), _mm256_set1_epi64x (2)), 62));
            const __m256d cosFlip =
                _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_and_si256 (wide, _mm256_set1_epi64x (2)), 62));
            const __m256d odd = _mm256_castsi256_pd (
                _mm256_cmpeq_epi64 (_mm256_and_si256 (wide, _mm256_set1_epi64x (1)), _mm256_set1_epi64x (1)));

            const __m256d xs = _mm256_xor_pd (xr, sinFlip);
            const __m256d x2 = _mm256_mul_pd (xr, xr);

            const __m256d x3 = _mm256_mul_pd (xs, x2);
            const __m256d sinTail = _mm256_fmadd_pd (x2, _mm256_set1_pd (s3), _mm256_set1_pd (s2));
            const __m256d x5 = _mm256_mul_pd (x3, x2);
            const __m256d sinHead = _mm256_fmadd_pd (x3, _mm256_set1_pd (s1), xs);
            const __m256d sine = _mm256_fmadd_pd (x5, sinTail, sinHead);

            const __m256d x4 = _mm256_mul_pd (x2, x2);
            const __m256d cosTail = _mm256_fmadd_pd (x2, _mm256_set1_pd (c4), _mm256_set1_pd (c3));
            const __m256d cosLow = _mm256_fmadd_pd (x2, _mm256_set1_pd (c1), _mm256_set1_pd (c0));
            const __m256d x6 = _mm256_mul_pd (x4, x2);
            const __m256d cosHead = _mm256_fmadd_pd (x4, _mm256_set1_pd (c2), cosLow);
            const __m256d cosine = _mm256_xor_pd (_mm256_fmadd_pd (x6, cosTail, cosHead), cosFlip);

            return { _mm256_blendv_pd (sine, cosine, odd), _mm256_blendv_pd (cosine, sine, odd) };
        }

        /** Sines and cosines of four floats with fused operations; returns the mask of large lanes. */
        inline int lanes4 (__m128 y, __m128& sines, __m128& cosines) noexcept
        {
            const SinCos4 both = core (_mm256_cvtps_pd (y));
            const __m128i bits = _mm_and_si128 (_mm_castps_si128 (y), _mm_set1_epi32 (0x7fffffff));
            const __m128 tiny = _mm_castsi128_ps (tinyMask (bits));
            sines = _mm_blendv_ps (_mm256_cvtpd_ps (both.sin), y, tiny);
            cosines = _mm_blendv_ps (_mm256_cvtpd_ps (both.cos), _mm_set1_ps (1.0f), tiny);
            return _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (bits, _mm_set1_epi32 ((int) largeFrom - 1))));
        }
    } // namespace fused
#pragma GCC pop_options

    /** The block loop over four lanes at a time, a padded vector for the last n < 4 values. */
    template <int (*lanes4) (__m128, __m128&, __m128&)>
    inline __attribute__ ((always_inline)) void block (const float* in, float* sines, float* cosines, int n) noexcept
    {
        int i = 0;
        __m128 s, c;
        for (; i + 4 <= n; i += 4)
        {
            const int large = lanes4 (_mm_loadu_ps (in + i), s, c);
            _mm_storeu_ps (sines + i, s);
            _mm_storeu_ps (cosines + i, c);
            if (large != 0)
                largeLanes (in + i, sines + i, cosines + i, 4, large);
        }
        if (i == n)
            return;

        alignas (16) float padded[4] = {}, paddedSines[4], paddedCosines[4];
        for (int j = 0; i + j < n; ++j)
            padded[j] = in[i + j];
        const int large = lanes4 (_mm_load_ps (padded), s, c);
        _mm_store_ps (paddedSines, s);
        _mm_store_ps (paddedCosines, c);
        for (int j = 0; i + j < n; ++j)
        {
            sines[i + j] = paddedSines[j];
            cosines[i + j] = paddedCosines[j];
        }
        if (large != 0)
            largeLanes (in + i, sines + i, cosines + i, n - i, large);
    }

    /** The block loop for the library's routines with FMA (needs FMA and AVX2). */
    __attribute__ ((target ("avx2,fma"))) inline void blockFused (const float* in, float* sines, float* cosines,
                                                                  int n) noexcept
    {
        block<fused::lanes4> (in, sines, cosines, n);
    }
#endif
} // namespace vectorSinCos

/** sines[i] = sinf (in[i]) and cosines[i] = cosf (in[i]) for n values, bit for bit, with the variant the C
    library uses on this CPU. */
inline void sinCosBlock (const float* in, float* sines, float* cosines, int n) noexcept
{
#if TESSARO_X86_VARIANTS
    if (vectorCpu::useFused())
    {
        vectorSinCos::blockFused (in, sines, cosines, n);
        return;
    }
#endif
    vectorSinCos::blockPlain (in, sines, cosines, n);
}
} // namespace QEL
