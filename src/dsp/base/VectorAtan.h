#pragma once

#include "dsp/base/VectorCpu.h"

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
    using namespace vectorCpu;

    namespace baseline
    {
#include "dsp/base/VectorAtanLanes.h"

        /** atanf of each of four lanes, bit for bit (baseline x86-64). */
        inline __attribute__ ((always_inline)) __m128 lanes4 (__m128 x) noexcept
        {
            return (__m128) lanes<Floats4, Ints4> ((Floats4) x);
        }
    } // namespace baseline

#pragma GCC push_options
#pragma GCC target("avx2")
    namespace avx2
    {
#include "dsp/base/VectorAtanLanes.h"

        /** atanf of each of four lanes, bit for bit (AVX2). */
        inline __attribute__ ((always_inline)) __m128 lanes4 (__m128 x) noexcept
        {
            return (__m128) lanes<Floats4, Ints4> ((Floats4) x);
        }

        /** atanf of each of eight lanes, bit for bit (AVX2). */
        inline __attribute__ ((always_inline)) __m256 lanes8 (__m256 x) noexcept
        {
            return (__m256) lanes<Floats8, Ints8> ((Floats8) x);
        }
    } // namespace avx2
#pragma GCC pop_options

    /** The block loop, four lanes at a time (baseline x86-64). */
    inline void blockOf4 (const float* in, float* out, int n) noexcept
    {
        baseline::blockBy4<baseline::lanes4> (in, out, n, 0.0f);
    }

    /** The block loop, eight lanes at a time (needs AVX2): the same operations, so the same bits. */
    __attribute__ ((target ("avx2"))) inline void blockOf8 (const float* in, float* out, int n) noexcept
    {
        avx2::blockBy8<avx2::lanes8, avx2::lanes4> (in, out, n, 0.0f);
    }
} // namespace vectorAtan

/** atanf of each of four lanes, bit for bit. */
inline __m128 atan4 (__m128 x) noexcept
{
    return vectorAtan::baseline::lanes4 (x);
}

// Only in[0, n) is read; an array the caller filled that far and no further is not "maybe uninitialized",
// as GCC guesses when it sees the whole array passed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
/** out[i] = atanf (in[i]) for n values, bit for bit; in and out may be the same array. */
inline void atanBlock (const float* in, float* out, int n) noexcept
{
    if (vectorCpu::hasAvx2)
        vectorAtan::blockOf8 (in, out, n);
    else
        vectorAtan::blockOf4 (in, out, n);
}
#pragma GCC diagnostic pop
} // namespace QEL
