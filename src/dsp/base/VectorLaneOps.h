// Lane helpers and block loops for the vector maths routines written over GCC vector types (F floats, I ints
// of the same width). Included inside each routine's namespaces, once per instruction set, like the routines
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

/** out[i] = lanes4 (in[i]) for the last n < 4 values, through one padded vector whose spare lanes hold pad. */
template <::QEL::vectorCpu::Floats4 (*lanes4) (::QEL::vectorCpu::Floats4)>
inline __attribute__ ((always_inline)) void paddedTail (const float* in, float* out, int n, float pad) noexcept
{
    ::QEL::vectorCpu::Floats4 padded = { pad, pad, pad, pad };
    for (int j = 0; j < n && j < 4; ++j)
        padded[j] = in[j];
    padded = lanes4 (padded);
    for (int j = 0; j < n && j < 4; ++j)
        out[j] = padded[j];
}

/** out[i] = lanes4 (in[i]) for n values, four at a time, then the padded tail; in and out may be the same. */
template <::QEL::vectorCpu::Floats4 (*lanes4) (::QEL::vectorCpu::Floats4)>
inline __attribute__ ((always_inline)) void blockBy4 (const float* in, float* out, int n, float pad) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        ::QEL::vectorCpu::Floats4 lanes;
        std::memcpy (&lanes, in + i, sizeof (lanes));
        lanes = lanes4 (lanes);
        std::memcpy (out + i, &lanes, sizeof (lanes));
    }
    paddedTail<lanes4> (in + i, out + i, n - i, pad);
}

/** The same eight at a time, then four, then the padded tail (in a region built for AVX2 on x86-64). */
template <::QEL::vectorCpu::Floats8 (*lanes8) (::QEL::vectorCpu::Floats8),
          ::QEL::vectorCpu::Floats4 (*lanes4) (::QEL::vectorCpu::Floats4)>
inline __attribute__ ((always_inline)) void blockBy8 (const float* in, float* out, int n, float pad) noexcept
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        ::QEL::vectorCpu::Floats8 lanes;
        std::memcpy (&lanes, in + i, sizeof (lanes));
        lanes = lanes8 (lanes);
        std::memcpy (out + i, &lanes, sizeof (lanes));
    }
    blockBy4<lanes4> (in + i, out + i, n - i, pad);
}
