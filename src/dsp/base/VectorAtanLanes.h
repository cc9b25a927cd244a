// The lane-wise arc tangent, written once for any vector width. VectorAtan.h includes this file twice: once
// for the baseline instruction set and once inside a region built for AVX2 (on x86-64), so that eight-lane
// vectors never cross a function built without AVX. No include guard, on purpose.

#include "dsp/base/VectorLaneOps.h"

/** The odd polynomial's correction x * (s1 + s2), with z = x^2 and w = z^2 split into even and odd parts. */
template <typename F, typename I> inline __attribute__ ((always_inline)) F polynomial (F x) noexcept
{
    const F z = x * x;
    const F w = z * z;
    F s1 = constant<F, I> (0x3c8569d7) * w;
    s1 = (s1 + constant<F, I> (0x3d4bda59)) * w;
    s1 = (s1 + constant<F, I> (0x3d886b35)) * w;
    s1 = (s1 + constant<F, I> (0x3dba2e6e)) * w;
    s1 = (s1 + constant<F, I> (0x3e124925)) * w;
    s1 = (s1 + constant<F, I> (0x3eaaaaab)) * z;

    F s2 = constant<F, I> (0xbd15a221) * w;
    s2 = (s2 - constant<F, I> (0x3d6ef16b)) * w;
    s2 = (s2 - constant<F, I> (0x3d9d8795)) * w;
    s2 = (s2 - constant<F, I> (0x3de38e38)) * w;
    s2 = (s2 - constant<F, I> (0x3e4ccccd)) * w;
    return (s1 + s2) * x;
}

/** atanf of every lane, for any width of F (floats) and I (ints of the same width). */
template <typename F, typename I> inline __attribute__ ((always_inline)) F lanes (F x) noexcept
{
    const I bits = (I) x;
    const I sign = bits & splat<I> (0x80000000u);
    const I ix = bits & splat<I> (0x7fffffff);
    const F ax = (F) ix;
    const F one = constant<F, I> (0x3f800000);

    // |x| in [7/16, 11/16), [11/16, 19/16), [19/16, 39/16) and above: four reductions as quotients.
    const I from1 = ix > splat<I> (0x3f2fffff), from2 = ix > splat<I> (0x3f97ffff), from3 = ix > splat<I> (0x401bffff);
    const F oneAndHalf = constant<F, I> (0x3fc00000);
    F num = select (from1, ax - one, (ax + ax) - one);
    F den = select (from1, ax + one, ax + constant<F, I> (0x40000000));
    num = select (from2, ax - oneAndHalf, num);
    den = select (from2, ax * oneAndHalf + one, den);
    num = select (from3, constant<F, I> (0xbf800000), num);
    den = select (from3, ax, den);

    // Below 7/16 the polynomial takes x itself.
    const I small = ix < splat<I> (0x3ee00000);
    const F t = select (small, x, num / den);
    const F p = polynomial<F, I> (t);

    F hi = select (from1, constant<F, I> (0x3f490fda), constant<F, I> (0x3eed6338));
    F lo = select (from1, constant<F, I> (0x33222168), constant<F, I> (0x31ac3769));
    hi = select (from2, constant<F, I> (0x3f7b985e), hi);
    lo = select (from2, constant<F, I> (0x33140fb4), lo);
    hi = select (from3, constant<F, I> (0x3fc90fda), hi);
    lo = select (from3, constant<F, I> (0x33a22168), lo);
    const F reduced = hi - ((p - lo) - t);
    F result = select (small, t - p, (F) ((I) reduced ^ sign));

    // Tiny x is its own arc tangent; from 2^25 up the result is +-pi/2 rounded; NaN stays NaN.
    result = select (ix < splat<I> (0x31000000), x, result);
    const F halfPi = constant<F, I> (0x33a22168) + constant<F, I> (0x3fc90fda);
    const F minusHalfPi = constant<F, I> (0xbfc90fda) - constant<F, I> (0x33a22168);
    result = select (ix > splat<I> (0x4bffffff), select (bits < I {}, minusHalfPi, halfPi), result);
    return select (ix > splat<I> (0x7f800000), x + x, result);
}
