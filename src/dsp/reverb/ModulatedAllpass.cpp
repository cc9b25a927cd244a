#include "dsp/reverb/ModulatedAllpass.h"

#include "dsp/base/VectorCpu.h"
#include "dsp/reverb/FastSin.h"
#include "dsp/reverb/ModulationStep.h"
#include "dsp/reverb/PhaseSeed.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

// The block loop is also built for AVX and run where the processor has it: the same operations in the same
// order on wider vectors (no fused multiply-add), so the same samples.

namespace CloudSeed
{
namespace
{
    // What a stale read of a whole segment sees (from its second sample, so that the tap one place earlier reads
    // its first): the zeros a new store holds.
    constexpr double zeroRun[ModulatedAllpass::updateInterval + 1] {};

    // The all-pass over a segment whose reads (a, and b when interpolating) do not overlap its writes:
    // v = a gainA + b gainB, stores w = g v + x and puts out v - w g. Count is an int, or a compile-time
    // constant for the full segment, which the compiler then unrolls.
    template <typename Count>
    [[gnu::always_inline]] inline void allpassSegment (const double* __restrict a, const double* __restrict b,
                                                       const double* __restrict x, double* __restrict store,
                                                       double* __restrict out, Count count, double gainA, double gainB,
                                                       double g, bool interpolate) noexcept
    {
        double v[ModulatedAllpass::updateInterval];
        if (interpolate)
            for (int k = 0; k < count; ++k)
                v[k] = a[k] * gainA + b[k] * gainB;
        else
            for (int k = 0; k < count; ++k)
                v[k] = a[k];

        for (int k = 0; k < count; ++k)
        {
            const double w = g * v[k] + x[k];
            store[k] = w;
            out[k] = v[k] - w * g;
        }
    }
} // namespace

ModulatedAllpass::ModulatedAllpass (std::uint32_t phaseSeed, int longestDelay, QEL::PageArena* memory)
    : bufferLength (std::max (longestDelay, startDelay) + 2),
      delayBuffer ((std::size_t) bufferLength, 0.0, QEL::ArenaAllocator<double> (memory)),
      output (512, 0.0, QEL::ArenaAllocator<double> (memory)), index (bufferLength - 1)
{
    FastSin::fill();
    modPhase = (double) phaseRandom (phaseSeed) * 0.98 / phaseRandomMax + 0.01;
    if (modPhase > 1.0)
        modPhase = std::fmod (modPhase, 1.0);
    startPhase = modPhase;
    update (startDelay, 0.0f);
}

void ModulatedAllpass::Restart() noexcept
{
    // Reads of places not yet written give zeros instead: clearing the store would grow with its length.
    written = 0;
    index = 0;
    modPhase = startPhase;
    // A new stage prepared now would stand at the depth asked for, not glide there from an older one.
    settleDepth (modAmount, modAmountTarget.load(), preparedModAmount, lastTarget);
    // The taps update (startDelay, 0) gives, without working them out: at no depth the phase moves nothing, so
    // the read is the start delay itself, whole.
    useTaps ({ startDelay, 1.0, 0.0 });
    samplesProcessed = 0;
}

ModulatedAllpass::SegmentTaps ModulatedAllpass::tapsAt (double phase, int delaySamples, float depth,
                                                        int longestRead) noexcept
{
    const double s = FastSin::Get (phase);
    double m = depth;
    if (m >= delaySamples)
        m = delaySamples - 1;

    double d = delaySamples + s * m;
    if (d <= 0.0)
        d = 1.0;

    // A delay beyond the store would read outside it: hold it inside instead.
    const double f = d - (int) d;
    return { std::min ((int) d, longestRead), 1.0 - f, f };
}

void ModulatedAllpass::update (int delaySamples, float depth) noexcept
{
    useTaps (tapsAt (modPhase, delaySamples, depth, bufferLength - 2));
    samplesProcessed = 0;
}

void ModulatedAllpass::ProcessWithMod (const double* input, int n) noexcept
{
    processBlock (input, n, feedback.load (std::memory_order_relaxed),
                  interpolationEnabled.load (std::memory_order_relaxed));
}

void ModulatedAllpass::processBlock (const double* input, int n, double g, bool interpolate) noexcept
{
    QEL::vectorCpu::withAvx (
        [&]
        {
            if (interpolate)
                processSegments<true> (input, n, g);
            else
                processSegments<false> (input, n, g);
        });
}

template <bool interpolate> void ModulatedAllpass::processSegments (const double* input, int n, double g) noexcept
{
    // Between two modulation updates the read positions move in step with the write position, so the
    // block runs in segments that end where the next update is due.
    double* out = output.data();
    // A block that starts at an update (due, or just made, as in a new stage) runs in whole segments. (A store
    // shorter than two segments and one sample always takes the general path.)
    const bool startsAtUpdate = samplesProcessed >= updateInterval || samplesProcessed == 0;
    if (startsAtUpdate && n % updateInterval == 0 && bufferLength > 2 * updateInterval)
    {
        if (index + n <= bufferLength)
        {
            runAligned<interpolate> (input, out, n, g);
            return;
        }

        // The whole segments before the write wraps, the one it wraps in, then the rest.
        for (int i = 0; i < n;)
        {
            const int whole = std::min (n - i, (bufferLength - index) / updateInterval * updateInterval);
            if (whole > 0)
            {
                runAligned<interpolate> (input + i, out + i, whole, g);
                i += whole;
            }
            else
            {
                runNextSegment<interpolate> (input + i, out + i, n - i, g);
                i += updateInterval;
            }
        }
        return;
    }

    for (int i = 0; i < n;)
        i += runNextSegment<interpolate> (input + i, out + i, n - i, g);
}

template <bool interpolate>
int ModulatedAllpass::runNextSegment (const double* input, double* out, int n, double g) noexcept
{
    if (samplesProcessed >= updateInterval)
        advanceModulation();

    const int count = std::min (n, updateInterval - samplesProcessed);
    if (! runSegment<interpolate> (input, out, count, g))
        runSegmentWrapping (input, out, count, g, interpolate);

    samplesProcessed += count;
    return count;
}

template <bool interpolate>
void ModulatedAllpass::runAligned (const double* input, double* out, int n, double g) noexcept
{
    // Every segment starts with an update and no write wraps inside the block. The updates of a run of segments
    // are worked out first and the segments run after: a segment's loads then wait on no modulation arithmetic,
    // and the loads of neighbouring segments overlap.
    const bool updateMade = samplesProcessed == 0;
    const int segments = n / updateInterval;
    SegmentTaps plan[plannedSegments];
    for (int first = 0; first < segments; first += plannedSegments)
    {
        const int count = std::min (plannedSegments, segments - first);
        planSegments (plan, count, first == 0 && updateMade);
        runPlanned<interpolate> (plan, input + first * updateInterval, out + first * updateInterval, count, g);
    }
    samplesProcessed = updateInterval;

    if (index >= bufferLength)
        index = 0;
}

void ModulatedAllpass::planSegments (SegmentTaps* plan, int count, bool firstUpdateMade) noexcept
{
    // An update just made already holds for the first segment. The phase and the taps stay in locals until
    // the last update.
    int s = 0;
    if (firstUpdateMade)
        plan[s++] = { delayA, gainA, gainB };

    double phase = modPhase;
    const int longestRead = bufferLength - 2;
    for (; s < count; ++s)
    {
        advancePhase (phase, 8.0 * modRate.load (std::memory_order_relaxed));
        const float depth = stepDepth (modAmount, modAmountTarget.load (std::memory_order_relaxed), lastTarget);
        plan[s] = tapsAt (phase, sampleDelay.load (std::memory_order_relaxed), depth, longestRead);
    }
    modPhase = phase;
    useTaps (plan[count - 1]);
    samplesProcessed = 0;
}

template <bool interpolate>
void ModulatedAllpass::runPlanned (const SegmentTaps* plan, const double* input, double* out, int count,
                                   double g) noexcept
{
    // A segment runs as one pass unless its delay is shorter than the segment or its reads wrap inside it.
    double* store = delayBuffer.data();
    for (int s = 0; s < count; ++s)
    {
        const SegmentTaps& taps = plan[s];
        const int i = s * updateInterval;
        int readA = index - taps.delay;
        if (readA < 0)
            readA += bufferLength;

        // The delay at least one segment and at most the store less one segment, and both taps' reads
        // contiguous: no read then sees a write of its own segment.
        const bool delayFits =
            (unsigned) (taps.delay - updateInterval) <= (unsigned) (bufferLength - 2 * updateInterval - 1);
        const bool readsFit = (unsigned) (readA - 1) <= (unsigned) (bufferLength - updateInterval - 1);
        if (delayFits && readsFit)
        {
            // Since Restart the writes have run from place 0 to the position without wrapping: both taps then
            // read fresh places throughout the segment when they are below it, stale ones when above.
            const double* a = store + readA;
            if (written < bufferLength)
            {
                if (readA > index)
                    a = zeroRun + 1;
                written = std::min (bufferLength, written + updateInterval);
            }
            allpassSegment (a, a - 1, input + i, store + index, out + i, std::integral_constant<int, updateInterval>(),
                            taps.gainA, taps.gainB, g, interpolate);
            index += updateInterval;
        }
        else
        {
            useTaps (taps);
            runSegmentWrapping (input + i, out + i, updateInterval, g, interpolate);
        }
    }
    // The taps of the last update stay the stage's taps.
    useTaps (plan[count - 1]);
}

void ModulatedAllpass::advanceModulation() noexcept
{
    advancePhase (modPhase, 8.0 * modRate.load (std::memory_order_relaxed));
    const float depth = stepDepth (modAmount, modAmountTarget.load (std::memory_order_relaxed), lastTarget);
    update (sampleDelay.load (std::memory_order_relaxed), depth);
}

template <bool interpolate>
bool ModulatedAllpass::runSegment (const double* input, double* out, int count, double g) noexcept
{
    // Only when no read sees one of the segment's own writes and no position wraps: the reads then come
    // first, as one pass over contiguous samples.
    int readA = index - delayA;
    if (readA < 0)
        readA += bufferLength;
    int readB = index - delayB;
    if (readB < 0)
        readB += bufferLength;

    const int lastRead = interpolate ? std::max (readA, readB) : readA;
    if (delayA < count || delayB + count > bufferLength || index + count > bufferLength ||
        lastRead + count > bufferLength)
        return false;

    const double* a = delayBuffer.data() + readA;
    const double* b = delayBuffer.data() + readB;
    double* store = delayBuffer.data() + index;
    if (written < bufferLength)
    {
        // As in runPlanned: each tap is fresh or stale for the whole segment.
        if (readA > index)
            a = zeroRun;
        if (readB > index)
            b = zeroRun;
        written = std::min (bufferLength, written + count);
    }
    if (count == updateInterval)
        allpassSegment (a, b, input, store, out, std::integral_constant<int, updateInterval>(), gainA, gainB, g,
                        interpolate);
    else
        allpassSegment (a, b, input, store, out, count, gainA, gainB, g, interpolate);

    index += count;
    if (index >= bufferLength)
        index = 0;
    return true;
}

void ModulatedAllpass::runSegmentWrapping (const double* input, double* out, int count, double g,
                                           bool interpolate) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        int readA = index - delayA;
        if (readA < 0)
            readA += bufferLength;

        double v;
        if (interpolate)
        {
            int readB = index - delayB;
            if (readB < 0)
                readB += bufferLength;
            const double a = readA < written ? delayBuffer[(std::size_t) readA] : 0.0;
            const double b = readB < written ? delayBuffer[(std::size_t) readB] : 0.0;
            v = a * gainA + b * gainB;
        }
        else
        {
            v = readA < written ? delayBuffer[(std::size_t) readA] : 0.0;
        }

        const double w = g * v + input[k];
        delayBuffer[(std::size_t) index] = w;
        if (written < bufferLength)
            ++written;
        out[k] = v - w * g;

        if (++index >= bufferLength)
            index = 0;
    }
}

void ModulatedAllpass::listWorkingSet (QEL::WorkingSet& set, int samples, int blockSize) const
{
    // The writes; the reads until the next update, at the current delay; and the reads after it, which the
    // modulation keeps within its depth (at most the delay less one) of the delay.
    const int delay = sampleDelay.load();
    const float depth = std::max ({ std::abs (modAmount.getCurrentValue()), std::abs (modAmount.getTargetValue()),
                                    std::abs (modAmountTarget.load()) });
    const int reach = std::min ((int) std::ceil (depth), std::max (delay - 1, 0));
    set.add (this, sizeof (*this));
    set.addRing (delayBuffer, index, samples);
    set.addRing (delayBuffer, (long) index - delayB, std::min (samples, updateInterval) + 1);
    set.addRing (delayBuffer, (long) index - delay - reach - 1, (long) samples + 2 * reach + 2);
    set.add (output, (std::size_t) blockSize);
}

void ModulatedAllpass::SetBufferSize (int blockSize)
{
    bufferSize = blockSize;
    output.assign ((std::size_t) std::max (blockSize, 1), 0.0);
}

void ModulatedAllpass::SetLongestDelay (int longestDelay)
{
    const int length = std::max (longestDelay, startDelay) + 2;
    if (length == bufferLength)
        return;

    bufferLength = length;
    delayBuffer.assign ((std::size_t) bufferLength, 0.0);
    written = bufferLength;
    index = 0;
    delayA = std::min (delayA, bufferLength - 2);
    delayB = delayA + 1;
}

void ModulatedAllpass::ClearBuffers() noexcept
{
    std::fill (delayBuffer.begin(), delayBuffer.end(), 0.0);
    std::fill (output.begin(), output.end(), 0.0);
    written = bufferLength;
}
} // namespace CloudSeed
