// The float part of the lane-wise log10f, written once for any vector width: the wrapper's exponent split
// and special values, and logf's reduction of the mantissa. VectorLog10.h includes this file twice: once
// for the baseline instruction set and once inside a region built for AVX2 and FMA (on x86-64). No include guard, on
// purpose.

#include "dsp/base/VectorLaneOps.h"

/** What logf gets for each lane and what the caller keeps: the mantissa m in [0.5, 2) and the exponent y
    of x = m * 2^y, then logf's own split of m into its table index, its exponent and the reduced z. */
template <typename F, typename I> struct Split
{
    F y;
    I mantissa;
    I index;
    I exponent;
    F z;
};

/** The log10 wrapper's exponent split (subnormals rescaled by 2^25 first) and logf's reduction of m. */
template <typename F, typename I> inline __attribute__ ((always_inline)) Split<F, I> split (F x) noexcept
{
    const I hx = (I) x;
    const I subnormal = (hx < splat<I> (0x00800000)) & (hx > I {});
    const I scaled = (I) (x * constant<F, I> (0x4c000000));
    const I bits = (subnormal & scaled) | (~subnormal & hx);

    I k = (subnormal & splat<I> ((std::uint32_t) -25)) + ((bits >> 23) - 127);
    const I negative = (k >> 31) & 1;
    k += negative;
    const I m = (bits & 0x7fffff) | ((0x7f - negative) << 23);

    const I tmp = m - 0x3f330000;
    const I iz = m - (tmp & splat<I> (0xff800000u));
    return { __builtin_convertvector(k, F), m, (tmp >> 19) & 15, tmp >> 23, (F) iz };
}

/** log10 from logf (m) and the split: logf (m) / ln 10 + y log10 (2) in two parts, then the special
    values: m = 1 gives logf 0, infinity and NaN pass through x + x, and from 0 down (as the flags compare)
    the wrapper's -inf for zero and NaN below it. */
template <typename F, typename I>
inline __attribute__ ((always_inline)) F finish (F x, const Split<F, I>& s, F logOfMantissa) noexcept
{
    const I isOne = s.mantissa == splat<I> (0x3f800000);
    const F lg = (F) (~isOne & (I) logOfMantissa);
    F result = lg * constant<F, I> (0x3ede5bd9) + s.y * constant<F, I> (0x355427db);
    result = result + s.y * constant<F, I> (0x3e9a2080);

    const I passThrough = ((I) x > splat<I> (0x7f7fffff)) | (x != x);
    result = select (passThrough, x + x, result);

    const F atOrBelowZero = select (x == F {}, constant<F, I> (0xff800000), constant<F, I> (0x7fc00000));
    return select (x <= F {}, atOrBelowZero, result);
}
