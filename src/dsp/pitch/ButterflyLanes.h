#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace stftpitchshift
{
/** The butterfly helpers the complex and the real transforms share, on split real and imaginary parts. A
    Value is one value or a whole vector of lanes ([[gnu::vector_size]]), each lane computed as a single
    value is; a twiddle is a value of the same kind or one value for every lane. */

/** One radix-2 butterfly: (r1, i1) and (r2, i2) combined with the twiddle (wr, wi). */
template <typename Value, typename Twiddle>
inline void butterfly (Value& r1, Value& i1, Value& r2, Value& i2, const Twiddle& wr, const Twiddle& wi) noexcept
{
    const Value tr = r2 * wr - i2 * wi;
    const Value ti = r2 * wi + i2 * wr;
    r2 = r1 - tr;
    i2 = i1 - ti;
    r1 += tr;
    i1 += ti;
}

/** The first two stages of a group of four bit-reversed points: span 1 with (w0r, w0i), span 2 with
    (w1r, w1i) and (w2r, w2i). */
template <typename Value, typename T>
[[gnu::always_inline]] inline void quadButterflies (Value& r0, Value& i0, Value& r1, Value& i1, Value& r2, Value& i2,
                                                    Value& r3, Value& i3, T w0r, T w0i, T w1r, T w1i, T w2r,
                                                    T w2i) noexcept
{
    butterfly (r0, i0, r1, i1, w0r, w0i);
    butterfly (r2, i2, r3, i3, w0r, w0i);
    butterfly (r0, i0, r2, i2, w1r, w1i);
    butterfly (r1, i1, r3, i3, w2r, w2i);
}

/** A value, or a vector of lanes, from p on into v. */
template <typename Value, typename T> [[gnu::always_inline]] inline void loadLanes (Value& v, const T* p) noexcept
{
    std::memcpy (&v, p, sizeof (Value));
}

/** Four vectors of lanes from p, p + span, p + 2 span and p + 3 span. */
template <typename Lanes, typename T>
[[gnu::always_inline]] inline void loadQuarters (const T* p, std::size_t span, Lanes& a, Lanes& b, Lanes& c,
                                                 Lanes& d) noexcept
{
    std::memcpy (&a, p, sizeof (Lanes));
    std::memcpy (&b, p + span, sizeof (Lanes));
    std::memcpy (&c, p + 2 * span, sizeof (Lanes));
    std::memcpy (&d, p + 3 * span, sizeof (Lanes));
}

/** Four vectors of lanes into p, p + span, p + 2 span and p + 3 span. */
template <typename Lanes, typename T>
[[gnu::always_inline]] inline void storeQuarters (T* p, std::size_t span, const Lanes& a, const Lanes& b,
                                                  const Lanes& c, const Lanes& d) noexcept
{
    std::memcpy (p, &a, sizeof (Lanes));
    std::memcpy (p + span, &b, sizeof (Lanes));
    std::memcpy (p + 2 * span, &c, sizeof (Lanes));
    std::memcpy (p + 3 * span, &d, sizeof (Lanes));
}

/** Loads a run of lanes of four quarters span apart from re and im, calls butterflies (r0, i0, ..., r3, i3)
    on them in registers and stores them back. */
template <typename Lanes, typename T, typename Butterflies>
[[gnu::always_inline]] inline void withQuarters (T* re, T* im, std::size_t span, Butterflies&& butterflies) noexcept
{
    Lanes r0, r1, r2, r3, i0, i1, i2, i3;
    loadQuarters (re, span, r0, r1, r2, r3);
    loadQuarters (im, span, i0, i1, i2, i3);
    butterflies (r0, i0, r1, i1, r2, i2, r3, i3);
    storeQuarters (re, span, r0, r1, r2, r3);
    storeQuarters (im, span, i0, i1, i2, i3);
}

/** The full stages of span and 2 span (a multiple of the lanes) of a size-point transform as one pass over
    groups of 4 span points, each run of lanes going through both stages in registers. The stages' twiddles
    lie one stage after the other (a stage of span s from s - 1 on); adjustImag (vector) turns the stored
    imaginary twiddles into those used, in place. */
template <typename Lanes, typename T, typename AdjustImag>
inline void stagePairPass (T* workReal, T* workImag, std::size_t size, std::size_t span, const T* twiddleReal,
                           const T* twiddleImag, AdjustImag&& adjustImag) noexcept
{
    constexpr std::size_t lanes = sizeof (Lanes) / sizeof (T);
    const T* wr = twiddleReal + span - 1;
    const T* wi = twiddleImag + span - 1;
    const T* wr2 = twiddleReal + 2 * span - 1;
    const T* wi2 = twiddleImag + 2 * span - 1;

    for (std::size_t start = 0; start < size; start += 4 * span)
        for (std::size_t j = 0; j < span; j += lanes)
        {
            Lanes ar, ai, br, bi, cr, ci;
            loadLanes (ar, wr + j);
            loadLanes (ai, wi + j);
            loadLanes (br, wr2 + j);
            loadLanes (bi, wi2 + j);
            loadLanes (cr, wr2 + span + j);
            loadLanes (ci, wi2 + span + j);
            adjustImag (ai);
            adjustImag (bi);
            adjustImag (ci);

            withQuarters<Lanes> (
                workReal + start + j, workImag + start + j, span,
                [&] (Lanes& r0, Lanes& i0, Lanes& r1, Lanes& i1, Lanes& r2, Lanes& i2, Lanes& r3, Lanes& i3)
                {
                    butterfly (r0, i0, r1, i1, ar, ai);
                    butterfly (r2, i2, r3, i3, ar, ai);
                    butterfly (r0, i0, r2, i2, br, bi);
                    butterfly (r1, i1, r3, i3, cr, ci);
                });
        }
}

/** A group of four points into re and im at 0 to 3, part by part. */
template <typename T>
[[gnu::always_inline]] inline void storeQuad (T* re, T* im, T r0, T i0, T r1, T i1, T r2, T i2, T r3, T i3) noexcept
{
    re[0] = r0;
    im[0] = i0;
    re[1] = r1;
    im[1] = i1;
    re[2] = r2;
    im[2] = i2;
    re[3] = r3;
    im[3] = i3;
}

/** Stores lane l's quad (a[l], b[l], c[l], d[l]) at 4 quadOf[r + l] of out, for one value or a vector of
    eight lanes (transposed in registers, each half of a shuffled vector one lane's quad). */
template <typename Value, typename T>
[[gnu::always_inline]] inline void scatterQuads (T* out, const std::size_t* quadOf, std::size_t r, const Value& a,
                                                 const Value& b, const Value& c, const Value& d) noexcept
{
    if constexpr (std::is_same_v<Value, T>)
    {
        T* quad = out + 4 * quadOf[r];
        quad[0] = a;
        quad[1] = b;
        quad[2] = c;
        quad[3] = d;
    }
    else
    {
        static_assert (sizeof (Value) == 8 * sizeof (T), "the transpose is written for eight lanes");
        const Value ab02 = __builtin_shufflevector (a, b, 0, 8, 1, 9, 4, 12, 5, 13);
        const Value ab13 = __builtin_shufflevector (a, b, 2, 10, 3, 11, 6, 14, 7, 15);
        const Value cd02 = __builtin_shufflevector (c, d, 0, 8, 1, 9, 4, 12, 5, 13);
        const Value cd13 = __builtin_shufflevector (c, d, 2, 10, 3, 11, 6, 14, 7, 15);
        const Value quads[4] = { __builtin_shufflevector (ab02, cd02, 0, 1, 8, 9, 4, 5, 12, 13),
                                 __builtin_shufflevector (ab02, cd02, 2, 3, 10, 11, 6, 7, 14, 15),
                                 __builtin_shufflevector (ab13, cd13, 0, 1, 8, 9, 4, 5, 12, 13),
                                 __builtin_shufflevector (ab13, cd13, 2, 3, 10, 11, 6, 7, 14, 15) };
        const T* lane = reinterpret_cast<const T*> (quads);

        // quads[q] holds the quads of lanes q (first half) and q + 4 (second half).
        for (std::size_t q = 0; q < 4; ++q)
        {
            std::memcpy (out + 4 * quadOf[r + q], lane + 8 * q, 4 * sizeof (T));
            std::memcpy (out + 4 * quadOf[r + q + 4], lane + 8 * q + 4, 4 * sizeof (T));
        }
    }
}
} // namespace stftpitchshift
