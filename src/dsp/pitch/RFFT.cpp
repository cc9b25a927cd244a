#include "dsp/pitch/RFFT.h"

#include "dsp/base/VectorCpu.h"
#include "dsp/pitch/ButterflyLanes.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

// The transforms, with their stages inlined into them, are also built for AVX2 and run where the processor
// has it: the same operations in the same order on wider vectors (no fused multiply-add), so the same values.

namespace stftpitchshift
{
namespace
{
    bool isPowerOfTwo (std::size_t n) noexcept
    {
        return n != 0 && (n & (n - 1)) == 0;
    }

    std::size_t reverseBits (std::size_t index, std::size_t count) noexcept
    {
        std::size_t reversed = 0;

        for (std::size_t bit = 1; bit < count; bit <<= 1)
        {
            reversed = (reversed << 1) | (index & 1);
            index >>= 1;
        }

        return reversed;
    }
} // namespace

template <typename T> CRFFT<T>::CRFFT (std::size_t size) : n (size), half (size / 2)
{
    if (! isPowerOfTwo (size))
        throw std::runtime_error ("The specified frame size " + std::to_string (size) + " is not a power of 2! " +
                                  "Please specify values like 1024, 2048, 4096 etc.");

    const double pi = std::numbers::pi;

    for (std::size_t k = 0; k < half / 2; ++k)
    {
        twiddleReal.push_back ((T) std::cos (-2.0 * pi * (double) k / (double) half));
        twiddleImag.push_back ((T) std::sin (-2.0 * pi * (double) k / (double) half));
    }

    for (std::size_t k = 0; k <= half; ++k)
    {
        const auto w = std::polar (1.0, -2.0 * pi * (double) k / (double) n);
        const auto factor = 0.5 * (1.0 - std::complex<double> (0.0, 1.0) * w);
        const std::complex<T> a { T (factor.real()), T (factor.imag()) };
        const std::complex<T> b = T (1) - a;
        splitReal.push_back (a.real());
        splitImag.push_back (a.imag());
        mirrorReal.push_back (b.real());
        mirrorImag.push_back (b.imag());
    }

    for (std::size_t k = 0; k < half; ++k)
        bitReversal.push_back (reverseBits (k, half));

    // Each stage's twiddles one after the other, so a stage reads them contiguously.
    for (std::size_t length = 2; length <= half; length <<= 1)
        for (std::size_t j = 0; j < length / 2; ++j)
        {
            stageReal.push_back (twiddleReal[j * (half / length)]);
            stageImag.push_back (twiddleImag[j * (half / length)]);
        }

    // The group of four positions whose first one holds z[r] after bit reversal.
    quadOf.resize (half / 4);

    for (std::size_t m = 0; m < half / 4; ++m)
        quadOf[bitReversal[4 * m]] = m;

    workReal.resize (std::max<std::size_t> (half, 1));
    workImag.resize (std::max<std::size_t> (half, 1));

    inputReal.resize (half + 1);
    inputImag.resize (half + 1);
    splitOutReal.resize (half);
    splitOutImag.resize (half);
}

template <typename T> void CRFFT<T>::transform (bool inverse)
{
    bitReverse();
    stages (1, inverse, half);
}

template <typename T> void CRFFT<T>::bitReverse() noexcept
{
    // Real and imaginary parts in separate arrays: packed complex floats stall the store-to-load
    // forwarding of every butterfly.
    T* re = workReal.data();
    T* im = workImag.data();

    for (std::size_t i = 0; i < half; ++i)
    {
        const auto j = bitReversal[i];

        if (i < j)
        {
            std::swap (re[i], re[j]);
            std::swap (im[i], im[j]);
        }
    }
}

/** The butterfly stages from span firstSpan on, computing only what the outputs [0, needed) depend on: after
    the stage of span s that is every position whose offset in its group of 2 s lies below needed, so a stage
    whose span is at least needed runs only the upper outputs of its first needed butterflies per group. */
template <typename T> void CRFFT<T>::stages (std::size_t firstSpan, bool inverse, std::size_t needed) noexcept
{
    T* re = workReal.data();
    T* im = workImag.data();
    const T sign = inverse ? T (-1) : T (1);

    if (firstSpan == 1 && half >= 4 && needed > 2)
    {
        firstQuadStages (sign);
        firstSpan = 4;
    }

    for (std::size_t span = firstSpan; span < half; span <<= 1)
    {
        // Two full stages whose spans fill whole vectors run as one pass.
        if (span % quadLanes == 0 && 2 * span < half && needed > 2 * span)
        {
            stagePair (span, sign);
            span <<= 1;
            continue;
        }

        const T* stageTwiddleReal = stageReal.data() + span - 1;
        const T* stageTwiddleImag = stageImag.data() + span - 1;

        for (std::size_t start = 0; start < half; start += 2 * span)
            if (needed <= span)
                butterflyGroupHead (re + start, im + start, re + start + span, im + start + span, stageTwiddleReal,
                                    stageTwiddleImag, sign, needed);
            else
                butterflyGroup (re + start, im + start, re + start + span, im + start + span, stageTwiddleReal,
                                stageTwiddleImag, sign, span);
    }
}

/** The full stages of span and 2 span (a multiple of the lanes) as one pass over groups of 4 span points:
    each run of lanes of the group's four quarters goes through both stages in registers, every butterfly
    with its twiddle as butterflyGroup computes it. */
template <typename T> void CRFFT<T>::stagePair (std::size_t span, T sign) noexcept
{
    stagePairPass<QuadLanes> (workReal.data(), workImag.data(), half, span, stageReal.data(), stageImag.data(),
                              [sign] (QuadLanes& w) { w = sign * w; });
}

template <typename T>
void CRFFT<T>::butterflyGroup (T* __restrict re, T* __restrict im, T* __restrict re2, T* __restrict im2,
                               const T* __restrict twiddleRe, const T* __restrict twiddleIm, T sign,
                               std::size_t span) noexcept
{
    for (std::size_t j = 0; j < span; ++j)
    {
        const T wr = twiddleRe[j];
        const T wi = sign * twiddleIm[j];
        const T vr = re2[j] * wr - im2[j] * wi;
        const T vi = re2[j] * wi + im2[j] * wr;
        re2[j] = re[j] - vr;
        im2[j] = im[j] - vi;
        re[j] += vr;
        im[j] += vi;
    }
}

/** The stages of span 1 and 2 as one pass over groups of four points, held in registers: the same
    butterflies with the same twiddles as two passes of butterflyGroup, without 3 N / 8 tiny groups. */
template <typename T> void CRFFT<T>::firstQuadStages (T sign) noexcept
{
    T* re = workReal.data();
    T* im = workImag.data();
    const T wr0 = stageReal[0], wi0 = sign * stageImag[0];
    const T wr1 = stageReal[1], wi1 = sign * stageImag[1];
    const T wr2 = stageReal[2], wi2 = sign * stageImag[2];

    for (std::size_t start = 0; start < half; start += 4)
    {
        T r0 = re[start], i0 = im[start], r1 = re[start + 1], i1 = im[start + 1];
        T r2 = re[start + 2], i2 = im[start + 2], r3 = re[start + 3], i3 = im[start + 3];
        quadButterflies (r0, i0, r1, i1, r2, i2, r3, i3, wr0, wi0, wr1, wi1, wr2, wi2);
        storeQuad (re + start, im + start, r0, i0, r1, i1, r2, i2, r3, i3);
    }
}

template <typename T>
void CRFFT<T>::butterflyGroupHead (T* __restrict re, T* __restrict im, const T* __restrict re2, const T* __restrict im2,
                                   const T* __restrict twiddleRe, const T* __restrict twiddleIm, T sign,
                                   std::size_t count) noexcept
{
    for (std::size_t j = 0; j < count; ++j)
    {
        const T wr = twiddleRe[j];
        const T wi = sign * twiddleIm[j];
        const T vr = re2[j] * wr - im2[j] * wi;
        const T vi = re2[j] * wi + im2[j] * wr;
        re[j] += vr;
        im[j] += vi;
    }
}

template <typename T> void CRFFT<T>::fft (const T* frame, std::complex<T>* dft)
{
    QEL::vectorCpu::withAvx2 (
        [&]
        {
            if (half == 0)
            {
                dft[0] = frame[0];
                return;
            }

            for (std::size_t k = 0; k < half; ++k)
            {
                workReal[k] = frame[2 * k];
                workImag[k] = frame[2 * k + 1];
            }

            transform (false);

            // dft[k] = (z a + conj (z[N/2 - k]) b) / (N / 2), with z the half-size transform (z[N/2] = z[0]); the
            // complex products are written out in the order the compiler's complex multiply uses, so the bins
            // are the same to the last bit.
            const T scale = T (1) / (T) half;
            T* out = reinterpret_cast<T*> (dft);
            splitBin (0, 0, 0, scale, out);
            splitBin (half, 0, 0, scale, out);

            const T* __restrict re = workReal.data();
            const T* __restrict im = workImag.data();
            const T* __restrict ar = splitReal.data();
            const T* __restrict ai = splitImag.data();
            const T* __restrict br = mirrorReal.data();
            const T* __restrict bi = mirrorImag.data();

            for (std::size_t k = 1; k < half; ++k)
            {
                const T zr = re[k], zi = im[k];
                const T mr = re[half - k], mi = -im[half - k];
                out[2 * k] = ((zr * ar[k] - zi * ai[k]) + (mr * br[k] - mi * bi[k])) * scale;
                out[2 * k + 1] = ((zr * ai[k] + zi * ar[k]) + (mr * bi[k] + mi * br[k])) * scale;
            }
        });
}

template <typename T> void CRFFT<T>::splitBin (std::size_t k, std::size_t i, std::size_t m, T scale, T* out) noexcept
{
    const T zr = workReal[i], zi = workImag[i];
    const T mr = workReal[m], mi = -workImag[m];
    out[2 * k] = ((zr * splitReal[k] - zi * splitImag[k]) + (mr * mirrorReal[k] - mi * mirrorImag[k])) * scale;
    out[2 * k + 1] = ((zr * splitImag[k] + zi * splitReal[k]) + (mr * mirrorImag[k] + mi * mirrorReal[k])) * scale;
}

namespace
{
    /** The real parts of fft's bins [1, end) from the half-size transform (re, im) of half points; as
        parameters the arrays are known to be apart, so the loop runs on whole vectors. */
    template <typename T>
    inline void splitRealParts (const T* __restrict re, const T* __restrict im, const T* __restrict ar,
                                const T* __restrict ai, const T* __restrict br, const T* __restrict bi,
                                T* __restrict real, std::size_t end, std::size_t half, T scale) noexcept
    {
        for (std::size_t k = 1; k < end; ++k)
        {
            const T zr = re[k], zi = im[k];
            const T mr = re[half - k], mi = -im[half - k];
            real[k] = ((zr * ar[k] - zi * ai[k]) + (mr * br[k] - mi * bi[k])) * scale;
        }
    }
} // namespace

template <typename T> void CRFFT<T>::fftRealHead (const T* frame, T* real, std::size_t nonzero, std::size_t count)
{
    QEL::vectorCpu::withAvx2 (
        [&]
        {
            if (half == 0)
            {
                real[0] = frame[0];
                return;
            }

            loadSparse (frame, std::min (nonzero, n));

            // The real part of fft's bins: bin 0 and bin N / 2 read z[0] twice, the others z[k] and z[N/2 - k].
            const T scale = T (1) / (T) half;
            const std::size_t end = std::min (count, half + 1);
            const auto realBin = [this, scale] (std::size_t k, std::size_t i, std::size_t m)
            {
                const T zr = workReal[i], zi = workImag[i];
                const T mr = workReal[m], mi = -workImag[m];
                return ((zr * splitReal[k] - zi * splitImag[k]) + (mr * mirrorReal[k] - mi * mirrorImag[k])) * scale;
            };

            if (end > 0)
                real[0] = realBin (0, 0, 0);

            splitRealParts (workReal.data(), workImag.data(), splitReal.data(), splitImag.data(), mirrorReal.data(),
                            mirrorImag.data(), real, std::min (end, half), half, scale);

            if (end > half)
                real[half] = realBin (half, 0, 0);
        });
}

/** The half-size transform of a frame that is 0 from index nonzero on, left in the workspace. Only the
    first A points z[k] = (frame[2 k], frame[2 k + 1]) can be other than 0 (A the power of two at or above
    nonzero / 2), so after bit reversal they stand at the starts of blocks of B = N / 2 / A points, the rest
    0; the stages of span below B add 0 to them and spread them over their blocks. Each block is filled with
    its value instead, and the transform goes on from span B. */
template <typename T> void CRFFT<T>::loadSparse (const T* frame, std::size_t nonzero) noexcept
{
    std::size_t points = 1;

    while (points < half && 2 * points < nonzero)
        points <<= 1;

    const std::size_t block = half / points;
    T* re = workReal.data();
    T* im = workImag.data();

    if (block == half)
    {
        std::fill (re, re + half, frame[0]);
        std::fill (im, im + half, frame[1]);
        return;
    }

    // The stage of span B reads each block's one value: every butterfly of a pair of blocks combines the
    // same two values, each with its own twiddle, as butterflyGroup would on the filled blocks.
    const T* __restrict wr = stageReal.data() + block - 1;
    const T* __restrict wi = stageImag.data() + block - 1;

    for (std::size_t start = 0; start < half; start += 2 * block)
    {
        const auto k1 = bitReversal[start];
        const auto k2 = bitReversal[start + block];
        sparseGroup (re + start, im + start, re + start + block, im + start + block, wr, wi, frame[2 * k1],
                     frame[2 * k1 + 1], frame[2 * k2], frame[2 * k2 + 1], block);
    }

    stages (2 * block, false, half);
}

template <typename T>
void CRFFT<T>::sparseGroup (T* __restrict re, T* __restrict im, T* __restrict re2, T* __restrict im2,
                            const T* __restrict twiddleRe, const T* __restrict twiddleIm, T r1, T i1, T r2, T i2,
                            std::size_t span) noexcept
{
    for (std::size_t j = 0; j < span; ++j)
    {
        const T wr = twiddleRe[j];
        const T wi = T (1) * twiddleIm[j];
        const T vr = r2 * wr - i2 * wi;
        const T vi = r2 * wi + i2 * wr;
        re2[j] = r1 - vr;
        im2[j] = i1 - vi;
        re[j] = r1 + vr;
        im[j] = i1 + vi;
    }
}

template <typename T> void CRFFT<T>::ifft (const std::complex<T>* dft, T* frame)
{
    QEL::vectorCpu::withAvx2 (
        [&]
        {
            if (half == 0)
            {
                frame[0] = dft[0].real();
                return;
            }

            splitInput (dft);
            inverseStages (half);

            for (std::size_t k = 0; k < half; ++k)
            {
                frame[2 * k] = workReal[k];
                frame[2 * k + 1] = workImag[k];
            }
        });
}

template <typename T> void CRFFT<T>::ifftHead (const std::complex<T>* dft, T* frame, std::size_t count)
{
    QEL::vectorCpu::withAvx2 (
        [&]
        {
            if (half == 0)
            {
                frame[0] = dft[0].real();
                return;
            }

            count = std::min (count, n);
            const std::size_t points = (count + 1) / 2;

            splitInput (dft);
            inverseStages (points);

            for (std::size_t k = 0; k < points; ++k)
            {
                frame[2 * k] = workReal[k];

                if (2 * k + 1 < count)
                    frame[2 * k + 1] = workImag[k];
            }
        });
}

namespace
{
    /** The products of splitInput over the bins taken apart into real and imaginary arrays of count + 1
        values; as parameters the arrays are known to be apart, so the loop runs on whole vectors. */
    template <typename T>
    inline void splitInputParts (const T* __restrict xr, const T* __restrict xi, const T* __restrict ar,
                                 const T* __restrict ai, const T* __restrict br, const T* __restrict bi,
                                 T* __restrict re, T* __restrict im, std::size_t count) noexcept
    {
        for (std::size_t k = 0; k < count; ++k)
        {
            const T mr = xr[count - k], mi = -xi[count - k];
            const T car = ar[k], cai = -ai[k], cbr = br[k], cbi = -bi[k];
            re[k] = (xr[k] * car - xi[k] * cai) + (mr * cbr - mi * cbi);
            im[k] = (xr[k] * cai + xi[k] * car) + (mr * cbi + mi * cbr);
        }
    }
} // namespace

/** The inverse's half-size input z from the bins, left in splitOutReal and splitOutImag in natural order. */
template <typename T> void CRFFT<T>::splitInput (const std::complex<T>* dft) noexcept
{
    // z[k] = dft[k] conj (a) + conj (dft[N/2 - k]) conj (b), the products written out as in fft.
    const T* in = reinterpret_cast<const T*> (dft);
    T* __restrict xr = inputReal.data();
    T* __restrict xi = inputImag.data();

    for (std::size_t k = 0; k <= half; ++k)
    {
        xr[k] = in[2 * k];
        xi[k] = in[2 * k + 1];
    }

    splitInputParts (xr, xi, splitReal.data(), splitImag.data(), mirrorReal.data(), mirrorImag.data(),
                     splitOutReal.data(), splitOutImag.data(), half);
}

/** The inverse's butterfly stages on z, computing what the outputs [0, needed) depend on, as stages does. */
template <typename T> void CRFFT<T>::inverseStages (std::size_t needed) noexcept
{
    if (half >= 4 && needed > 2)
    {
        inverseQuadStages();
        stages (4, true, needed);
    }
    else
    {
        gatherReversed();
        stages (1, true, needed);
    }
}

/** z into the workspace in bit-reversed order, as one gather: position i takes z at its reversed index. */
template <typename T> void CRFFT<T>::gatherReversed() noexcept
{
    for (std::size_t i = 0; i < half; ++i)
    {
        workReal[i] = splitOutReal[bitReversal[i]];
        workImag[i] = splitOutImag[bitReversal[i]];
    }
}

/** The inverse's first two stages straight from its half-size input z in natural order, in place of the
    gather and firstQuadStages. After bit reversal the positions 4 m, 4 m + 1, 4 m + 2 and 4 m + 3 hold z at
    r, r + N / 4, r + N / 8 and r + 3 N / 8 for r = quadSource[m]; the groups are taken in the order of r,
    so that eight neighbouring groups run side by side in vector lanes, each lane computing its butterflies
    as firstQuadStages does. */
template <typename T> void CRFFT<T>::inverseQuadStages() noexcept
{
    const std::size_t quarter = half / 4;
    std::size_t r = 0;

    for (; r + quadLanes <= quarter; r += quadLanes)
        inverseQuads<QuadLanes> (r);

    for (; r < quarter; ++r)
        inverseQuads<T> (r);
}

template <typename T> template <typename Value> void CRFFT<T>::inverseQuads (std::size_t r) noexcept
{
    const std::size_t quarter = half / 4;
    const T* zr = splitOutReal.data() + r;
    const T* zi = splitOutImag.data() + r;
    Value r0, i0, r1, i1, r2, i2, r3, i3;
    loadLanes (r0, zr);
    loadLanes (i0, zi);
    loadLanes (r1, zr + 2 * quarter);
    loadLanes (i1, zi + 2 * quarter);
    loadLanes (r2, zr + quarter);
    loadLanes (i2, zi + quarter);
    loadLanes (r3, zr + 3 * quarter);
    loadLanes (i3, zi + 3 * quarter);
    const T wr0 = stageReal[0], wi0 = -stageImag[0];
    const T wr1 = stageReal[1], wi1 = -stageImag[1];
    const T wr2 = stageReal[2], wi2 = -stageImag[2];
    quadButterflies (r0, i0, r1, i1, r2, i2, r3, i3, wr0, wi0, wr1, wi1, wr2, wi2);
    scatterQuads (workReal.data(), quadOf.data(), r, r0, r1, r2, r3);
    scatterQuads (workImag.data(), quadOf.data(), r, i0, i1, i2, i3);
}

template class CRFFT<float>;
template class CRFFT<double>;

template <typename T> CRFFT<T>& RFFT::plan (std::size_t size)
{
    auto& plans = [this]() -> auto&
    {
        if constexpr (std::is_same_v<T, float>)
            return floatPlans;
        else
            return doublePlans;
    }
    ();

    auto found = plans.find (size);

    if (found == plans.end())
        found = plans.emplace (size, std::make_shared<CRFFT<T>> (size)).first;

    return *found->second;
}

void RFFT::prepare (std::size_t size)
{
    plan<float> (size);
    plan<double> (size);
}

void RFFT::fft (const std::vector<float>& frame, std::vector<std::complex<float>>& dft)
{
    assert (dft.size() == frame.size() / 2 + 1);
    plan<float> (frame.size()).fft (frame.data(), dft.data());
}

void RFFT::fft (const std::vector<double>& frame, std::vector<std::complex<double>>& dft)
{
    assert (dft.size() == frame.size() / 2 + 1);
    plan<double> (frame.size()).fft (frame.data(), dft.data());
}

void RFFT::ifft (const std::vector<std::complex<float>>& dft, std::vector<float>& frame)
{
    assert (dft.size() == frame.size() / 2 + 1);
    plan<float> (frame.size()).ifft (dft.data(), frame.data());
}

void RFFT::ifft (const std::vector<std::complex<double>>& dft, std::vector<double>& frame)
{
    assert (dft.size() == frame.size() / 2 + 1);
    plan<double> (frame.size()).ifft (dft.data(), frame.data());
}

void RFFT::ifftHead (const std::vector<std::complex<float>>& dft, std::vector<float>& frame, std::size_t count)
{
    assert (dft.size() == frame.size() / 2 + 1);
    plan<float> (frame.size()).ifftHead (dft.data(), frame.data(), count);
}

void RFFT::ifftHead (const std::vector<std::complex<double>>& dft, std::vector<double>& frame, std::size_t count)
{
    assert (dft.size() == frame.size() / 2 + 1);
    plan<double> (frame.size()).ifftHead (dft.data(), frame.data(), count);
}

void RFFT::fftRealHead (const std::vector<float>& frame, float* real, std::size_t nonzero, std::size_t count)
{
    plan<float> (frame.size()).fftRealHead (frame.data(), real, nonzero, count);
}

void RFFT::fftRealHead (const std::vector<double>& frame, double* real, std::size_t nonzero, std::size_t count)
{
    plan<double> (frame.size()).fftRealHead (frame.data(), real, nonzero, count);
}
} // namespace stftpitchshift
