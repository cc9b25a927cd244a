#pragma once

#include <cstdint>
#include <immintrin.h>

namespace QEL
{
/** The base-10 logarithm of four floats at once, giving for every float the very same bits as the C
    library's log10f on this platform (glibc's wrapper and exponent split around its table-driven logf),
    under any denormal flags. The library picks one of two logf variants when it loads: with FMA (on CPUs
    with FMA and AVX2) or without; this code picks the same one and uses fused operations exactly where
    that variant does. */
namespace vectorLog10
{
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

    /** A float constant given by its bits, in all four lanes. */
    inline __m128 constant (std::uint32_t bits) noexcept
    {
        return _mm_castsi128_ps (_mm_set1_epi32 ((int) bits));
    }

    /** Lanes where the mask is set take a, the others b. */
    inline __m128 select (__m128 mask, __m128 a, __m128 b) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
    }

    /** What logf gets for one lane and what the caller keeps: the mantissa m in [0.5, 2) and the exponent y
        of x = m * 2^y, then logf's own split of m into its table entry, its exponent and the reduced z. */
    struct Split
    {
        __m128 y;
        __m128 mantissa;
        __m128i index;
        __m128i exponent;
        __m128 z;
    };

    /** The log10 wrapper's exponent split (subnormals rescaled by 2^25 first) and logf's reduction of m. */
    inline Split split (__m128 x) noexcept
    {
        const __m128i hx = _mm_castps_si128 (x);
        const __m128i subnormal = _mm_and_si128 (_mm_cmplt_epi32 (hx, _mm_set1_epi32 (0x00800000)),
                                                 _mm_cmpgt_epi32 (hx, _mm_setzero_si128()));
        const __m128i scaled = _mm_castps_si128 (_mm_mul_ps (x, constant (0x4c000000)));
        const __m128i bits = _mm_or_si128 (_mm_and_si128 (subnormal, scaled), _mm_andnot_si128 (subnormal, hx));

        __m128i k = _mm_add_epi32 (_mm_and_si128 (subnormal, _mm_set1_epi32 (-25)),
                                   _mm_sub_epi32 (_mm_srai_epi32 (bits, 23), _mm_set1_epi32 (127)));
        const __m128i negative = _mm_srli_epi32 (k, 31);
        k = _mm_add_epi32 (k, negative);
        const __m128i m = _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x7fffff)),
                                        _mm_slli_epi32 (_mm_sub_epi32 (_mm_set1_epi32 (0x7f), negative), 23));

        const __m128i tmp = _mm_sub_epi32 (m, _mm_set1_epi32 (0x3f330000));
        const __m128i iz = _mm_sub_epi32 (m, _mm_and_si128 (tmp, _mm_set1_epi32 ((int) 0xff800000u)));
        return { _mm_cvtepi32_ps (k), _mm_castsi128_ps (m),
                 _mm_and_si128 (_mm_srli_epi32 (tmp, 19), _mm_set1_epi32 (15)), _mm_srai_epi32 (tmp, 23),
                 _mm_castsi128_ps (iz) };
    }

    /** log10 from logf (m) and the split: logf (m) / ln 10 + y log10 (2) in two parts, then the special
        values: 1 gives logf 0, infinity and NaN pass through x + x, and from 0 down (as the flags compare) the
        wrapper's -inf for zero and NaN below it. */
    inline __m128 finish (__m128 x, const Split& s, __m128 logOfMantissa) noexcept
    {
        const __m128 isOne =
            _mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_castps_si128 (s.mantissa), _mm_set1_epi32 (0x3f800000)));
        const __m128 lg = _mm_andnot_ps (isOne, logOfMantissa);
        __m128 result = _mm_add_ps (_mm_mul_ps (lg, constant (0x3ede5bd9)), _mm_mul_ps (s.y, constant (0x355427db)));
        result = _mm_add_ps (result, _mm_mul_ps (s.y, constant (0x3e9a2080)));

        const __m128i hx = _mm_castps_si128 (x);
        const __m128 passThrough =
            _mm_or_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (hx, _mm_set1_epi32 (0x7f7fffff))), _mm_cmpunord_ps (x, x));
        result = select (passThrough, _mm_add_ps (x, x), result);

        const __m128 zero = _mm_setzero_ps();
        const __m128 atOrBelowZero = select (_mm_cmpeq_ps (x, zero), constant (0xff800000), constant (0x7fc00000));
        return select (_mm_cmple_ps (x, zero), atOrBelowZero, result);
    }

    /** Two lanes' table entries as (invc, logc) pairs of doubles. */
    inline void entries (const int* index, __m128d& invc, __m128d& logc) noexcept
    {
        invc = _mm_setr_pd (table[index[0]].invc, table[index[1]].invc);
        logc = _mm_setr_pd (table[index[0]].logc, table[index[1]].logc);
    }

    /** logf's double-precision core without fused operations, two lanes. */
    inline __m128d corePlain (__m128d z, __m128d invc, __m128d logc, __m128d k) noexcept
    {
        const __m128d r = _mm_sub_pd (_mm_mul_pd (z, invc), _mm_set1_pd (1.0));
        const __m128d y0 = _mm_add_pd (_mm_mul_pd (k, _mm_set1_pd (ln2)), logc);
        const __m128d r2 = _mm_mul_pd (r, r);
        __m128d p = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (a1), r), _mm_set1_pd (a2));
        p = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (a0), r2), p);
        return _mm_add_pd (_mm_add_pd (y0, r), _mm_mul_pd (p, r2));
    }

    /** logf's double-precision core with fused operations where that variant has them, four lanes. */
    __attribute__ ((target ("avx2,fma"))) inline __m256d coreFused (__m256d z, __m256d invc, __m256d logc,
                                                                    __m256d k) noexcept
    {
        const __m256d y0 = _mm256_fmadd_pd (k, _mm256_set1_pd (ln2), logc);
        const __m256d r = _mm256_fmadd_pd (z, invc, _mm256_set1_pd (-1.0));
        __m256d p = _mm256_fmadd_pd (r, _mm256_set1_pd (a1), _mm256_set1_pd (a2));
        const __m256d r2 = _mm256_mul_pd (r, r);
        const __m256d t = _mm256_add_pd (r, y0);
        p = _mm256_fmadd_pd (r2, _mm256_set1_pd (a0), p);
        return _mm256_fmadd_pd (r2, p, t);
    }
} // namespace vectorLog10

/** log10f of each of four lanes, bit for bit, for the library's logf without FMA. */
inline __m128 log10x4Plain (__m128 x) noexcept
{
    using namespace vectorLog10;
    const Split s = split (x);
    alignas (16) int index[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (index), s.index);

    __m128d invc, logc;
    entries (index, invc, logc);
    const __m128d low = corePlain (_mm_cvtps_pd (s.z), invc, logc, _mm_cvtepi32_pd (s.exponent));
    entries (index + 2, invc, logc);
    const __m128d high = corePlain (_mm_cvtps_pd (_mm_movehl_ps (s.z, s.z)), invc, logc,
                                    _mm_cvtepi32_pd (_mm_shuffle_epi32 (s.exponent, _MM_SHUFFLE (1, 0, 3, 2))));
    return finish (x, s, _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high)));
}

/** log10f of each of four lanes, bit for bit, for the library's logf with FMA (needs FMA and AVX2). */
__attribute__ ((target ("avx2,fma"))) inline __m128 log10x4Fused (__m128 x) noexcept
{
    using namespace vectorLog10;
    const Split s = split (x);
    const __m128i pairs = _mm_slli_epi32 (s.index, 1);
    const __m256d all = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));
    const __m256d invc = _mm256_mask_i32gather_pd (_mm256_setzero_pd(), &table[0].invc, pairs, all, 8);
    const __m256d logc = _mm256_mask_i32gather_pd (_mm256_setzero_pd(), &table[0].logc, pairs, all, 8);
    const __m256d lg = coreFused (_mm256_cvtps_pd (s.z), invc, logc, _mm256_cvtepi32_pd (s.exponent));
    return finish (x, s, _mm256_cvtpd_ps (lg));
}

/** True where the C library runs its logf with FMA: a CPU with FMA and AVX2. */
inline const bool log10UsesFused = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("avx2");
}();

namespace vectorLog10
{
    /** out[i] = log10f (in[i]) for n values with the given four-lane routine; in and out may be the same. */
    template <__m128 (*log10x4) (__m128)>
    inline __attribute__ ((always_inline)) void run (const float* in, float* out, int n) noexcept
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps (out + i, log10x4 (_mm_loadu_ps (in + i)));

        const int rest = n - i;
        if (rest > 0)
        {
            alignas (16) float lanes[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
            for (int j = 0; j < rest && j < 4; ++j)
                lanes[j] = in[i + j];
            _mm_store_ps (lanes, log10x4 (_mm_load_ps (lanes)));
            for (int j = 0; j < rest && j < 4; ++j)
                out[i + j] = lanes[j];
        }
    }

    /** The block loop around the plain routine. */
    inline void blockPlain (const float* in, float* out, int n) noexcept
    {
        run<log10x4Plain> (in, out, n);
    }

    /** The block loop around the fused routine. */
    __attribute__ ((target ("avx2,fma"))) inline void blockFused (const float* in, float* out, int n) noexcept
    {
        run<log10x4Fused> (in, out, n);
    }
} // namespace vectorLog10

/** out[i] = log10f (in[i]) for n values, bit for bit, with the variant the C library uses on this CPU;
    in and out may be the same array. */
inline void log10Block (const float* in, float* out, int n) noexcept
{
    if (log10UsesFused)
        vectorLog10::blockFused (in, out, n);
    else
        vectorLog10::blockPlain (in, out, n);
}
} // namespace QEL
