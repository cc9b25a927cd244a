#pragma once

// What the vector maths routines share outside their instruction-set regions: the GCC vector types they
// compute in and the CPU features that choose their block loops.
namespace QEL::vectorCpu
{
/** Four float lanes. */
using Floats4 = float __attribute__ ((vector_size (16)));
/** Four int lanes. */
using Ints4 = int __attribute__ ((vector_size (16)));
/** Eight float lanes. */
using Floats8 = float __attribute__ ((vector_size (32)));
/** Eight int lanes. */
using Ints8 = int __attribute__ ((vector_size (32)));

/** True on CPUs with AVX2. */
inline const bool hasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();

/** True on CPUs with FMA and AVX2, where the C library runs its maths routines' fused variants. */
inline const bool libraryUsesFused = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("fma") && __builtin_cpu_supports ("avx2");
}();
} // namespace QEL::vectorCpu
