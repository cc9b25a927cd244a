#pragma once

#include "dsp/base/VectorCpu.h"

#include <cstdint>

namespace QEL
{
/** The arc tangent of four or eight floats at once, giving for every float the very same bits as glibc's
    single-precision atanf (x86-64's), under any denormal flags: the same constants, the same branch bounds
    and the same float operations in the same order, with selects in place of branches. Each lane computes
    its reduction's quotient with one shared division. The lanes are generic vectors, so every processor
    runs the same operations; on x86-64 the block loop is also built for AVX2, eight lanes at a time. */
namespace vectorAtan
{
    using namespace vectorCpu;

    namespace baseline
    {
#include "dsp/base/VectorAtanLanes.h"

        /** atanf of each of four lanes, bit for bit (baseline instruction set). */
        inline __attribute__ ((always_inline)) Floats4 lanes4 (Floats4 x) noexcept
        {
            return lanes<Floats4, Ints4> (x);
        }
    } // namespace baseline

#if TESSARO_X86_VARIANTS
#pragma GCC push_options
#pragma GCC target("avx2")
    namespace avx2
    {
#include "dsp/base/VectorAtanLanes.h"

        /** atanf of each of four lanes, bit for bit (AVX2). */
        inline __attribute__ ((always_inline)) Floats4 lanes4 (Floats4 x) noexcept
        {
            return lanes<Floats4, Ints4> (x);
        }

        /** atanf of each of eight lanes, bit for bit (AVX2). */
        inline __attribute__ ((always_inline)) Floats8 lanes8 (Floats8 x) noexcept
        {
            return lanes<Floats8, Ints8> (x);
        }
    } // namespace avx2
#pragma GCC pop_options
#endif

    /** The block loop, four lanes at a time (any processor). */
    inline void blockOf4 (const float* in, float* out, int n) noexcept
    {
        baseline::blockBy4<baseline::lanes4> (in, out, n, 0.0f);
    }

#if TESSARO_X86_VARIANTS
    /** The block loop, eight lanes at a time (needs AVX2): the same operations, so the same bits. */
    __attribute__ ((target ("avx2"))) inline void blockOf8 (const float* in, float* out, int n) noexcept
    {
        avx2::blockBy8<avx2::lanes8, avx2::lanes4> (in, out, n, 0.0f);
    }
#endif
} // namespace vectorAtan

/** atanf of each of four lanes, bit for bit. */
inline vectorCpu::Floats4 atan4 (vectorCpu::Floats4 x) noexcept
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
#if TESSARO_X86_VARIANTS
    if (vectorCpu::useAvx2())
    {
        vectorAtan::blockOf8 (in, out, n);
        return;
    }
#endif
    vectorAtan::blockOf4 (in, out, n);
}
#pragma GCC diagnostic pop
} // namespace QEL
