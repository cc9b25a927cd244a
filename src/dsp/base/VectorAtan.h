#pragma once

#include <cstdint>
#include <immintrin.h>

namespace QEL
{
/** The arc tangent of four or eight floats at once, giving for every float the very same bits as the C
    library's atanf on this platform (glibc's single-precision routine for x86-64), under any denormal
    flags: the same constants, the same branch bounds and the same float operations in the same order,
    with selects in place of branches. Each lane computes its reduction's quotient with one shared
    division. */
namespace vectorAtan
{
    /** Four and eight float lanes, and integer lanes of the same widths. */
    using Floats4 = float __attribute__ ((vector_size (16)));
    using Ints4 = int __attribute__ ((vector_size (16)));
    using Floats8 = float __attribute__ ((vector_size (32)));
    using Ints8 = int __attribute__ ((vector_size (32)));

    namespace baseline
    {
#include "dsp/base/VectorAtanLanes.h"
    } // namespace baseline

#pragma GCC push_options
#pragma GCC target("avx2")
    namespace avx2
    {
#include "dsp/base/VectorAtanLanes.h"
    } // namespace avx2
#pragma GCC pop_options

    /** out[i] = atanf (in[i]) for the last n < 4 values, through one padded vector. */
    inline __attribute__ ((always_inline)) void tail (const float* in, float* out, int n) noexcept
    {
        Floats4 padded {};
        for (int j = 0; j < n && j < 4; ++j)
            padded[j] = in[j];
        padded = baseline::lanes<Floats4, Ints4> (padded);
        for (int j = 0; j < n && j < 4; ++j)
            out[j] = padded[j];
    }

    /** The block loop, four lanes at a time (baseline x86-64). */
    inline void blockOf4 (const float* in, float* out, int n) noexcept
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps (out + i, (__m128) baseline::lanes<Floats4, Ints4> ((Floats4) _mm_loadu_ps (in + i)));
        tail (in + i, out + i, n - i);
    }

    /** The block loop, eight lanes at a time (needs AVX2): the same operations, so the same bits. */
    __attribute__ ((target ("avx2"))) inline void blockOf8 (const float* in, float* out, int n) noexcept
    {
        int i = 0;
        for (; i + 8 <= n; i += 8)
            _mm256_storeu_ps (out + i, (__m256) avx2::lanes<Floats8, Ints8> ((Floats8) _mm256_loadu_ps (in + i)));
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps (out + i, (__m128) avx2::lanes<Floats4, Ints4> ((Floats4) _mm_loadu_ps (in + i)));
        tail (in + i, out + i, n - i);
    }

    /** True on CPUs with AVX2, where blocks run eight lanes at a time. */
    inline const bool eightLanes = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
} // namespace vectorAtan

/** atanf of each of four lanes, bit for bit. */
inline __m128 atan4 (__m128 x) noexcept
{
    return (__m128) vectorAtan::baseline::lanes<vectorAtan::Floats4, vectorAtan::Ints4> ((vectorAtan::Floats4) x);
}

/** out[i] = atanf (in[i]) for n values, bit for bit; in and out may be the same array. */
inline void atanBlock (const float* in, float* out, int n) noexcept
{
    if (vectorAtan::eightLanes)
        vectorAtan::blockOf8 (in, out, n);
    else
        vectorAtan::blockOf4 (in, out, n);
}
} // namespace QEL
