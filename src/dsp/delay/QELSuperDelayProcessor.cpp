#include "dsp/delay/QELSuperDelayProcessor.h"

#include "dsp/base/TimeUtils.h"
#include "dsp/base/VectorAtan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace juce
{
namespace
{
    constexpr double toneCutoffHz = 12000.0;
    constexpr double butterworthQ = 0.70710678118654752440;

    /** One-pole step in double, stored as float. */
    float approach (float value, float target, double rate) noexcept
    {
        return (float) ((double) value + ((double) target - (double) value) * rate);
    }

    /** k wrapped into [0, length); a read lies at most one line away, which needs no division. */
    inline int wrapIndex (int k, int length) noexcept
    {
        if (k < 0 && k >= -length)
            return k + length;
        if (k >= length && k - length < length)
            return k - length;
        if (k < 0)
            k += (1 - k / length) * length;
        return k % length;
    }

    /** Four-point cubic Hermite read of a line of length samples between the whole positions below and above
        (equal when the position is whole) at the fraction f past below; positions wrap around the line. */
    inline float cubicReadAt (const float* line, int length, int below, int above, float f) noexcept
    {
        const int indices[] = { below - 1, below, above, above + 1 };
        float y[4];

        // Most reads lie wholly inside the line and need no wrapping.
        if (indices[0] >= 0 && indices[3] < length)
        {
            for (int n = 0; n < 4; ++n)
                y[n] = line[indices[n]];
        }
        else
        {
            for (int n = 0; n < 4; ++n)
                y[n] = line[wrapIndex (indices[n], length)];
        }

        const float c1 = 0.5f * (y[2] - y[0]);
        const float c2 = y[0] - 2.5f * y[1] + 2.0f * y[2] - 0.5f * y[3];
        const float c3 = 1.5f * (y[1] - y[2]) + 0.5f * (y[3] - y[0]);
        return ((c3 * f + c2) * f + c1) * f + y[1];
    }

    /** The cubic read at a position. */
    inline float cubicRead (const float* line, int length, double position) noexcept
    {
        const double below = std::floor (position);
        const double above = std::ceil (position);
        return cubicReadAt (line, length, (int) below, (int) above, (float) (position - below));
    }

    /** A read delay that stays the same through a block: writeIndex - delay is exact in double (a whole
        number of at most 31 bits less a float), so its floor and ceiling are the write position plus those of
        -delay, and its fraction that of -delay, for every sample. */
    struct SteadyRead
    {
        explicit SteadyRead (float delay) noexcept
        {
            const double position = -(double) delay;
            const double below = std::floor (position);
            belowOffset = (int) below;
            aboveOffset = (int) std::ceil (position);
            fraction = (float) (position - below);
        }

        /** The cubic read at writeIndex - delay. */
        float read (const float* line, int length, int writeIndex) const noexcept
        {
            return cubicReadAt (line, length, writeIndex + belowOffset, writeIndex + aboveOffset, fraction);
        }

        int belowOffset, aboveOffset;
        float fraction;
    };

    /** Four float lanes; the left and right side of the echo run in the first two. */
    using Lanes = float __attribute__ ((vector_size (16)));
    using LaneMask = int __attribute__ ((vector_size (16)));

    // juce::IIRFilter snaps a section's output to zero below 1e-8 on Intel processors; these sections snap on
    // every processor, so that they sound the same everywhere.
    constexpr bool sectionSnaps = true;

    /** flushBelowFloor in every lane. */
    inline Lanes flushLanes (Lanes x) noexcept
    {
        return (Lanes) ((LaneMask) x & ~((x < dualFilterFloor) & (x > -dualFilterFloor)));
    }

    /** A one-pole stage of both sides in lanes: PoleFilter<1>'s arithmetic with its coefficient worked out
        once. */
    struct LanePole
    {
        /** Takes the states of a pair of one-pole filters. */
        void take (const DualFilter<OnePoleFilter>& pair) noexcept
        {
            state = Lanes { pair.left.state[0], pair.right.state[0], 0.0f, 0.0f };
        }

        /** Puts the states back. */
        void giveBack (DualFilter<OnePoleFilter>& pair) const noexcept
        {
            pair.left.state[0] = state[0];
            pair.right.state[0] = state[1];
        }

        /** The low-pass output; the high-pass one is the input less it. */
        [[gnu::always_inline]] Lanes lowPass (Lanes in, float k) noexcept
        {
            state = flushLanes (state + k * (in - state));
            return state;
        }

        Lanes state {};
    };

    /** A section of both sides in lanes: SnappingIIRFilter::processSingleSampleRaw's arithmetic per lane. */
    struct LaneSection
    {
        /** Takes the coefficients and states of the left and the right section. */
        void take (const QEL::SnappingIIRFilter& left, const QEL::SnappingIIRFilter& right) noexcept
        {
            for (int k = 0; k < 5; ++k)
                c[k] = Lanes { left.coefficient (k), right.coefficient (k), 0.0f, 0.0f };
            v1 = Lanes { left.state1(), right.state1(), 0.0f, 0.0f };
            v2 = Lanes { left.state2(), right.state2(), 0.0f, 0.0f };
        }

        /** Puts the states back. */
        void giveBack (QEL::SnappingIIRFilter& left, QEL::SnappingIIRFilter& right) const noexcept
        {
            left.setState (v1[0], v2[0]);
            right.setState (v1[1], v2[1]);
        }

        [[gnu::always_inline]] Lanes process (Lanes in) noexcept
        {
            Lanes out = c[0] * in + v1;
            if (sectionSnaps)
                out = (Lanes) ((LaneMask) out & ((out < -1.0e-8f) | (out > 1.0e-8f)));
            v1 = c[1] * in - c[3] * out + v2;
            v2 = c[2] * in - c[4] * out;
            return out;
        }

        Lanes c[5] {};
        Lanes v1 {}, v2 {};
    };

    /** The loop's filters of a run of echoes as a pipeline: stage s (the low-pass pole, the high-pass pole,
        then the sections) takes sample t - s at step t, so every stage of a step runs at once; each lane keeps
        the arithmetic of LanePole and LaneSection. The poles share one group of lanes (low-pass left, right,
        high-pass left, right); group g of the sections holds sections 2g and 2g + 1. */
    template <int NumSections> struct ColourPipeline
    {
        static constexpr int numGroups = (NumSections + 1) / 2;
        /** Steps from a sample's entry to its output. */
        static constexpr int depth = 2 + NumSections;

        /** Takes the poles' states and coefficients and the sections' coefficients and states. */
        ColourPipeline (const LanePole& low, const LanePole& high, float lowK, float highK,
                        const LaneSection* sections) noexcept
        {
            poles = Lanes { low.state[0], low.state[1], high.state[0], high.state[1] };
            poleK = Lanes { lowK, lowK, highK, highK };
            for (int g = 0; g < numGroups; ++g)
                for (int half = 0; half < 2 && 2 * g + half < NumSections; ++half)
                    for (int side = 0; side < 2; ++side)
                    {
                        const LaneSection& section = sections[2 * g + half];
                        for (int k = 0; k < 5; ++k)
                            c[g][k][2 * half + side] = section.c[k][side];
                        v1[g][2 * half + side] = section.v1[side];
                        v2[g][2 * half + side] = section.v2[side];
                    }
        }

        /** Puts the states back. */
        void giveBack (LanePole& low, LanePole& high, LaneSection* sections) const noexcept
        {
            low.state = Lanes { poles[0], poles[1], 0.0f, 0.0f };
            high.state = Lanes { poles[2], poles[3], 0.0f, 0.0f };
            for (int g = 0; g < numGroups; ++g)
                for (int half = 0; half < 2 && 2 * g + half < NumSections; ++half)
                    for (int side = 0; side < 2; ++side)
                    {
                        sections[2 * g + half].v1[side] = v1[g][2 * half + side];
                        sections[2 * g + half].v2[side] = v2[g][2 * half + side];
                    }
        }

        /** Which lanes have a sample of a run of count at step t: the poles' group first, then the sections'.
            Stage s holds sample t - s, which is in the run when t - count < s <= t. */
        static void activeLanes (int t, int count, LaneMask* active) noexcept
        {
            const LaneMask newest = LaneMask {} + t, beyond = LaneMask {} + (t - count);
            for (int g = 0; g <= numGroups; ++g)
            {
                const LaneMask stage = LaneMask { 2 * g, 2 * g, 2 * g + 1, 2 * g + 1 };
                active[g] = (stage <= newest) & (stage > beyond) & (stage < depth);
            }
        }

        /** The lanes of the stages from lowest to highest. */
        static void stageLanes (int lowest, int highest, LaneMask* active) noexcept
        {
            const auto in = [&] (int stage) { return stage >= lowest && stage <= highest && stage < depth ? -1 : 0; };
            for (int g = 0; g <= numGroups; ++g)
                active[g] = LaneMask { in (2 * g), in (2 * g), in (2 * g + 1), in (2 * g + 1) };
        }

        /** new where active is set, old elsewhere. */
        static Lanes select (LaneMask active, Lanes next, Lanes old) noexcept
        {
            return (Lanes) (((LaneMask) next & active) | ((LaneMask) old & ~active));
        }

        /** One step with sample x entering; with Masked, the stages without a sample keep their states. */
        template <bool Masked> [[gnu::always_inline]] void step (Lanes x, const LaneMask* active) noexcept
        {
            const LaneMask highLanes { 0, 0, -1, -1 };
            const Lanes poleIn = __builtin_shuffle (x, poleOut, LaneMask { 0, 1, 4, 5 });
            Lanes in[numGroups];
            in[0] = __builtin_shuffle (poleOut, y[0], LaneMask { 2, 3, 4, 5 });
            for (int g = 1; g < numGroups; ++g)
                in[g] = __builtin_shuffle (y[g - 1], y[g], LaneMask { 2, 3, 4, 5 });

            const Lanes nextPoles = flushLanes (poles + poleK * (poleIn - poles));
            poles = Masked ? select (active[0], nextPoles, poles) : nextPoles;
            poleOut = (Lanes) (((LaneMask) nextPoles & ~highLanes) | ((LaneMask) (poleIn - nextPoles) & highLanes));

            for (int g = 0; g < numGroups; ++g)
            {
                Lanes out = c[g][0] * in[g] + v1[g];
                if (sectionSnaps)
                    out = (Lanes) ((LaneMask) out & ((out < -1.0e-8f) | (out > 1.0e-8f)));
                const Lanes nextV1 = c[g][1] * in[g] - c[g][3] * out + v2[g];
                const Lanes nextV2 = c[g][2] * in[g] - c[g][4] * out;
                v1[g] = Masked ? select (active[g + 1], nextV1, v1[g]) : nextV1;
                v2[g] = Masked ? select (active[g + 1], nextV2, v2[g]) : nextV2;
                y[g] = out;
            }
        }

        /** The last section's output of the step, in lanes 0 and 1. */
        Lanes output() const noexcept
        {
            constexpr int last = numGroups - 1;
            if constexpr (NumSections % 2 == 1)
                return Lanes { y[last][0], y[last][1], 0.0f, 0.0f };
            else
                return Lanes { y[last][2], y[last][3], 0.0f, 0.0f };
        }

        /** Runs echoes[0, count) through the filters in place, and calls alongside (t) once for each t in
            [0, count) on the way: work of its own that then overlaps the filters' serial steps. */
        template <typename Alongside>
        [[gnu::always_inline]] void run (Lanes* echoes, int count, Alongside& alongside) noexcept
        {
            // The steps work on copies, which the writes to echoes cannot reach, so they stay in registers.
            ColourPipeline pipe = *this;
            Alongside side = alongside;
            LaneMask active[numGroups + 1] {};
            const int steps = count + depth - 1;
            const auto masked = [&] (int t)
            {
                activeLanes (t, count, active);
                pipe.template step<true> (t < count ? echoes[t] : Lanes {}, active);
                if (t < count)
                    side (t);
                if (t >= depth - 1)
                    echoes[t - (depth - 1)] = pipe.output();
            };

            const auto full = [&](int t) __attribute__ ((always_inline))
            {
                pipe.template step<false> (echoes[t], nullptr);
                side (t);
                echoes[t - (depth - 1)] = pipe.output();
            };

            if (count >= depth - 1)
            {
                // The fill and the drain unrolled, each step with its stages known when compiled: step t of
                // the fill runs stages 0 to t, step d of the drain stages d + 1 onwards.
                [&]<int... T> (std::integer_sequence<int, T...>) __attribute__ ((always_inline))
                {
                    const auto fill = [&](int t) __attribute__ ((always_inline))
                    {
                        stageLanes (0, t, active);
                        pipe.template step<true> (echoes[t], active);
                        side (t);
                    };
                    (fill (T), ...);
                }
                (std::make_integer_sequence<int, depth - 1>());

                for (int t = depth - 1; t < count; ++t)
                    full (t);

                [&]<int... D> (std::integer_sequence<int, D...>) __attribute__ ((always_inline))
                {
                    const auto drain = [&](int d) __attribute__ ((always_inline))
                    {
                        stageLanes (d + 1, depth - 1, active);
                        pipe.template step<true> (Lanes {}, active);
                        echoes[count + d - (depth - 1)] = pipe.output();
                    };
                    (drain (D), ...);
                }
                (std::make_integer_sequence<int, depth - 1>());
            }
            else
            {
                for (int t = 0; t < steps; ++t)
                    masked (t);
            }
            *this = pipe;
            alongside = side;
        }

        Lanes poles, poleK, poleOut {};
        Lanes c[numGroups][5] {};
        Lanes v1[numGroups] {}, v2[numGroups] {};
        Lanes y[numGroups] {};
    };

    /** cubicReadAt of both lines, the left in lane 0 and the right in lane 1, where no read wraps: below and
        above are the whole positions on each line. */
    [[gnu::always_inline]] inline Lanes cubicLanes (const float* left, const float* right, int belowLeft, int aboveLeft,
                                                    int belowRight, int aboveRight, Lanes f) noexcept
    {
        const Lanes y0 { left[belowLeft - 1], right[belowRight - 1], 0.0f, 0.0f };
        const Lanes y1 { left[belowLeft], right[belowRight], 0.0f, 0.0f };
        const Lanes y2 { left[aboveLeft], right[aboveRight], 0.0f, 0.0f };
        const Lanes y3 { left[aboveLeft + 1], right[aboveRight + 1], 0.0f, 0.0f };
        const Lanes c1 = 0.5f * (y2 - y0);
        const Lanes c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const Lanes c3 = 1.5f * (y1 - y2) + 0.5f * (y3 - y0);
        return ((c3 * f + c2) * f + c1) * f + y1;
    }

    /** Four floats from anywhere in memory. */
    using LooseLanes = float __attribute__ ((vector_size (16), aligned (4)));

    /** cubicReadAt of one line for four consecutive samples, one per lane, where no read wraps: below and above
        are the whole positions of the first; every lane has exactly the arithmetic of cubicLanes. */
    [[gnu::always_inline]] inline Lanes cubicFour (const float* line, int below, int above, float f) noexcept
    {
        const Lanes y0 = *reinterpret_cast<const LooseLanes*> (line + below - 1);
        const Lanes y1 = *reinterpret_cast<const LooseLanes*> (line + below);
        const Lanes y2 = *reinterpret_cast<const LooseLanes*> (line + above);
        const Lanes y3 = *reinterpret_cast<const LooseLanes*> (line + above + 1);
        const Lanes c1 = 0.5f * (y2 - y0);
        const Lanes c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const Lanes c3 = 1.5f * (y1 - y2) + 0.5f * (y3 - y0);
        return ((c3 * f + c2) * f + c1) * f + y1;
    }

    /** The lo-fi sections a chain mode runs, in order; their number, 0 for a mode that passes the signal. */
    int lofiChainOf (int mode, QELLoFiProcessor::Stage* stages) noexcept
    {
        using S = QELLoFiProcessor;
        int count = 0;
        const auto add = [&] (S::Stage stage) { stages[count++] = stage; };

        if (mode >= 0 && mode <= 2)
        {
            add (S::lowPassStage);
            add (S::highPassStage);
        }

        if (mode == 1)
        {
            add (S::lowPeakStage);
            add (S::highPeakStage);
            add (S::lowShelfStage);
        }
        else if (mode == 2)
        {
            add (S::highShelfStage);
        }

        return count;
    }

    /** The echo's gain per sample, wet * (1 - duck), with the duck following the input's level. The follower
        depends on the input alone, so it can run ahead of the echoes. Pair is whether the input has two
        channels. */
    template <bool Pair> struct DuckFollower
    {
        /** Advances the follower by input sample i and gives that sample's gain. */
        [[gnu::always_inline]] float gainAt (int i) noexcept
        {
            const float inLeft = left[i];
            const float level = std::abs (Pair ? inLeft + right[i] : inLeft);
            follower += (level - follower) * (level > follower ? attack : release) * dt;
            const float duck = std::min (1.0f, duckBy * follower);
            return wet * (1.0f - duck);
        }

        /** Stores the gain of input sample first + k in gains[k]. */
        [[gnu::always_inline]] void operator() (int k) noexcept { gains[k] = gainAt (first + k); }

        const float* left;
        const float* right;
        float follower, attack, release, dt, duckBy, wet;
        float* gains;
        int first;
    };

    /** atan (x * drive) / drive on both sides of an echo at once, the clip; the unused lanes stay zero. */
    inline Lanes clipLanes (Lanes w, float drive) noexcept
    {
        const Lanes d = Lanes {} + drive;
        const Lanes clipped = QEL::atan4 (w * d) / d;
        return Lanes { clipped[0], clipped[1], 0.0f, 0.0f };
    }

    /** clipLanes on count (at most MaxCount) echoes in place, the arc tangents of all their sides as one
        block. */
    template <int MaxCount> inline void clipEchoes (Lanes* echoes, int count, float drive) noexcept
    {
        float sides[2 * MaxCount];
        for (int k = 0; k < count; ++k)
        {
            sides[2 * k] = echoes[k][0] * drive;
            sides[2 * k + 1] = echoes[k][1] * drive;
        }
        QEL::atanBlock (sides, sides, 2 * count);
        for (int k = 0; k < count; ++k)
            echoes[k] = Lanes { sides[2 * k] / drive, sides[2 * k + 1] / drive, 0.0f, 0.0f };
    }
} // namespace

QELSuperDelayProcessor::QELSuperDelayProcessor() = default;

QELSuperDelayProcessor::~QELSuperDelayProcessor() = default;

//==============================================================================
void QELSuperDelayProcessor::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);
    sampleTime = (float) (1.0 / newSampleRate);
    initBuffer();
    feedbackRamp.reset (newSampleRate, feedbackRampSeconds);
    // A new delay meets its settings where they stand at its first sample, not gliding there from its start.
    delaysInitialised = false;
    settleGlides();
    typeFade = 1.0f;
    // Prepared switched off: the first block switched on writes into silent lines, so it fades the writing in.
    wasOnLastBlock = ! isSteadyOff();
    lofi.prepareToPlay (newSampleRate, newSamplesPerBlock);
    stereoizer.prepareToPlay (newSampleRate, newSamplesPerBlock);

    // Kept below the Nyquist frequency, so low rates get a stable filter.
    const double toneCutoff = std::min (toneCutoffHz, 0.49 * newSampleRate);
    for (auto& filter : toneFilters)
        filter.setCoefficients (IIRCoefficients::makeLowPass (newSampleRate, toneCutoff, butterworthQ));
}

void QELSuperDelayProcessor::reset()
{
    QELProcessorBase::reset();
    lofi.reset();
    stereoizer.reset();
    for (auto& filter : toneFilters)
        filter.reset();
}

void QELSuperDelayProcessor::clearBuffers()
{
    // Nothing but +0 written since the lines were zeroed, or since the clear still running began: every read
    // gives +0 already, as after a new clear, so the lines and that clear are left as they are.
    if (! writesSilent)
    {
        clearing = ! bufferLeft.empty();
        clearOrigin = writeIndex;
        writtenSinceClear = zeroedBeforeOrigin = 0;
        writesSilent = true;
    }
    wasOnLastBlock = false; // the next block that runs switched on starts the echoes from silence

    const auto targets = computeTargets (spread.load());
    delaySamplesLeft = targets.left;
    delaySamplesRight = targets.right;
    envelope = 0.0f;
    stereoizer.reset();

    // The loop's filter states would otherwise leak a faint tail when the delay is switched on again.
    for (auto* multi : { &lowPassFilter, &highPassFilter })
        for (auto& filter : multi->filters)
            filter->Reset();

    for (auto& filter : toneFilters)
        filter.reset();

    for (auto& filter : lofi.filters)
        filter.reset();

    saturationSmoother.Reset();
    saturationPrevious = 0.0f;
}

void QELSuperDelayProcessor::restart() noexcept
{
    reset();
    restartModulators();
    clearBuffers();
    wasOnLastBlock = ! isSteadyOff();
    settleGlides();
    typeFade = 1.0f;
}

void QELSuperDelayProcessor::settleAtStart() noexcept
{
    delaysInitialised = false;
    settleGlides();
    typeFade = 1.0f;
    wasOnLastBlock = ! isSteadyOff();
}

void QELSuperDelayProcessor::restartModulators() noexcept
{
    lfoPhase = 0.0f;
    driftState = driftAngle = 0.0f;
    driftRandom.setSeed (driftSeed);

    // The times follow the modulation: a new delay starts them at its targets.
    const auto targets = computeTargets (spread.load());
    delaySamplesLeft = targets.left;
    delaySamplesRight = targets.right;
}

void QELSuperDelayProcessor::settleGlides() noexcept
{
    currentType = requestedType.load();
    const float angle = rotationAngle.load();
    inputRotation = currentType == rotating ? 0.0f : angle;
    feedbackRotation = currentType == rotating ? angle : 0.0f;
    feedbackRamp.setCurrentAndTargetValue (feedback.load());
}

void QELSuperDelayProcessor::setTempo (double bpm)
{
    QELProcessorBase::setTempo (bpm);

    if (bpm > 0.0 && std::isfinite (bpm))
        validTempo.store (bpm);
}

void QELSuperDelayProcessor::initBuffer()
{
    const auto length = (size_t) std::max (1.0, std::ceil ((double) maxDelaySeconds * sampleRate));

    for (auto* line : { &bufferLeft, &bufferRight })
    {
        if (line->size() != length)
            line->assign (length, 0.0f);
        else
            std::fill (line->begin(), line->end(), 0.0f);
    }

    writeIndex = 0;
    clearing = false;
    writesSilent = true;
    const auto targets = computeTargets (spread.load());
    delaySamplesLeft = targets.left;
    delaySamplesRight = targets.right;
}

void QELSuperDelayProcessor::zeroStaleSlice() noexcept
{
    const int length = (int) bufferLeft.size();
    const int count = std::min (clearSliceSamples, length - writtenSinceClear - zeroedBeforeOrigin);

    // Backwards from the origin: the slots the reads reach first once the echo restarts. The slice ends at most
    // once at the line's start, so it is one or two runs.
    int end = clearOrigin - zeroedBeforeOrigin;
    if (end <= 0)
        end += length;
    const int head = std::min (std::max (count, 0), end);
    const auto zero = [this] (int from, int n)
    {
        std::fill_n (bufferLeft.begin() + from, n, 0.0f);
        std::fill_n (bufferRight.begin() + from, n, 0.0f);
    };
    zero (end - head, head);
    zero (length - (std::max (count, 0) - head), std::max (count, 0) - head);

    zeroedBeforeOrigin += std::max (count, 0);
    clearing = writtenSinceClear + zeroedBeforeOrigin < length;
}

bool QELSuperDelayProcessor::isStale (float delaySamples) const noexcept
{
    // The cubic read reaches up to two samples further back than the delay.
    return clearing && (double) delaySamples + 2.0 > (double) (writtenSinceClear + zeroedBeforeOrigin);
}

//==============================================================================
float QELSuperDelayProcessor::getDelayTime() const noexcept
{
    const int index = noteIndex.load();
    double t = 0.0;

    if (index == 0)
        t = (double) freeTimeSeconds.load();
    else if (index >= 1 && index <= 19)
        t = (double) qel::TimeUtils::noteToSeconds ((qel::TimeUtils::TempoSyncTimes) (20 - index), validTempo.load());

    if (lfoDepth != 0.0f)
        t = std::pow (t, (double) lfoDepth * std::sin (MathConstants<double>::twoPi * (double) lfoPhase) + 1.0);

    if (driftDepth != 0.0f)
        t = std::pow (t, (double) driftDepth * std::sin ((double) driftAngle) + 1.0);

    return (float) t;
}

QELSuperDelayProcessor::Targets QELSuperDelayProcessor::computeTargets (float spreadAmount) const noexcept
{
    const double t = (double) getDelayTime();
    const double s = (double) spreadAmount / 2.0;
    const double left = s == 0.0 ? t : std::pow (t, 1.0 + s);
    const double right = s == 0.0 ? t : std::pow (t, 1.0 - s);

    // Never at or ahead of the write position: that slot still holds the sample of a line length ago.
    return { std::max ((float) (left * sampleRate), minDelaySamples),
             std::max ((float) (right * sampleRate), minDelaySamples) };
}

float QELSuperDelayProcessor::getSample (const std::vector<float>& line, float position) noexcept
{
    return getSample (line, (double) position);
}

float QELSuperDelayProcessor::getSample (const std::vector<float>& line, double position) noexcept
{
    return cubicRead (line.data(), (int) line.size(), position);
}

//==============================================================================
void QELSuperDelayProcessor::advanceDrift() noexcept
{
    driftAngle += MathConstants<float>::twoPi * driftRate * sampleTime;

    if (driftAngle >= MathConstants<float>::twoPi)
        driftAngle -= MathConstants<float>::twoPi;

    // A slowly wandering random value that bends the drift's pace; only heard with a drift depth.
    if (driftDepth != 0.0f)
    {
        driftState += (driftRandom.nextFloat() * 2.0f - 1.0f - driftState) * driftRate * sampleTime;
        driftAngle += driftState * driftRate * sampleTime;
    }
}

void QELSuperDelayProcessor::saturate (float& wl, float& wr, float driveAmount) noexcept
{
    const float blend = saturationBlend;

    for (int pass = 0; pass < saturationPasses; ++pass)
    {
        const float xl = wl * driveAmount;
        const float sl = xl != 0.0f ? std::sin (xl * xl) / xl : 0.0f;
        const float gl = std::abs (saturationPrevious + sl) * 0.5f * blend;
        const float yl = (gl * sl + (1.0f - gl) * xl) / driveAmount;

        const float xr = wr * driveAmount;
        const float sr = xr != 0.0f ? std::sin (xr * xr) / xr : 0.0f;
        const float gr = std::abs (sl + sr) * 0.5f * blend;
        const float yr = (gr * sr + (1.0f - gr) * xr) / driveAmount;

        saturationPrevious = sr;
        saturationSmoother.Process (sampleTime, yl, yr, saturationSmoothing, wl, wr, false);
    }
}

bool QELSuperDelayProcessor::canRunSteadyBlock (bool steadyLeft, bool steadyRight, int requested, float angle,
                                                bool runStereoizer, float driveAmount) const noexcept
{
    const bool rotating = currentType == QELSuperDelayProcessor::rotating;
    const auto onePoleAtRest = [] (const MultiFilter& filter)
    { return ! filter.fading && filter.current == MultiFilter::onePole; };
    return steadyLeft && steadyRight && ! clearing && currentType == requested && typeFade == 1.0f &&
           onePoleAtRest (lowPassFilter) && onePoleAtRest (highPassFilter) &&
           inputRotation == (rotating ? 0.0f : angle) && feedbackRotation == (rotating ? angle : 0.0f) &&
           ! feedbackRamp.isSmoothing() && ! runStereoizer && ! (driveAmount > 0.0f && saturationPasses > 0);
}

template <typename Read>
void QELSuperDelayProcessor::runSteadyBlock (float* const* channels, int numSamples, int numOutputChannels,
                                             const BlockSettings& block, const Read& readLeft, const Read& readRight,
                                             float angle) noexcept
{
    // The glides stand at their targets, so every step leaves them where they are: one step settles a -0.
    const double rotationRate = 100.0 * (double) sampleTime;
    const bool rotating = currentType == QELSuperDelayProcessor::rotating;
    inputRotation = approach (inputRotation, rotating ? 0.0f : angle, rotationRate);
    feedbackRotation = approach (feedbackRotation, rotating ? angle : 0.0f, rotationRate);

    SteadyLoop loop {};
    loop.block = block;
    loop.feedbackAmount = feedbackRamp.getNextValue();
    loop.feedbackCos = std::cos (feedbackRotation);
    loop.feedbackSin = std::sin (feedbackRotation);
    loop.inputCos = std::cos (inputRotation / 2.0f);
    loop.inputSin = std::sin (inputRotation / 2.0f);
    loop.rotateFeedback = feedbackRotation != 0.0f;
    loop.rotateInput = inputRotation != 0.0f;
    loop.swap = currentType == pingPong;
    loop.numLofiStages = block.runLofi ? lofiChainOf (block.lofiMode, loop.lofiStages) : 0;
    loop.lofiGain = block.runLofi && block.lofiMode == 1;

    const auto run = [&] (auto sections)
    {
        constexpr int n = decltype (sections)::value;
        if (numOutputChannels == 2)
            runSteadyLanes<n, true> (channels, numSamples, numOutputChannels, loop, readLeft, readRight);
        else
            runSteadyLanes<n, false> (channels, numSamples, numOutputChannels, loop, readLeft, readRight);
    };

    switch (loop.numLofiStages)
    {
        case 2: run (std::integral_constant<int, 3>()); break;
        case 3: run (std::integral_constant<int, 4>()); break;
        case 5: run (std::integral_constant<int, 6>()); break;
        default: run (std::integral_constant<int, 1>()); break;
    }
}

template <int NumSections, bool Pair, typename Read>
void QELSuperDelayProcessor::runSteadyLanes (float* const* channels, int numSamples, int numOutputChannels,
                                             const SteadyLoop& steadyLoop, const Read& steadyReadLeft,
                                             const Read& steadyReadRight) noexcept
{
    // The settings as locals, which the writes to the lines and the block cannot reach: read once, not per
    // sample.
    const SteadyLoop loop = steadyLoop;
    const Read readLeft = steadyReadLeft, readRight = steadyReadRight;
    const float dt = sampleTime;
    const int length = (int) bufferLeft.size();
    const float* lineLeft = bufferLeft.data();
    const float* lineRight = bufferRight.data();
    // Ping-pong writes each side into the other line.
    float* const firstLine = loop.swap ? bufferRight.data() : bufferLeft.data();
    float* const secondLine = loop.swap ? bufferLeft.data() : bufferRight.data();
    float* left = channels[0];
    float* right = numOutputChannels >= 2 ? channels[1] : channels[0];
    const BlockSettings& block = loop.block;

    const float lfoStep = lfoRate * dt;
    const float driftStep = MathConstants<float>::twoPi * driftRate * dt;
    const float lowPassK = poleCoefficient (dt, lowPassCutoff);
    const float highPassK = poleCoefficient (dt, highPassCutoff);
    const Lanes fraction { readLeft.fraction, readRight.fraction, 0.0f, 0.0f };
    float phase = lfoPhase, drift = driftAngle;
    int index = writeIndex;

    // The loop's filters run as local copies, which the writes to the lines and the block cannot reach, so
    // their states stay in registers; they are put back at the end.
    using OnePole = DualFilter<OnePoleFilter>;
    auto& lowPassHeld = static_cast<OnePole&> (*lowPassFilter.filters[MultiFilter::onePole]);
    auto& highPassHeld = static_cast<OnePole&> (*highPassFilter.filters[MultiFilter::onePole]);
    LanePole lowPass, highPass;
    lowPass.take (lowPassHeld);
    highPass.take (highPassHeld);

    const auto lofiFilter = [&] (int section, int side) -> QEL::SnappingIIRFilter&
    { return lofi.filters[(size_t) (2 * loop.lofiStages[section - 1] + side)]; };
    LaneSection sections[NumSections];
    sections[0].take (toneFilters[0], toneFilters[1]);
    for (int s = 1; s < NumSections; ++s)
        sections[s].take (lofiFilter (s, 0), lofiFilter (s, 1));

    // The echo read at a write position and coloured by the loop's filters; Wraps is whether a read may wrap
    // around the line.
    const auto readEcho = [&](int at, auto wraps) __attribute__ ((always_inline))
    {
        Lanes w;
        if constexpr (decltype (wraps)::value)
            w = Lanes { readLeft.read (lineLeft, length, at), readRight.read (lineRight, length, at), 0.0f, 0.0f };
        else
            w = cubicLanes (lineLeft, lineRight, at + readLeft.belowOffset, at + readLeft.aboveOffset,
                            at + readRight.belowOffset, at + readRight.aboveOffset, fraction);

        if (loop.rotateFeedback)
            w = Lanes { w[0] * loop.feedbackCos - w[1] * loop.feedbackSin,
                        w[0] * loop.feedbackSin + w[1] * loop.feedbackCos, 0.0f, 0.0f };
        return w;
    };

    // readEcho of four samples from write position at onwards, none of whose reads wraps, into w[0, 4): each side
    // is read four samples at a time, with the same arithmetic per sample.
    const auto readFour = [&](int at, Lanes* w) __attribute__ ((always_inline))
    {
        Lanes l = cubicFour (lineLeft, at + readLeft.belowOffset, at + readLeft.aboveOffset, readLeft.fraction);
        Lanes r = cubicFour (lineRight, at + readRight.belowOffset, at + readRight.aboveOffset, readRight.fraction);
        if (loop.rotateFeedback)
        {
            const Lanes rotatedLeft = l * loop.feedbackCos - r * loop.feedbackSin;
            r = l * loop.feedbackSin + r * loop.feedbackCos;
            l = rotatedLeft;
        }

        const Lanes zero {};
        const Lanes low = __builtin_shuffle (l, r, LaneMask { 0, 4, 1, 5 });
        const Lanes high = __builtin_shuffle (l, r, LaneMask { 2, 6, 3, 7 });
        w[0] = __builtin_shuffle (low, zero, LaneMask { 0, 1, 4, 5 });
        w[1] = __builtin_shuffle (low, zero, LaneMask { 2, 3, 4, 5 });
        w[2] = __builtin_shuffle (high, zero, LaneMask { 0, 1, 4, 5 });
        w[3] = __builtin_shuffle (high, zero, LaneMask { 2, 3, 4, 5 });
    };

    const auto colour = [&](int at, auto wraps) __attribute__ ((always_inline))
    {
        Lanes w = readEcho (at, wraps);
        w = lowPass.lowPass (w, lowPassK);
        w = w - highPass.lowPass (w, highPassK);
        for (auto& section : sections)
            w = section.process (w);

        return loop.lofiGain ? w * QELLoFiProcessor::modeOneGain : w;
    };

    // The clip, both sides in one vector.
    const auto clip = [&](Lanes w) __attribute__ ((always_inline))
    {
        return clipLanes (w, block.clipDrive);
    };

    DuckFollower<Pair> duck { left, right,      envelope,  envelopeAttack, envelopeRelease,
                              dt,   duckAmount, block.wet, nullptr,        0 };

    // The rest of sample i with its echo w and its gain g: the modulation phases, the write and the output.
    const auto finish = [&](int i, Lanes w, float g) __attribute__ ((always_inline))
    {
        const float inLeft = left[i];
        const float inRight = Pair ? right[i] : inLeft;

        phase += lfoStep;
        while (phase > 1.0f)
            phase -= 1.0f;
        drift += driftStep;
        if (drift >= MathConstants<float>::twoPi)
            drift -= MathConstants<float>::twoPi;

        Lanes input { inLeft, inRight, 0.0f, 0.0f };
        if (loop.rotateInput)
            input = Lanes { inLeft * loop.inputCos - inRight * loop.inputSin,
                            inLeft * loop.inputSin + inRight * loop.inputCos, 0.0f, 0.0f };

        // The type fade stands at 1, which leaves the written samples as they are.
        const Lanes written = w * loop.feedbackAmount + input;
        firstLine[index] = written[0];
        secondLine[index] = written[1];
        ++index;

        if constexpr (Pair)
        {
            const Lanes out = Lanes { inLeft, inRight, 0.0f, 0.0f } * block.dry + w * g;
            left[i] = out[0];
            right[i] = out[1];
        }
        else
        {
            left[i] = inLeft * block.dry + w[0] * g;
            for (int c = 1; c < numOutputChannels; ++c)
                channels[c][i] = channels[c][i] * block.dry + w[1] * g;
        }
    };

    // The reads wrap only while the position is within a delay of the line's start; the samples from there to
    // the line's end run without the wrapping. Calls f (first, count, at, wraps) for each run of count samples
    // from sample first, read at position at onwards.
    const int farthestBelow = std::min (readLeft.belowOffset, readRight.belowOffset);
    const int plainFrom = 1 - farthestBelow;
    const auto inRuns = [&](int first, int count, int at, auto&& f) __attribute__ ((always_inline))
    {
        for (int i = first; i < first + count;)
        {
            const bool plain = at >= plainFrom;
            const int untilWrap = length - at;
            const int span = std::min (first + count - i, plain ? untilWrap : std::min (untilWrap, plainFrom - at));

            if (plain)
                f (i, span, at, std::false_type());
            else
                f (i, span, at, std::true_type());

            i += span;
            at += span;
            if (at >= length)
                at = 0;
        }
    };

    // A chunk of samples whose reads reach no slot the chunk writes (none nearer than its length, none a whole
    // line back) reads and colours all its echoes first, clips them, then writes: the same samples, with no
    // call in the filters' loop.
    const int nearestAbove = std::max (readLeft.aboveOffset, readRight.aboveOffset);
    const int chunkLength = farthestBelow > -length ? std::min (maxChunkSamples, -nearestAbove - 1) : 0;

    if (chunkLength >= minChunkSamples)
    {
        // With the tone filter alone the stages are few, and the echoes are filtered as they are read.
        constexpr bool pipelined = NumSections > 1;
        Lanes echoes[maxChunkSamples];
        float gains[maxChunkSamples];
        duck.gains = gains;
        ColourPipeline<NumSections> pipeline (lowPass, highPass, lowPassK, highPassK, sections);
        for (int first = 0; first < numSamples; first += chunkLength)
        {
            const int count = std::min (chunkLength, numSamples - first);
            duck.first = first;
            if constexpr (pipelined)
            {
                inRuns (
                    0, count, index, [&](int from, int span, int at, auto wraps) __attribute__ ((always_inline)) {
                        int k = 0;
                        if constexpr (! decltype (wraps)::value)
                            for (; k + 4 <= span; k += 4)
                                readFour (at + k, echoes + from + k);
                        for (; k < span; ++k)
                            echoes[from + k] = readEcho (at + k, wraps);
                    });
                pipeline.run (echoes, count, duck);

                if (loop.lofiGain)
                    for (int k = 0; k < count; ++k)
                        echoes[k] = echoes[k] * QELLoFiProcessor::modeOneGain;
            }
            else
            {
                inRuns (
                    0, count, index, [&](int from, int span, int at, auto wraps) __attribute__ ((always_inline)) {
                        for (int k = 0; k < span; ++k)
                        {
                            echoes[from + k] = colour (at + k, wraps);
                            duck (from + k);
                        }
                    });
            }

            if (block.runClip)
                clipEchoes<maxChunkSamples> (echoes, count, block.clipDrive);

            for (int k = 0; k < count; ++k)
            {
                finish (first + k, echoes[k], gains[k]);
                if (index >= length)
                    index = 0;
            }
        }
        if constexpr (pipelined)
            pipeline.giveBack (lowPass, highPass, sections);
    }
    else
    {
        inRuns (
            0, numSamples, index, [&](int from, int span, int, auto wraps) __attribute__ ((always_inline)) {
                for (int i = from; i < from + span; ++i)
                {
                    const Lanes w = colour (index, wraps);
                    finish (i, block.runClip ? clip (w) : w, duck.gainAt (i));
                }
                if (index >= length)
                    index = 0;
            });
    }

    lowPass.giveBack (lowPassHeld);
    highPass.giveBack (highPassHeld);
    sections[0].giveBack (toneFilters[0], toneFilters[1]);
    for (int s = 1; s < NumSections; ++s)
        sections[s].giveBack (lofiFilter (s, 0), lofiFilter (s, 1));
    envelope = duck.follower;
    lfoPhase = phase;
    driftAngle = drift;
    writeIndex = index;
}

void QELSuperDelayProcessor::processImpl (float* const* channels, int numSamples, int, int numOutputChannels)
{
    if (numOutputChannels <= 0 || bufferLeft.empty())
        return;

    const int firstWrite = writeIndex;
    runBlock (channels, numSamples, numOutputChannels);
    if (writesSilent)
        writesSilent = isSilentRun (firstWrite, numSamples);
}

bool QELSuperDelayProcessor::isSilentRun (int first, int count) const noexcept
{
    // The run wraps at most once: the lines are longer than any block.
    const int length = (int) bufferLeft.size();
    const int head = std::min (count, length - first);
    const auto allPositiveZero = [] (const float* x, int n)
    {
        std::uint32_t bits = 0;
        for (int i = 0; i < n; ++i)
        {
            std::uint32_t b;
            std::memcpy (&b, x + i, sizeof (b));
            bits |= b;
        }
        return bits == 0;
    };
    for (const auto* line : { &bufferLeft, &bufferRight })
        if (! allPositiveZero (line->data() + first, head) || ! allPositiveZero (line->data(), count - head))
            return false;
    return true;
}

void QELSuperDelayProcessor::runBlock (float* const* channels, int numSamples, int numOutputChannels) noexcept
{
    const float dt = sampleTime;
    const float spreadAmount = spread.load();
    const float angle = rotationAngle.load();
    feedbackRamp.setTargetValue (feedback.load());
    const float driveAmount = drive.load();
    const float dry = dryGain.load(), wet = wetGain.load();
    const int requested = requestedType.load();
    const bool runLofi = lofiOn.load() && lofi.active.load();
    const int lofiMode = lofi.mode.load (std::memory_order_relaxed);
    const bool runClip = clipOn.load();
    const bool runStereoizer = stereoizerOn.load();
    const bool modulated = lfoDepth != 0.0f || driftDepth != 0.0f;
    const int length = (int) bufferLeft.size();

    if (clearing)
        zeroStaleSlice();

    // Switched on again: the line starts from silence, and the first echo must not start with a step.
    const bool on = active.load();
    if (on && ! wasOnLastBlock)
        typeFade = 0.0f;
    wasOnLastBlock = on;

    Targets targets = computeTargets (spreadAmount);
    float* left = channels[0];
    float* right = numOutputChannels >= 2 ? channels[1] : channels[0];

    // A delay that has reached its target (its glide step no longer moves it) stays put through a block whose
    // targets are not modulated: its reads then share one floor, ceiling and fraction.
    const auto settled = [&] (float delay, float target)
    { return ! modulated && delaysInitialised && delay + (target - delay) * 10.0f * dt == delay; };
    const bool steadyLeft = settled (delaySamplesLeft, targets.left);
    const bool steadyRight = settled (delaySamplesRight, targets.right);
    const SteadyRead steadyReadLeft (delaySamplesLeft), steadyReadRight (delaySamplesRight);

    if (canRunSteadyBlock (steadyLeft, steadyRight, requested, angle, runStereoizer, driveAmount))
    {
        const BlockSettings block { dry, wet, clipDrive, lofiMode, runLofi, runClip };
        runSteadyBlock (channels, numSamples, numOutputChannels, block, steadyReadLeft, steadyReadRight, angle);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        if (modulated && i > 0)
            targets = computeTargets (spreadAmount);

        // 1. First sample: start at the targets without a glide, the routing and the feedback as set.
        if (! delaysInitialised)
        {
            delaySamplesLeft = targets.left;
            delaySamplesRight = targets.right;
            delaysInitialised = true;
            settleGlides();
        }

        // 2. Routing change: fade the writing out, switch, fade back in.
        if (currentType == requested)
        {
            typeFade = std::min (1.0f, typeFade + 100.0f * dt);
        }
        else
        {
            typeFade -= 100.0f * dt;

            if (typeFade <= 0.0f)
            {
                typeFade = 0.0f;
                currentType = requested;
            }
        }

        // 3-4. Rotations and delay times glide.
        const double rotationRate = 100.0 * (double) dt;
        inputRotation = approach (inputRotation, currentType == rotating ? 0.0f : angle, rotationRate);
        feedbackRotation = approach (feedbackRotation, currentType == rotating ? angle : 0.0f, rotationRate);
        delaySamplesLeft += (targets.left - delaySamplesLeft) * 10.0f * dt;
        delaySamplesRight += (targets.right - delaySamplesRight) * 10.0f * dt;

        // 5. Input level follower.
        const float inLeft = left[i];
        const float inRight = numOutputChannels == 2 ? right[i] : inLeft;
        const float level = std::abs (numOutputChannels == 2 ? inLeft + inRight : inLeft);
        envelope += (level - envelope) * (level > envelope ? envelopeAttack : envelopeRelease) * dt;

        // 6-7. Modulation.
        lfoPhase += lfoRate * dt;
        while (lfoPhase > 1.0f)
            lfoPhase -= 1.0f;
        advanceDrift();

        // 8. Read.
        float wl = 0.0f, wr = 0.0f;
        if (! isStale (delaySamplesLeft))
            wl = steadyLeft ? steadyReadLeft.read (bufferLeft.data(), length, writeIndex)
                            : cubicRead (bufferLeft.data(), length, (double) writeIndex - (double) delaySamplesLeft);
        if (! isStale (delaySamplesRight))
            wr = steadyRight ? steadyReadRight.read (bufferRight.data(), length, writeIndex)
                             : cubicRead (bufferRight.data(), length, (double) writeIndex - (double) delaySamplesRight);

        // 9. Feedback rotation.
        if (feedbackRotation != 0.0f)
        {
            const float c = std::cos (feedbackRotation), s = std::sin (feedbackRotation);
            const float rotatedLeft = wl * c - wr * s;
            wr = wl * s + wr * c;
            wl = rotatedLeft;
        }

        // 10-15. The loop's colour.
        lowPassFilter.Process (dt, wl, wr, lowPassCutoff, false);
        highPassFilter.Process (dt, wl, wr, highPassCutoff, true);
        wl = toneFilters[0].processSingleSampleRaw (wl);
        wr = toneFilters[1].processSingleSampleRaw (wr);

        if (runLofi)
            lofi.processPair (wl, wr, lofiMode);

        if (runStereoizer)
        {
            double wideLeft = wl, wideRight = wr;
            stereoizer.processStereoizer (wideLeft, wideRight, 2);
            wl = (float) wideLeft;
            wr = (float) wideRight;
        }

        if (driveAmount > 0.0f && saturationPasses > 0)
            saturate (wl, wr, driveAmount);

        if (runClip)
        {
            wl = std::atan (wl * clipDrive) / clipDrive;
            wr = std::atan (wr * clipDrive) / clipDrive;
        }

        // 16. Input rotation.
        float a = inLeft, b = inRight;
        if (inputRotation != 0.0f)
        {
            const float theta = inputRotation / 2.0f;
            const float c = std::cos (theta), s = std::sin (theta);
            a = inLeft * c - inRight * s;
            b = inLeft * s + inRight * c;
        }

        // 17. Write; ping-pong swaps the sides on every pass.
        const float feedbackAmount = feedbackRamp.getNextValue();
        const float p = wl * feedbackAmount + a;
        const float q = wr * feedbackAmount + b;
        const bool swap = currentType == pingPong;
        bufferLeft[(size_t) writeIndex] = (swap ? q : p) * typeFade;
        bufferRight[(size_t) writeIndex] = (swap ? p : q) * typeFade;

        if (++writeIndex >= length)
            writeIndex = 0;

        if (clearing && ++writtenSinceClear + zeroedBeforeOrigin >= length)
            clearing = false;

        // 18. Output, ducked by the input.
        const float duck = std::min (1.0f, duckAmount * envelope);
        const float g = wet * (1.0f - duck);
        left[i] = inLeft * dry + wl * g;

        for (int c = 1; c < numOutputChannels; ++c)
            channels[c][i] = channels[c][i] * dry + wr * g;
    }
}
} // namespace juce
