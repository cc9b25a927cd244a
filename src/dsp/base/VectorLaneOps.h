// Lane helpers for the vector maths routines written over GCC vector types (F floats, I ints of the same
// width). Included inside each routine's namespaces, once per instruction set, like the routines
// themselves. No include guard, on purpose.

/** An integer in every lane. */
template <typename I> inline __attribute__ ((always_inline)) I splat (std::uint32_t value) noexcept
{
    return I {} + (int) value;
}

/** A float constant given by its bits, in every lane. */
template <typename F, typename I> inline __attribute__ ((always_inline)) F constant (std::uint32_t bits) noexcept
{
    return (F) splat<I> (bits);
}

/** Lanes where the mask is set take a, the others b. */
template <typename F, typename I> inline __attribute__ ((always_inline)) F select (I mask, F a, F b) noexcept
{
    return (F) ((mask & (I) a) | (~mask & (I) b));
}
