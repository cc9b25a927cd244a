#pragma once

#include <cstdint>
#include <emmintrin.h>

namespace QEL
{
/** The arc tangent of four floats at once, giving for every float the very same bits as the C library's
    atanf on this platform (glibc's single-precision routine for x86-64), under any denormal flags: the
    same constants, the same branch bounds and the same float operations in the same order, with
    selects in place of branches. Each lane computes its reduction's quotient with one shared division. */
namespace vectorAtan
{
    /** A float constant given by its bits, in all four lanes. */
    inline __m128 constant (std::uint32_t bits) noexcept
    {
        return _mm_castsi128_ps (_mm_set1_epi32 ((int) bits));
    }

    /** Lanes where the integer mask is set take a, the others b. */
    inline __m128 select (__m128i mask, __m128 a, __m128 b) noexcept
    {
        const __m128 m = _mm_castsi128_ps (mask);
        return _mm_or_ps (_mm_and_ps (m, a), _mm_andnot_ps (m, b));
    }

    /** Integer mask of the lanes whose magnitude bits are above a bound. */
    inline __m128i above (__m128i magnitude, std::uint32_t bound) noexcept
    {
        return _mm_cmpgt_epi32 (magnitude, _mm_set1_epi32 ((int) bound));
    }

    /** The odd polynomial's correction x * (s1 + s2), with z = x^2 and w = z^2 split into even and odd parts. */
    inline __m128 polynomial (__m128 x) noexcept
    {
        const __m128 z = _mm_mul_ps (x, x);
        const __m128 w = _mm_mul_ps (z, z);

        __m128 s1 = _mm_mul_ps (constant (0x3c8569d7), w);
        s1 = _mm_mul_ps (_mm_add_ps (s1, constant (0x3d4bda59)), w);
        s1 = _mm_mul_ps (_mm_add_ps (s1, constant (0x3d886b35)), w);
        s1 = _mm_mul_ps (_mm_add_ps (s1, constant (0x3dba2e6e)), w);
        s1 = _mm_mul_ps (_mm_add_ps (s1, constant (0x3e124925)), w);
        s1 = _mm_mul_ps (_mm_add_ps (s1, constant (0x3eaaaaab)), z);

        __m128 s2 = _mm_mul_ps (constant (0xbd15a221), w);
        s2 = _mm_mul_ps (_mm_sub_ps (s2, constant (0x3d6ef16b)), w);
        s2 = _mm_mul_ps (_mm_sub_ps (s2, constant (0x3d9d8795)), w);
        s2 = _mm_mul_ps (_mm_sub_ps (s2, constant (0x3de38e38)), w);
        s2 = _mm_mul_ps (_mm_sub_ps (s2, constant (0x3e4ccccd)), w);

        return _mm_mul_ps (_mm_add_ps (s1, s2), x);
    }
} // namespace vectorAtan

/** atanf of each of four lanes, bit for bit. */
inline __m128 atan4 (__m128 x) noexcept
{
    using namespace vectorAtan;
    const __m128i bits = _mm_castps_si128 (x);
    const __m128i sign = _mm_and_si128 (bits, _mm_set1_epi32 ((int) 0x80000000u));
    const __m128i ix = _mm_and_si128 (bits, _mm_set1_epi32 (0x7fffffff));
    const __m128 ax = _mm_castsi128_ps (ix);
    const __m128 one = constant (0x3f800000);

    // |x| in [7/16, 11/16), [11/16, 19/16), [19/16, 39/16) and above: four reductions as quotients.
    const __m128i from1 = above (ix, 0x3f2fffff), from2 = above (ix, 0x3f97ffff), from3 = above (ix, 0x401bffff);
    const __m128 oneAndHalf = constant (0x3fc00000);
    __m128 num = _mm_sub_ps (_mm_add_ps (ax, ax), one);
    __m128 den = _mm_add_ps (ax, constant (0x40000000));
    num = select (from1, _mm_sub_ps (ax, one), num);
    den = select (from1, _mm_add_ps (ax, one), den);
    num = select (from2, _mm_sub_ps (ax, oneAndHalf), num);
    den = select (from2, _mm_add_ps (_mm_mul_ps (ax, oneAndHalf), one), den);
    num = select (from3, constant (0xbf800000), num);
    den = select (from3, ax, den);

    // Below 7/16 the polynomial takes x itself.
    const __m128i small = _mm_cmplt_epi32 (ix, _mm_set1_epi32 (0x3ee00000));
    const __m128 t = select (small, x, _mm_div_ps (num, den));
    const __m128 p = polynomial (t);

    __m128 hi = select (from1, constant (0x3f490fda), constant (0x3eed6338));
    __m128 lo = select (from1, constant (0x33222168), constant (0x31ac3769));
    hi = select (from2, constant (0x3f7b985e), hi);
    lo = select (from2, constant (0x33140fb4), lo);
    hi = select (from3, constant (0x3fc90fda), hi);
    lo = select (from3, constant (0x33a22168), lo);
    const __m128 reduced = _mm_sub_ps (hi, _mm_sub_ps (_mm_sub_ps (p, lo), t));
    __m128 result = _mm_xor_ps (reduced, _mm_castsi128_ps (sign));
    result = select (small, _mm_sub_ps (t, p), result);

    // Tiny x is its own arc tangent; from 2^25 up the result is +-pi/2 rounded; NaN stays NaN.
    result = select (_mm_cmplt_epi32 (ix, _mm_set1_epi32 (0x31000000)), x, result);
    const __m128 halfPi = _mm_add_ps (constant (0x33a22168), constant (0x3fc90fda));
    const __m128 minusHalfPi = _mm_sub_ps (constant (0xbfc90fda), constant (0x33a22168));
    const __m128i negative = _mm_cmplt_epi32 (bits, _mm_setzero_si128());
    result = select (above (ix, 0x4bffffff), select (negative, minusHalfPi, halfPi), result);
    return select (above (ix, 0x7f800000), _mm_add_ps (x, x), result);
}

/** atanf of two values in place, as one vector. */
inline void atanPair (float& a, float& b) noexcept
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, atan4 (_mm_setr_ps (a, b, 0.0f, 0.0f)));
    a = lanes[0];
    b = lanes[1];
}

/** out[i] = atanf (in[i]) for n values, bit for bit; in and out may be the same array. */
inline void atanBlock (const float* in, float* out, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (out + i, atan4 (_mm_loadu_ps (in + i)));

    const int rest = n - i;
    if (rest > 0)
    {
        alignas (16) float lanes[4] = {};
        for (int j = 0; j < rest && j < 4; ++j)
            lanes[j] = in[i + j];
        _mm_store_ps (lanes, atan4 (_mm_load_ps (lanes)));
        for (int j = 0; j < rest && j < 4; ++j)
            out[i + j] = lanes[j];
    }
}
} // namespace QEL
