#pragma once

#include "dsp/pitch/ButterflyColumn.h"
#include "dsp/pitch/ButterflyLanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>
#include <utility>
#include <vector>

namespace stftpitchshift
{
/** The streaming short-time Fourier transform of the phase vocoder: input and output FIFOs, a Hann window,
    an in-place complex FFT and overlap-add. Every hop of new input runs one frame through a callback that
    edits the frame's N / 2 + 1 bins in place; the output lags the input by the frame size.

    Holds its FIFOs (8192 samples each), its workspace (the real and imaginary parts apart), its twiddle
    tables and its accumulator (16384 floats) from construction, so streaming never allocates. */
template <typename T> class STFT
{
    // Eight values side by side, one per vector lane: the groups of the first stages run eight at a time.
    static constexpr std::size_t lanes = 8;
    using Lanes [[gnu::vector_size (lanes * sizeof (T))]] = T;

public:
    /** The largest frame the FIFOs hold. */
    static constexpr std::size_t capacity = 8192;

    /** A streaming transform of the given frame size and hop (frame size a power of two from 8 to 8192). */
    STFT (std::size_t framesize, std::size_t hopsize)
        : inputFifo (capacity), outputFifo (capacity), workReal (capacity), workImag (capacity),
          outputAccumulator (2 * capacity), frame (framesize / 2 + 1), hann (framesize), quadSource (framesize / 4),
          quadOf (framesize / 4), n (framesize), hop (hopsize), oversampling (framesize / hopsize)
    {
        for (std::size_t k = 0; k < n; ++k)
            hann[k] = (T) (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * (double) k / (double) n));

        for (std::size_t m = 0; m < n / 4; ++m)
            quadSource[m] = (std::size_t) reversedIndex (8 * (long) m, (long) n) / 2;

        for (std::size_t m = 0; m < n / 4; ++m)
            quadOf[quadSource[m]] = m;

        for (const long sign : { -1L, 1L })
            buildTwiddles (sign);
    }

    /** Streams size samples from input to output (they may be the same array); frame (bins) is called
        for every hop of new input. */
    template <typename Callback> void operator() (std::size_t size, const T* input, T* output, Callback&& callback)
    {
        const std::size_t latency = n - hop;

        if (rover == 0)
            rover = latency;

        // Up to the next frame, the samples pass through the FIFOs as whole runs; the input run is read before
        // the output run is written, so input and output may be the same array.
        for (std::size_t i = 0; i < size;)
        {
            const std::size_t run = std::min (size - i, n - rover);
            std::copy_n (input + i, run, inputFifo.begin() + (std::ptrdiff_t) rover);
            std::copy_n (outputFifo.begin() + (std::ptrdiff_t) (rover - latency), run, output + i);
            rover += run;
            i += run;

            if (rover >= n)
            {
                rover = latency;
                processFrame (callback);
            }
        }
    }

    /** Clears the FIFOs, the accumulator and the write position. */
    void reset()
    {
        std::fill (inputFifo.begin(), inputFifo.end(), T (0));
        std::fill (outputFifo.begin(), outputFifo.end(), T (0));
        std::fill (workReal.begin(), workReal.end(), T (0));
        std::fill (workImag.begin(), workImag.end(), T (0));
        std::fill (outputAccumulator.begin(), outputAccumulator.end(), T (0));
        rover = 0;
    }

    /** Puts the write position back where a new transform starts, the FIFOs and the accumulator as they are. */
    void restartHops() noexcept { rover = 0; }

    /** The in-place complex FFT of n interleaved complex values: bit-reversal reordering, then radix-2
        butterflies with recurrence twiddles. Sign -1 is the forward transform, +1 the inverse; neither
        scales. */
    static void smbFft (T* buffer, long n, long sign)
    {
        for (long i = 2; i < 2 * n - 2; i += 2)
        {
            const long j = reversedIndex (i, n);

            if (i < j)
                swapComplex (buffer, i, j);
        }

        butterflies (buffer, n, sign);
    }

    /** The frame size. */
    std::size_t framesize() const noexcept { return n; }
    /** The hop. */
    std::size_t hopsize() const noexcept { return hop; }

private:
    /** The float index that the float index i (of n interleaved complex values) moves to. */
    static long reversedIndex (long i, long n) noexcept
    {
        long j = 0;

        for (long mask = 2; mask < 2 * n; mask <<= 1)
        {
            if ((i & mask) != 0)
                ++j;
            j <<= 1;
        }

        return j;
    }

    static void swapComplex (T* buffer, long i, long j) noexcept
    {
        std::swap (buffer[i], buffer[j]);
        std::swap (buffer[i + 1], buffer[j + 1]);
    }

    /** The twiddles of every stage of butterflies for a sign, in the order smbFft's recurrence produces
        them and with the same values: each stage's run of twiddles lies contiguous, so a stage's butterflies
        run over neighbouring values and vectorise. */
    void buildTwiddles (long sign)
    {
        auto& real = sign < 0 ? forwardReal : inverseReal;
        auto& imag = sign < 0 ? forwardImag : inverseImag;

        forEachTwiddle ((long) n, sign,
                        [&] (long, long, long, T wr, T wi)
                        {
                            real.push_back (wr);
                            imag.push_back (wi);
                        });
    }

    /** Calls visit (length, span, j, wr, wi) for every twiddle of every butterfly stage of an n-point FFT, in
        the order smbFft's recurrence produces them and with its values. */
    template <typename Visit> static void forEachTwiddle (long n, long sign, Visit&& visit)
    {
        const long stages = std::lround (std::log2 ((double) n));

        for (long stage = 0, length = 2; stage < stages; ++stage)
        {
            length <<= 1;
            const long span = length >> 1;
            const double angle = std::numbers::pi / (double) (span >> 1);
            const double wr = std::cos (angle);
            const double wi = (double) sign * std::sin (angle);
            double ur = 1.0;
            double ui = 0.0;

            for (long j = 0; j < span; j += 2)
            {
                visit (length, span, j, (T) ur, (T) ui);
                const double next = ur * wr - ui * wi;
                ui = ur * wi + ui * wr;
                ur = next;
            }
        }
    }

    /** smbFft's middle stages on the split workspace, from span 4 to span n / 4: the same butterflies with the
        same twiddles, one group after the other (every butterfly of a stage is independent, so each output is
        computed exactly as smbFft computes it). */
    void middleStages (const T* twiddleReal, const T* twiddleImag) noexcept
    {
        T* re = workReal.data();
        T* im = workImag.data();
        std::size_t span = 4;

        if (n >= 64)
        {
            firstOctetStages (twiddleReal, twiddleImag);
            span = 32;

            for (; 2 * span < n / 2; span <<= 2)
                stagePair (twiddleReal, twiddleImag, span);
        }

        for (; span < n / 2; span <<= 1)
            stage (re, im, twiddleReal, twiddleImag, span);
    }

    /** The stages of span and 2 span (a multiple of the lanes) as one pass over groups of 4 span points: each
        run of lanes of the group's four quarters goes through both stages in registers, every butterfly
        with its twiddle as stage computes it. */
    void stagePair (const T* twiddleReal, const T* twiddleImag, std::size_t span) noexcept
    {
        stagePairPass<Lanes> (workReal.data(), workImag.data(), n, span, twiddleReal, twiddleImag, [] (Lanes&) {});
    }

    /** The stages of span 4, 8 and 16 as one pass over groups of 32 points held in four vectors of lanes per
        part: every butterfly with its twiddle as stage computes it, without storing and reloading the
        workspace between the stages. A group's span-4 butterflies pair the lower and upper halves of its
        vectors, which are shuffled side by side for them and back. */
    void firstOctetStages (const T* twiddleReal, const T* twiddleImag) noexcept
    {
        Lanes w4r, w4i, w8r, w8i, w16r, w16i, w16r2, w16i2;
        std::memcpy (&w4r, twiddleReal + 3, 4 * sizeof (T));
        std::memcpy (reinterpret_cast<T*> (&w4r) + 4, twiddleReal + 3, 4 * sizeof (T));
        std::memcpy (&w4i, twiddleImag + 3, 4 * sizeof (T));
        std::memcpy (reinterpret_cast<T*> (&w4i) + 4, twiddleImag + 3, 4 * sizeof (T));
        std::memcpy (&w8r, twiddleReal + 7, sizeof (Lanes));
        std::memcpy (&w8i, twiddleImag + 7, sizeof (Lanes));
        std::memcpy (&w16r, twiddleReal + 15, sizeof (Lanes));
        std::memcpy (&w16i, twiddleImag + 15, sizeof (Lanes));
        std::memcpy (&w16r2, twiddleReal + 23, sizeof (Lanes));
        std::memcpy (&w16i2, twiddleImag + 23, sizeof (Lanes));

        for (std::size_t start = 0; start < n; start += 32)
            withQuarters<Lanes> (
                workReal.data() + start, workImag.data() + start, lanes,
                [&] (Lanes& r0, Lanes& i0, Lanes& r1, Lanes& i1, Lanes& r2, Lanes& i2, Lanes& r3, Lanes& i3)
                {
                    quarterStage (r0, i0, r1, i1, w4r, w4i);
                    quarterStage (r2, i2, r3, i3, w4r, w4i);
                    butterfly (r0, i0, r1, i1, w8r, w8i);
                    butterfly (r2, i2, r3, i3, w8r, w8i);
                    butterfly (r0, i0, r2, i2, w16r, w16i);
                    butterfly (r1, i1, r3, i3, w16r2, w16i2);
                });
    }

    /** The span-4 butterflies of two neighbouring vectors a and b (the lower half of each against its upper
        half), with the four twiddles repeated in both halves of (wr, wi). */
    [[gnu::always_inline]] static void quarterStage (Lanes& ar, Lanes& ai, Lanes& br, Lanes& bi, const Lanes& wr,
                                                     const Lanes& wi) noexcept
    {
        Lanes lowR = __builtin_shufflevector (ar, br, 0, 1, 2, 3, 8, 9, 10, 11);
        Lanes lowI = __builtin_shufflevector (ai, bi, 0, 1, 2, 3, 8, 9, 10, 11);
        Lanes highR = __builtin_shufflevector (ar, br, 4, 5, 6, 7, 12, 13, 14, 15);
        Lanes highI = __builtin_shufflevector (ai, bi, 4, 5, 6, 7, 12, 13, 14, 15);
        butterfly (lowR, lowI, highR, highI, wr, wi);
        ar = __builtin_shufflevector (lowR, highR, 0, 1, 2, 3, 8, 9, 10, 11);
        ai = __builtin_shufflevector (lowI, highI, 0, 1, 2, 3, 8, 9, 10, 11);
        br = __builtin_shufflevector (lowR, highR, 4, 5, 6, 7, 12, 13, 14, 15);
        bi = __builtin_shufflevector (lowI, highI, 4, 5, 6, 7, 12, 13, 14, 15);
    }

    /** Every group of one stage of span butterflies (a std::size_t, or a compile-time constant). */
    template <typename Span>
    void stage (T* re, T* im, const T* twiddleReal, const T* twiddleImag, Span span) const noexcept
    {
        if (span >= n / 2)
            return;

        for (std::size_t start = 0; start < n; start += 2 * span)
            butterflyGroup (re + start, im + start, re + start + span, im + start + span, twiddleReal + span - 1,
                            twiddleImag + span - 1, span);
    }

    /** The forward transform of the windowed input into the frame's bins. Bit reversal, windowing and the
        first two stages run as one pass over groups of four: positions 4 m, 4 m + 1, 4 m + 2 and 4 m + 3
        hold the inputs quadSource[m] plus 0, n / 2, n / 4 and 3 n / 4, with imaginary parts 0, and the first
        twiddle of every stage is exactly (1, 0). The groups are taken in the order of their inputs, so that
        neighbouring groups run side by side in vector lanes. The last stage computes only the bins up to
        n / 2 that the frame keeps. */
    void forwardTransform() noexcept
    {
        const std::size_t quarter = n / 4;
        const std::size_t half = n / 2;
        std::size_t r = 0;

        for (; r + lanes <= quarter; r += lanes)
            forwardQuads<Lanes> (r);

        for (; r < quarter; ++r)
            forwardQuads<T> (r);

        middleStages (forwardReal.data(), forwardImag.data());

        const T* re = workReal.data();
        const T* im = workImag.data();
        const T* wr = forwardReal.data() + half - 1;
        const T* wi = forwardImag.data() + half - 1;
        T* bins = reinterpret_cast<T*> (frame.data());
        const T nyquistReal = re[half] * wr[0] - im[half] * wi[0];
        const T nyquistImag = re[half] * wi[0] + im[half] * wr[0];
        bins[2 * half] = re[0] - nyquistReal;
        bins[2 * half + 1] = im[0] - nyquistImag;

        for (std::size_t j = 0; j < half; ++j)
        {
            const T tr = re[half + j] * wr[j] - im[half + j] * wi[j];
            const T ti = re[half + j] * wi[j] + im[half + j] * wr[j];
            bins[2 * j] = re[j] + tr;
            bins[2 * j + 1] = im[j] + ti;
        }
    }

    /** The inverse transform of the frame's bins (the bins above n / 2 being 0), overlap-added into the
        accumulator. The first pass reads the bins as forwardTransform reads the input; the bins at
        quadSource[m] plus n / 2 and 3 n / 4 lie above n / 2 and are 0, except bin n / 2 itself in the first
        group. The groups run side by side in vector lanes, in the order of their bins, as in forwardTransform.
        Only the real part of the last stage is heard, so only it is computed. */
    void inverseTransform() noexcept
    {
        const std::size_t quarter = n / 4;
        std::size_t r = 0;

        for (; r + lanes <= quarter; r += lanes)
            inverseQuads<Lanes> (r);

        for (; r < quarter; ++r)
            inverseQuads<T> (r);

        // The first group also holds bin n / 2; it is computed again with it.
        {
            const std::size_t half = n / 2;
            const T* bins = reinterpret_cast<const T*> (frame.data());
            T r0 = bins[0], i0 = bins[1], r1 = bins[2 * half], i1 = bins[2 * half + 1];
            T r2 = bins[2 * quarter], i2 = bins[2 * quarter + 1], r3 = T (0), i3 = T (0);
            quadButterflies (r0, i0, r1, i1, r2, i2, r3, i3, T (1), T (0), T (1), T (0), inverseReal[2],
                             inverseImag[2]);
            storeQuad (workReal.data(), workImag.data(), r0, i0, r1, i1, r2, i2, r3, i3);
        }

        middleStages (inverseReal.data(), inverseImag.data());

        overlapAdd (workReal.data(), workImag.data(), inverseReal.data() + n / 2 - 1, inverseImag.data() + n / 2 - 1);
    }

    /** The real part of the inverse's last stage, windowed and added into the accumulator. */
    void overlapAdd (const T* __restrict re, const T* __restrict im, const T* __restrict wr,
                     const T* __restrict wi) noexcept
    {
        const std::size_t half = n / 2;
        const T* __restrict w = hann.data();
        T* __restrict sum = outputAccumulator.data();
        const T norm = (T) (n / 2 * oversampling);

        for (std::size_t j = 0; j < half; ++j)
        {
            const T tr = re[half + j] * wr[j] - im[half + j] * wi[j];
            sum[j] += T (2) * w[j] * (re[j] + tr) / norm;
            sum[half + j] += T (2) * w[half + j] * (re[j] - tr) / norm;
        }
    }

    /** The first two forward stages of the groups whose first inputs are r and, for a vector Value, the lanes
        after it; each group's four values land at 4 quadOf[its input]. */
    template <typename Value> [[gnu::always_inline]] void forwardQuads (std::size_t r) noexcept
    {
        const std::size_t quarter = n / 4;
        const std::size_t half = n / 2;
        const T* x = inputFifo.data() + r;
        const T* w = hann.data() + r;
        Value r0, r1, r2, r3, i0 {}, i1 {}, i2 {}, i3 {};
        windowed (r0, x, w);
        windowed (r1, x + half, w + half);
        windowed (r2, x + quarter, w + quarter);
        windowed (r3, x + half + quarter, w + half + quarter);
        quadButterflies (r0, i0, r1, i1, r2, i2, r3, i3, T (1), T (0), T (1), T (0), forwardReal[2], forwardImag[2]);
        storeQuads (r, r0, i0, r1, i1, r2, i2, r3, i3);
    }

    /** The first two inverse stages of the groups whose first bins are r and, for a vector Value, the lanes
        after it, with the bins at r plus n / 2 and 3 n / 4 taken as 0. */
    template <typename Value> [[gnu::always_inline]] void inverseQuads (std::size_t r) noexcept
    {
        const T* bins = reinterpret_cast<const T*> (frame.data());
        Value r0, i0, r2, i2, r1 {}, i1 {}, r3 {}, i3 {};
        deinterleaved (r0, i0, bins + 2 * r);
        deinterleaved (r2, i2, bins + 2 * (r + n / 4));
        quadButterflies (r0, i0, r1, i1, r2, i2, r3, i3, T (1), T (0), T (1), T (0), inverseReal[2], inverseImag[2]);
        storeQuads (r, r0, i0, r1, i1, r2, i2, r3, i3);
    }

    /** The real and imaginary parts of one bin, or of a vector of lanes of bins, from bins on. */
    template <typename Value> static void deinterleaved (Value& real, Value& imag, const T* bins) noexcept
    {
        if constexpr (std::is_same_v<Value, T>)
        {
            real = bins[0];
            imag = bins[1];
        }
        else
        {
            Value low, high;
            std::memcpy (&low, bins, sizeof (Value));
            std::memcpy (&high, bins + lanes, sizeof (Value));
            real = __builtin_shufflevector (low, high, 0, 2, 4, 6, 8, 10, 12, 14);
            imag = __builtin_shufflevector (low, high, 1, 3, 5, 7, 9, 11, 13, 15);
        }
    }

    /** x times w into product, for one value or a vector of lanes from x and w on. */
    template <typename Value> static void windowed (Value& product, const T* x, const T* w) noexcept
    {
        Value window;
        std::memcpy (&product, x, sizeof (Value));
        std::memcpy (&window, w, sizeof (Value));
        product *= window;
    }

    /** Stores the quads of one group, or of the lanes' groups side by side: each group's four parts go to
        re and im at 4 quadOf[r + lane]. */
    template <typename Value>
    [[gnu::always_inline]] void storeQuads (std::size_t r, const Value& r0, const Value& i0, const Value& r1,
                                            const Value& i1, const Value& r2, const Value& i2, const Value& r3,
                                            const Value& i3) noexcept
    {
        scatterQuads (workReal.data(), quadOf.data(), r, r0, r1, r2, r3);
        scatterQuads (workImag.data(), quadOf.data(), r, i0, i1, i2, i3);
    }

    /** The span butterflies between re/im [0, span) and re2/im2 [0, span), the group's second half; the four
        ranges are apart, which lets the loop run without an overlap check. */
    template <typename Span>
    static void butterflyGroup (T* __restrict re, T* __restrict im, T* __restrict re2, T* __restrict im2,
                                const T* __restrict wr, const T* __restrict wi, Span span) noexcept
    {

        for (std::size_t j = 0; j < span; ++j)
        {
            const T tr = re2[j] * wr[j] - im2[j] * wi[j];
            const T ti = re2[j] * wi[j] + im2[j] * wr[j];
            re2[j] = re[j] - tr;
            im2[j] = im[j] - ti;
            re[j] += tr;
            im[j] += ti;
        }
    }

    static void butterflies (T* buffer, long n, long sign) noexcept
    {
        forEachTwiddle (n, sign,
                        [buffer, n] (long length, long span, long j, T wr1, T wi1)
                        { QEL::butterflyColumn (buffer, n, length, span, j, wr1, wi1); });
    }

    using Bits = std::conditional_t<sizeof (T) == sizeof (std::uint32_t), std::uint32_t, std::uint64_t>;

    /** Whether the count values from values on are all +0 or, where eitherSign, all +0 or -0. */
    static bool holdsOnlyZeros (const T* values, std::size_t count, bool eitherSign) noexcept
    {
        const Bits mask = eitherSign ? std::numeric_limits<Bits>::max() >> 1 : std::numeric_limits<Bits>::max();
        Bits any = 0;

        for (std::size_t i = 0; i < count; ++i)
            any |= std::bit_cast<Bits> (values[i]) & mask;

        return any == 0;
    }

    /** The overlap-add of an inverse transform that is +0 throughout. */
    void addZeros() noexcept
    {
        T* __restrict sum = outputAccumulator.data();

        for (std::size_t j = 0; j < n; ++j)
            sum[j] += T (0);
    }

    template <typename Callback> void processFrame (Callback& callback)
    {
        const std::size_t latency = n - hop;

        // A window of silent input has bins of exactly 0, and bins of +0 give an inverse of +0, whose
        // overlap-add only turns a -0 of the accumulator into +0: silence skips both transforms.
        if (holdsOnlyZeros (inputFifo.data(), n, true))
            std::fill (frame.begin(), frame.end(), std::complex<T> {});
        else
            forwardTransform();

        callback (frame);

        if (holdsOnlyZeros (reinterpret_cast<const T*> (frame.data()), 2 * frame.size(), false))
            addZeros();
        else
            inverseTransform();

        std::copy_n (outputAccumulator.begin(), hop, outputFifo.begin());
        std::copy (outputAccumulator.begin() + (std::ptrdiff_t) hop,
                   outputAccumulator.begin() + (std::ptrdiff_t) (hop + n), outputAccumulator.begin());
        std::copy (inputFifo.begin() + (std::ptrdiff_t) hop, inputFifo.begin() + (std::ptrdiff_t) (hop + latency),
                   inputFifo.begin());
    }

    std::vector<T> inputFifo, outputFifo, workReal, workImag, outputAccumulator;
    std::vector<T> forwardReal, forwardImag, inverseReal, inverseImag; // per stage, as buildTwiddles lays them
    std::vector<std::complex<T>> frame;
    std::vector<T> hann;
    std::vector<std::size_t> quadSource; // the input (or bin) at position 4 m after bit reversal
    std::vector<std::size_t> quadOf;     // its inverse: the group m whose first input is r
    std::size_t rover = 0;
    std::size_t n, hop, oversampling;
};
} // namespace stftpitchshift
