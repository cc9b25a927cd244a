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
template <__m128 (*lanes4) (__m128)>
inline __attribute__ ((always_inline)) void paddedTail (const float* in, float* out, int n, float pad) noexcept
{
    alignas (16) float padded[4] = { pad, pad, pad, pad };
    for (int j = 0; j < n && j < 4; ++j)
        padded[j] = in[j];
    _mm_store_ps (padded, lanes4 (_mm_load_ps (padded)));
    for (int j = 0; j < n && j < 4; ++j)
        out[j] = padded[j];
}

/** out[i] = lanes4 (in[i]) for n values, four at a time, then the padded tail; in and out may be the same. */
template <__m128 (*lanes4) (__m128)>
inline __attribute__ ((always_inline)) void blockBy4 (const float* in, float* out, int n, float pad) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (out + i, lanes4 (_mm_loadu_ps (in + i)));
    paddedTail<lanes4> (in + i, out + i, n - i, pad);
}

/** The same eight at a time, then four, then the padded tail (only in a region built for AVX2). */
template <__m256 (*lanes8) (__m256), __m128 (*lanes4) (__m128)>
inline __attribute__ ((always_inline)) void blockBy8 (const float* in, float* out, int n, float pad) noexcept
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps (out + i, lanes8 (_mm256_loadu_ps (in + i)));
    blockBy4<lanes4> (in + i, out + i, n - i, pad);
}
