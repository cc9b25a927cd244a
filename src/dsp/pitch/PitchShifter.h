#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace QEL
{
/** Linear interpolation between neighbouring samples (the read type of PitchShifter). */
struct DLLinear
{
};

/** A time-domain pitch shifter: a circular buffer written at normal speed and read by two taps half a
    buffer apart that move at the pitch ratio, crossfading to the other tap while one passes the write
    position. Each sample is stored twice (at its index and one buffer length further on) so that an
    interpolated read never wraps. */
template <typename SampleType, typename InterpolationType = DLLinear> class PitchShifter
{
public:
    /** Sizes the buffer and its silent spare for numChannels channels (reallocating only on a change) and
        resets. */
    void prepare (int numChannels)
    {
        buffer.setSize (numChannels, 2 * length);
        spare.setSize (numChannels, 2 * length);
        channelData = buffer.getArrayOfWritePointers();
        writeIndex.resize ((std::size_t) numChannels);
        readPosition.resize ((std::size_t) numChannels);
        crossfade.resize ((std::size_t) numChannels);

        // Samples reach the buffers through raw pointers, which their "is clear" flags never see.
        for (auto* store : { &buffer, &spare })
            for (int channel = 0; channel < store->getNumChannels(); ++channel)
                juce::FloatVectorOperations::clear (store->getWritePointer (channel), store->getNumSamples());
        spareUncleared = 0;
        holdsSound = false;
        reset();
    }

    /** Silences the buffer and puts both taps back at 0 and half a buffer. */
    void reset()
    {
        restartTaps();
        clearBuffer();
    }

    /** Puts both taps back at 0 and half a buffer and leaves the buffer as it is: for a shifter that holds
        only silence, whose taps alone shape what it makes of the next sound. */
    void restartTaps() noexcept
    {
        std::fill (writeIndex.begin(), writeIndex.end(), 0);
        std::fill (readPosition.begin(), readPosition.end(), SampleType (0));
        std::fill (crossfade.begin(), crossfade.end(), SampleType (0));
    }

    /** Silences the buffer and leaves the taps where they are. A buffer that took no sample since it was
        silenced stays as it is; otherwise the silent spare takes its place at once and the old buffer is
        cleared a little with each block that follows, so a restart never costs the buffer's length. */
    void clearBuffer()
    {
        if (! holdsSound)
            return;

        clearSpare (spareUncleared); // only when the last clear was a moment ago
        std::swap (buffer, spare);
        channelData = buffer.getArrayOfWritePointers();
        spareUncleared = spare.getNumSamples();
        holdsSound = false;
    }

    /** Shifts one sample of a channel and returns the output sample. */
    SampleType processSample (int channel, SampleType x) noexcept
    {
        SampleType y;
        processBlock (channel, &x, &y, 1);
        return y;
    }

    /** Shifts a block of a channel as processSample would sample by sample. Stretches in which the
        crossfade cannot be set and neither index wraps run in a loop of their own that skips those tests;
        the rest steps sample by sample. in and out may be the same array. */
    void processBlock (int channel, const SampleType* in, SampleType* out, int numSamples) noexcept
    {
        const auto c = (std::size_t) channel;
        SampleType* const b = channelData[channel];
        const Geometry shape = geometry();
        Taps taps { writeIndex[c], readPosition[c], crossfade[c] };
        holdsSound = holdsSound || numSamples > 0;
        if (spareUncleared > 0)
            clearSpare (spareClearedPerSample * numSamples);

        for (int t = 0; t < numSamples;)
        {
            const int steady = steadyRun (taps, numSamples - t);
            if (steady > 0)
            {
                shiftSteady (b, shape, ratio, taps, in + t, out + t, steady);
                t += steady;
                continue;
            }

            if (const int fading = shiftFading (b, shape, ratio, taps, in + t, out + t, numSamples - t); fading > 0)
            {
                t += fading;
                continue;
            }

            const int run = std::min (numSamples - t, steppingRun);
            shiftStepping (b, shape, ratio, taps, in + t, out + t, run);
            t += run;
        }

        writeIndex[c] = taps.w;
        readPosition[c] = taps.r;
        crossfade[c] = taps.g;
    }

    /** Moves the taps and their crossfade of a channel on by numSamples exactly as processSample would,
        without reading or writing the buffer: a shifter that is not heard keeps its timing. Runs of steps
        in which nothing but the taps move are taken at once. */
    void advance (int channel, int numSamples) noexcept
    {
        const auto c = (std::size_t) channel;
        int w = writeIndex[c];
        SampleType r = readPosition[c];
        SampleType g = crossfade[c];

        while (numSamples > 0)
        {
            const int leapt = leap (w, r, g, numSamples);
            if (leapt > 0)
            {
                numSamples -= leapt;
                continue;
            }

            g = crossfadeAt (w, r, g);
            w = w + 1 >= length ? 0 : w + 1;
            const SampleType next = r + ratio;
            r = (int) next >= length ? SampleType (0) : next;
            --numSamples;
        }

        writeIndex[c] = w;
        readPosition[c] = r;
        crossfade[c] = g;
    }

    juce::AudioBuffer<SampleType> buffer;
    /** Takes the buffer's place when it is silenced; silent again within a few blocks. */
    juce::AudioBuffer<SampleType> spare;
    SampleType* const* channelData = nullptr;
    std::vector<int> writeIndex;
    std::vector<SampleType> readPosition;
    /** Read speed relative to the write speed: the pitch factor. */
    SampleType ratio = 1;
    std::vector<SampleType> crossfade;
    int crossfadeLength = 256;
    int length = 4096;
    SampleType halfLength = 2048;

private:
    /** Samples of the spare cleared for each sample a block shifts: the whole spare within a quarter of the
        buffer's length. */
    static constexpr int spareClearedPerSample = 8;

    /** Clears up to numSamples more of the spare's channels, from their ends down. */
    void clearSpare (int numSamples) noexcept
    {
        const int count = std::min (numSamples, spareUncleared);
        spareUncleared -= count;
        for (int channel = 0; channel < spare.getNumChannels(); ++channel)
            juce::FloatVectorOperations::clear (spare.getWritePointer (channel) + spareUncleared, count);
    }

    int spareUncleared = 0;  // the spare's samples (per channel, from the start) still to be cleared
    bool holdsSound = false; // a block has run since the buffer was silenced

    /** The buffer's sizes as values of their own: a block loop keeps them in registers, where the members
        would be read again after every store into the buffer. */
    struct Geometry
    {
        int length;
        SampleType halfLength;
        int crossfadeLength;

        /** The second tap, half a buffer from the first. */
        SampleType secondTap (SampleType r) const noexcept { return halfLength > r ? r + halfLength : r - halfLength; }

        /** The crossfade for write position w and first tap r, given the last crossfade g. */
        SampleType crossfadeAt (int w, SampleType r, SampleType g) const noexcept
        {
            const SampleType r2 = secondTap (r);
            const int i1 = (int) r;
            const int i2 = (int) r2;

            if (w - i1 <= crossfadeLength && (SampleType) w - r >= 0)
                g = ((SampleType) w - r) / (SampleType) crossfadeLength;
            else if (w == i1)
                g = 0;

            if (w - i2 <= crossfadeLength && (SampleType) w - r2 >= 0)
                g = 1 - ((SampleType) w - r2) / (SampleType) crossfadeLength;
            else if (w == i2)
                g = 1;

            return g;
        }
    };

    Geometry geometry() const noexcept { return { length, halfLength, crossfadeLength }; }

    /** A channel's write index, first tap and crossfade, held in locals while a block runs. */
    struct Taps
    {
        int w;
        SampleType r;
        SampleType g;
    };

    /** Samples stepped one by one before a steady run is looked for again. */
    static constexpr int steppingRun = 32;
    /** The shortest steady run worth its test. */
    static constexpr int shortestSteadyRun = 8;
    /** The longest steady run: the first tap's rounding over it stays below 1/8 sample at a 4096-sample
        buffer, far inside the margin clearOfCrossfades keeps. */
    static constexpr int longestSteadyRun = 1024;

    /** The longest stretch of at most numSamples from taps on (halved until it fits) in which neither
        index wraps and the crossfade is not set; 0 when none of shortestSteadyRun samples or more fits. */
    int steadyRun (const Taps& taps, int numSamples) const noexcept
    {
        const auto step = (double) ratio, r0 = (double) taps.r;

        if (! (step > 0.0 && r0 >= 0.0))
            return 0;

        // The first tap stays below length - 1 throughout, so no step can wrap it to 0.
        const double room = std::min (((double) length - 1.0 - r0) / step, (double) longestSteadyRun);
        int run = std::min ({ numSamples, length - 1 - taps.w, room > 0.0 ? (int) room : 0 });

        for (; run >= shortestSteadyRun; run /= 2)
            if (clearOfCrossfades ((double) taps.w - r0,
                                   (double) (taps.w + run - 1) - (r0 + (double) (run - 1) * step)))
                return run;

        return 0;
    }

    /** Writes x at w (and its mirror one length on) and reads both taps, each between its two neighbours. */
    [[gnu::always_inline]] static inline void writeAndReadTaps (SampleType* b, const Geometry& shape, int w,
                                                                SampleType r, SampleType x, SampleType& ya,
                                                                SampleType& yb) noexcept
    {
        b[w] = x;
        b[w + shape.length] = x;

        const SampleType r2 = shape.secondTap (r);
        const int i1 = (int) r;
        const int i2 = (int) r2;
        ya = b[i1] + (b[i1 + 1] - b[i1]) * (r - (SampleType) i1);
        yb = b[i2] + (b[i2 + 1] - b[i2]) * (r2 - (SampleType) i2);
    }

    /** numSamples steps known to set no crossfade and wrap no index: the crossfade holds. Where every
        addition of the ratio moves the first tap by the same exact amount, four samples run side by side. */
    static void shiftSteady (SampleType* b, const Geometry& shape, SampleType step, Taps& taps, const SampleType* in,
                             SampleType* out, int numSamples) noexcept
    {
        if constexpr (std::is_same_v<SampleType, float>)
        {
            for (int t = 0; t < numSamples;)
            {
                double exactStep = 0.0;
                const int steps =
                    shape.crossfadeLength >= lanes ? exactSteps (taps.r, step, numSamples - t, exactStep) : -1;
                if (steps < 0)
                {
                    shiftSteadySamples (b, shape, step, taps, in + t, out + t, numSamples - t);
                    return;
                }

                const int run = steps >= lanes ? steps - steps % lanes : std::min (lanes, numSamples - t);
                if (steps >= lanes)
                    shiftSteadyLanes (b, shape, exactStep, taps, in + t, out + t, run);
                else
                    shiftSteadySamples (b, shape, step, taps, in + t, out + t, run);
                t += run;
            }
        }
        else
        {
            shiftSteadySamples (b, shape, step, taps, in, out, numSamples);
        }
    }

    /** shiftSteady one sample after the other. */
    static void shiftSteadySamples (SampleType* b, const Geometry& shape, SampleType step, Taps& taps,
                                    const SampleType* in, SampleType* out, int numSamples) noexcept
    {
        int w = taps.w;
        SampleType r = taps.r;
        const SampleType g = taps.g, h = 1 - g;

        for (int t = 0; t < numSamples; ++t)
        {
            SampleType ya, yb;
            writeAndReadTaps (b, shape, w, r, in[t], ya, yb);
            out[t] = g * ya + h * yb;

            ++w;
            r = r + step;
        }

        taps.w = w;
        taps.r = r;
    }

    using Lanes = float __attribute__ ((vector_size (16)));
    using LaneIndices = int __attribute__ ((vector_size (16)));
    /** Samples computed side by side in shiftSteadyLanes. */
    static constexpr int lanes = 4;

    /** Which tap, if any, sets the crossfade at every sample of a run of lanes. */
    enum class Fade
    {
        none,
        first,
        second
    };

    /** The steps from first tap r on, at most numSamples, over which each addition of ratio lands exactly
        exactStep further on (the sums stay inside r's binade); -1 when that never holds from r (r not a
        positive normal float, or the additions round on ties). */
    static int exactSteps (float r, float ratio, int numSamples, double& exactStep) noexcept
    {
        double top = 0.0;
        if (! binadeStep (r, ratio, exactStep, top))
            return -1;

        const auto r0 = (double) r, add = (double) ratio;
        const double room = (top - add - r0) / exactStep;
        auto steps = room < 0.0 ? 0L : std::min ((long) numSamples, (long) room + 1);
        while (steps > 0 && r0 + (double) (steps - 1) * exactStep + add >= top)
            --steps;
        return (int) steps;
    }

    /** The samples at the four indices at (near) and the ones just after them (far). */
    [[gnu::always_inline]] static inline void neighbours (const float* b, LaneIndices at, Lanes& near,
                                                          Lanes& far) noexcept
    {
        // The indices are never negative: read as unsigned they need no sign extension to address memory.
        alignas (16) unsigned index[lanes];
        std::memcpy (index, &at, sizeof (index));
        // Each pair of neighbours is one 8-byte load; two interleaving shuffles sort them into lanes.
        const Pair p0 = pairAt (b + index[0]), p1 = pairAt (b + index[1]);
        const Pair p2 = pairAt (b + index[2]), p3 = pairAt (b + index[3]);
        const Lanes low = __builtin_shufflevector (p0, p1, 0, 1, 2, 3);
        const Lanes high = __builtin_shufflevector (p2, p3, 0, 1, 2, 3);
        near = __builtin_shufflevector (low, high, 0, 2, 4, 6);
        far = __builtin_shufflevector (low, high, 1, 3, 5, 7);
    }

    /** Two neighbouring samples. */
    using Pair = float __attribute__ ((vector_size (8)));

    /** The two samples from p on. */
    [[gnu::always_inline]] static inline Pair pairAt (const float* p) noexcept
    {
        Pair pair;
        std::memcpy (&pair, p, sizeof (pair));
        return pair;
    }

    /** shiftSteady for a multiple of four samples over which the first tap moves by exactStep per sample
        exactly, so each lane's tap is known without the additions before it. Every lane gives the bits
        one sample alone gives: the same operations in the same order. All four lanes read before their
        samples are written; a steady run keeps both taps at least three samples ahead of the write index
        or beyond the crossfade behind it, so none of them reads a slot another lane writes. */
    template <Fade fade = Fade::none>
    static void shiftSteadyLanes (float* b, const Geometry& shape, double exactStep, Taps& taps, const float* in,
                                  float* out, int numSamples) noexcept
    {
        const auto r0 = (double) taps.r;
        Lanes r { taps.r, (float) (r0 + exactStep), (float) (r0 + 2.0 * exactStep), (float) (r0 + 3.0 * exactStep) };
        // Every tap position in the run is a float, so adding four steps at a time is exact too.
        const auto stride = (float) (4.0 * exactStep);
        const float half = shape.halfLength;
        const auto fadeLength = (float) shape.crossfadeLength;
        Lanes g = Lanes {} + taps.g, h = 1.0f - g;
        float* const mirror = b + shape.length;
        int w = taps.w;
        LaneIndices writes { w, w + 1, w + 2, w + 3 };

        for (int t = 0; t < numSamples; t += lanes)
        {
            const Lanes r2 = r < half ? r + half : r - half;
            const LaneIndices i1 = __builtin_convertvector(r, LaneIndices);
            const LaneIndices i2 = __builtin_convertvector(r2, LaneIndices);
            const Lanes f1 = r - __builtin_convertvector(i1, Lanes);
            const Lanes f2 = r2 - __builtin_convertvector(i2, Lanes);
            Lanes a0, a1, c0, c1;
            neighbours (b, i1, a0, a1);
            neighbours (b, i2, c0, c1);

            const Lanes ya = a0 + (a1 - a0) * f1;
            const Lanes yb = c0 + (c1 - c0) * f2;

            if constexpr (fade != Fade::none)
            {
                const Lanes wf = __builtin_convertvector(writes, Lanes);
                if constexpr (fade == Fade::first)
                    g = (wf - r) / fadeLength;
                else
                    g = 1.0f - (wf - r2) / fadeLength;
                h = 1.0f - g;
                writes += lanes;
            }

            const Lanes y = g * ya + h * yb;

            Lanes x;
            std::memcpy (&x, in + t, sizeof (x));
            std::memcpy (b + w, &x, sizeof (x));
            std::memcpy (mirror + w, &x, sizeof (x));
            std::memcpy (out + t, &y, sizeof (y));

            w += lanes;
            r += stride;
        }

        taps.w = w;
        taps.r = (float) (r0 + (double) numSamples * exactStep);
        if constexpr (fade != Fade::none)
            taps.g = g[lanes - 1];
    }

    /** Runs the longest stretch (a multiple of four samples, of at most numSamples) in which one tap sets the
        crossfade at every sample, as it passes behind the write index, and nothing else happens: no index
        wraps, the other tap is far off, and the first tap moves by an exact step. Returns the samples run,
        0 when no such stretch begins here. */
    static int shiftFading (SampleType* b, const Geometry& shape, SampleType step, Taps& taps, const SampleType* in,
                            SampleType* out, int numSamples) noexcept
    {
        if constexpr (! std::is_same_v<SampleType, float>)
        {
            juce::ignoreUnused (b, shape, step, taps, in, out, numSamples);
            return 0;
        }
        else
        {
            if (shape.crossfadeLength < 2 * lanes || (SampleType) (shape.crossfadeLength + 2) >= shape.halfLength)
                return 0;

            double exactStep = 0.0;
            int run = std::min (exactSteps (taps.r, step, numSamples, exactStep), shape.length - 1 - taps.w);
            const auto r0 = (double) taps.r;
            const auto last = [&] (int n) { return r0 + (double) (n - 1) * exactStep; };
            while (run > 0 && r0 + (double) run * exactStep >= (double) (shape.length - 1))
                --run;
            run -= run % lanes;
            if (run < lanes)
                return 0;

            // The distance from a tap back to the write index moves linearly, so its ends bound it. It stays
            // at least lanes + 1 samples so the lanes may read before they write.
            const auto half = (double) shape.halfLength, fadeEnd = (double) shape.crossfadeLength - 1.0;
            const double margin = (double) lanes + 1.0;
            const auto w0 = (double) taps.w;
            const auto within = [&] (double first, double lastDistance, double slack) {
                return std::min (first, lastDistance) >= margin + slack &&
                       std::max (first, lastDistance) <= fadeEnd - slack;
            };
            const auto secondTapOf = [&] (double r) { return half > r ? r + half : r - half; };

            for (; run >= lanes; run = (run / 2) - (run / 2) % lanes)
            {
                const double rLast = last (run), wLast = w0 + (double) (run - 1);
                if (within (w0 - r0, wLast - rLast, 0.0))
                {
                    shiftSteadyLanes<Fade::first> (b, shape, exactStep, taps, in, out, run);
                    return run;
                }
                // The second tap is rounded to float: a sliver of slack covers that.
                if ((half > r0) == (half > rLast) && within (w0 - secondTapOf (r0), wLast - secondTapOf (rLast), 0.01))
                {
                    shiftSteadyLanes<Fade::second> (b, shape, exactStep, taps, in, out, run);
                    return run;
                }
            }
            return 0;
        }
    }

    /** numSamples steps with every test: the crossfade set where the taps pass the write index, the
        indices wrapped at the buffer's end. */
    static void shiftStepping (SampleType* b, const Geometry& shape, SampleType step, Taps& taps, const SampleType* in,
                               SampleType* out, int numSamples) noexcept
    {
        int w = taps.w;
        SampleType r = taps.r;
        SampleType g = taps.g;

        for (int t = 0; t < numSamples; ++t)
        {
            SampleType ya, yb;
            writeAndReadTaps (b, shape, w, r, in[t], ya, yb);

            g = shape.crossfadeAt (w, r, g);
            out[t] = g * ya + (1 - g) * yb;

            w = w + 1 >= shape.length ? 0 : w + 1;
            const SampleType next = r + step;
            r = (int) next >= shape.length ? SampleType (0) : next;
        }

        taps.w = w;
        taps.r = r;
        taps.g = g;
    }

    SampleType secondTap (SampleType r) const noexcept { return geometry().secondTap (r); }

    /** The crossfade for write position w and first tap r, given the last crossfade g. */
    SampleType crossfadeAt (int w, SampleType r, SampleType g) const noexcept
    {
        return geometry().crossfadeAt (w, r, g);
    }

    /** True when the crossfade is set afresh at write position w and first tap r (it does not keep its
        last value). */
    bool crossfadeIsSet (int w, SampleType r) const noexcept
    {
        const SampleType r2 = secondTap (r);
        const int i1 = (int) r;
        const int i2 = (int) r2;
        return (w - i1 <= crossfadeLength && (SampleType) w - r >= 0) || w == i1 ||
               (w - i2 <= crossfadeLength && (SampleType) w - r2 >= 0) || w == i2;
    }

    /** Takes up to numSamples steps at once where that lands exactly where single steps would: neither
        index wraps, the first tap stays within one binade of the float format (so each addition of the
        ratio rounds by the same amount), and the crossfade is either set at the last step or by none.
        Returns the steps taken (0 when a single step must be taken first). */
    int leap (int& w, SampleType& r, SampleType& g, int numSamples) const noexcept
    {
        if constexpr (! std::is_same_v<SampleType, float>)
        {
            juce::ignoreUnused (w, r, g, numSamples);
            return 0;
        }
        else
        {
            double step = 0.0, top = 0.0;
            if (! binadeStep (r, ratio, step, top) || numSamples < 2)
                return 0;

            // Sums in double are exact here: every term is a multiple of the binade's spacing or of ratio's ulp
            // below 2^14.
            const double r0 = (double) r;
            auto steps = (long) std::min (numSamples, length - 1 - w);
            const double room = (top - (double) ratio - r0) / step;
            steps = room < 0.0 ? 0 : std::min (steps, (long) room + 1);
            while (steps > 0 && r0 + (double) (steps - 1) * step + (double) ratio >= top)
                --steps;
            while (steps > 0 && r0 + (double) steps * step >= (double) length)
                --steps;
            if (steps < 2)
                return 0;

            const int lastW = w + (int) steps - 1;
            const auto lastR = (float) (r0 + (double) (steps - 1) * step);
            if (crossfadeIsSet (lastW, lastR))
                g = crossfadeAt (lastW, lastR, g);
            else if (! clearOfCrossfades ((double) w - r0, (double) lastW - (double) lastR))
                return 0;

            w += (int) steps;
            r = (float) (r0 + (double) steps * step);
            return (int) steps;
        }
    }

    /** The exact amount step by which r + ratio moves r while the sum stays below top, the end of r's binade
        (floats there are the multiples of one spacing, and no tie can depend on r); false when r is not a
        positive normal float or that cannot be vouched for. */
    static bool binadeStep (float r, float ratio, double& step, double& top) noexcept
    {
        if (! (r >= std::numeric_limits<float>::min() && ratio > 0.0f))
            return false;

        const double bottom = binadeBottom (r);
        top = 2.0 * bottom;
        const double spacing = bottom * (double) std::numeric_limits<float>::epsilon();
        const double quotient = (double) ratio / spacing;
        if (quotient >= 0x1p48)
            return false;
        // quotient is below 2^48 and positive: truncation is its floor.
        const auto whole = (double) (std::int64_t) quotient;
        if (quotient - whole == 0.5)
            return false;
        step = (quotient - whole > 0.5 ? whole + 1.0 : whole) * spacing;
        return step > 0.0;
    }

    /** The power of two at or just below a positive normal float (its exponent bits alone). */
    static double binadeBottom (float x) noexcept
    {
        return (double) std::bit_cast<float> (std::bit_cast<std::uint32_t> (x) & 0x7f800000u);
    }

    /** True when no position between the distances first and last of write index and first tap (they move
        linearly) can set the crossfade: the first tap's zone (-1, fade] or the second tap's, half a buffer
        away on either side, with a margin for the second tap's rounding. */
    bool clearOfCrossfades (double first, double last) const noexcept
    {
        const double lo = std::min (first, last) - 2.0, hi = std::max (first, last) + 2.0;
        const auto half = (double) halfLength, fade = (double) crossfadeLength;

        for (const double centre : { 0.0, half, -half })
            if (hi > centre - 1.0 && lo <= centre + fade)
                return false;
        return true;
    }
};
} // namespace QEL
