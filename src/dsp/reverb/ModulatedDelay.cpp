#include "dsp/reverb/ModulatedDelay.h"

#include "dsp/reverb/FastSin.h"
#include "dsp/reverb/ModulationStep.h"
#include "dsp/reverb/PhaseSeed.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace CloudSeed
{
ModulatedDelay::ModulatedDelay (int newLength, int newSampleDelay, std::uint32_t phaseSeed, QEL::PageArena* memory)
    : delayBuffer ((std::size_t) std::max (newLength, 2), 0.0, QEL::ArenaAllocator<double> (memory)),
      output (4096, 0.0, QEL::ArenaAllocator<double> (memory)), sampleDelay (newSampleDelay),
      length (std::max (newLength, 2)), written (length)
{
    FastSin::fill();
    modPhase = (double) phaseRandom (phaseSeed) / phaseRandomMax * 0.98 + 0.01;
    Update();
    startPhase = modPhase;
    startDelay = delayA;
}

void ModulatedDelay::Update() noexcept
{
    modulate();
}

ModulatedDelay::Taps ModulatedDelay::tapsAt (double phase, int delaySamples, float depth) noexcept
{
    const double s = FastSin::Get (phase);
    const double d = delaySamples + s * depth;
    const int delay = (int) d;
    const double f = d - delay;
    return { delay, 1.0 - f, f };
}

void ModulatedDelay::modulate() noexcept
{
    advancePhase (modPhase, updateRate * modRate.load (std::memory_order_relaxed));
    const float depth = stepDepth (modAmount, modAmountTarget.load (std::memory_order_relaxed), lastTarget);
    useTaps (tapsAt (modPhase, sampleDelay.load (std::memory_order_relaxed), depth));
    setReadIndices();
    samplesProcessed = 0;
}

void ModulatedDelay::setReadIndices() noexcept
{
    // A delay beyond the store would read outside it: hold it inside instead.
    const int a = std::clamp (delayA, 0, length - 2);
    readIndexA = writeIndex - a;
    readIndexB = writeIndex - a - 1;
    if (readIndexA < 0)
        readIndexA += length;
    if (readIndexB < 0)
        readIndexB += length;
}

void ModulatedDelay::Process (const double* input, int n) noexcept
{
    if (samplesProcessed == updateRate && updateRate == plannedInterval && n % plannedInterval == 0)
    {
        processPlanned (input, n);
        return;
    }

    // Between two modulation updates the read positions move in step with the write position, so the
    // block runs in segments that end where the next update is due.
    for (int i = 0; i < n;)
    {
        if (samplesProcessed == updateRate)
            modulate();

        const int count = samplesProcessed < updateRate ? std::min (n - i, updateRate - samplesProcessed) : n - i;
        if (! runSegment (input + i, output.data() + i, count))
            runSegmentWrapping (input + i, output.data() + i, count);

        i += count;
        samplesProcessed += count;
    }
}

void ModulatedDelay::processPlanned (const double* input, int n) noexcept
{
    // Every segment starts with an update. The updates of a run of segments are worked out first and the
    // segments run after: a segment's loads then wait on no modulation arithmetic, and the loads of neighbouring
    // segments overlap.
    Taps plan[plannedSegments];
    const int segments = n / plannedInterval;
    for (int first = 0; first < segments; first += plannedSegments)
    {
        const int count = std::min (plannedSegments, segments - first);
        double phase = modPhase;
        for (int s = 0; s < count; ++s)
        {
            advancePhase (phase, updateRate * modRate.load (std::memory_order_relaxed));
            const float depth = stepDepth (modAmount, modAmountTarget.load (std::memory_order_relaxed), lastTarget);
            plan[s] = tapsAt (phase, sampleDelay.load (std::memory_order_relaxed), depth);
        }
        modPhase = phase;

        for (int s = 0; s < count; ++s)
        {
            useTaps (plan[s]);
            setReadIndices();
            const int i = (first + s) * plannedInterval;
            if (! runSegment (input + i, output.data() + i, plannedInterval))
                runSegmentWrapping (input + i, output.data() + i, plannedInterval);
        }
    }
    samplesProcessed = updateRate;
}

namespace
{
    // What a stale read of a whole segment sees: the zeros a new store holds.
    constexpr int zeroRunLength = 64;
    constexpr double zeroRun[zeroRunLength] {};

    // The interpolated read over a segment: out = b gainB + a gainA. Count is an int, or a compile-time
    // constant for the full segment, which the compiler then unrolls.
    template <typename Count>
    void readRun (const double* __restrict a, const double* __restrict b, double* __restrict out, Count count,
                  double gainA, double gainB) noexcept
    {
        for (int k = 0; k < count; ++k)
            out[k] = b[k] * gainB + a[k] * gainA;
    }
} // namespace

bool ModulatedDelay::runSegment (const double* input, double* out, int count) noexcept
{
    // Only when no read reaches a place the segment writes after it and no position wraps: the segment's
    // input is then stored first and read in one pass.
    int distance = writeIndex - readIndexA;
    if (distance < 0)
        distance += length;

    if (distance + 1 + count > length || writeIndex + count > length || readIndexA + count > length ||
        readIndexB + count > length)
        return false;

    double* store = delayBuffer.data() + writeIndex;
    const double* a = delayBuffer.data() + readIndexA;
    const double* b = delayBuffer.data() + readIndexB;
    if (written < length)
    {
        // Since Restart the writes have run from place 0 up to the write position without wrapping: a read at or
        // below it is fresh for the whole segment, one above it stale for the whole segment.
        if (count > zeroRunLength)
            return false;
        if (readIndexA > writeIndex)
            a = zeroRun;
        if (readIndexB > writeIndex)
            b = zeroRun;
        written = std::min (length, written + count);
    }
    if (count == 8)
    {
        // A full segment's copy inline, of a size known here: a library call for eight samples costs more
        // than the copy. Input and store never overlap (the input comes from outside the store).
        std::memcpy (store, input, 8 * sizeof (double));
        readRun (a, b, out, std::integral_constant<int, 8>(), gainA, gainB);
    }
    else
    {
        std::copy (input, input + count, store);
        readRun (a, b, out, count, gainA, gainB);
    }

    for (int* position : { &writeIndex, &readIndexA, &readIndexB })
    {
        *position += count;
        if (*position >= length)
            *position = 0;
    }
    return true;
}

void ModulatedDelay::runSegmentWrapping (const double* input, double* out, int count) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        delayBuffer[(std::size_t) writeIndex] = input[k];
        if (written < length)
            ++written;
        const double a = isFresh (readIndexA) ? delayBuffer[(std::size_t) readIndexA] : 0.0;
        const double b = isFresh (readIndexB) ? delayBuffer[(std::size_t) readIndexB] : 0.0;
        out[k] = b * gainB + a * gainA;

        if (++writeIndex >= length)
            writeIndex = 0;
        if (++readIndexA >= length)
            readIndexA = 0;
        if (++readIndexB >= length)
            readIndexB = 0;
    }
}

void ModulatedDelay::listWorkingSet (QEL::WorkingSet& set, int samples, int blockSize) const
{
    // The writes; the reads until the next update, at the current positions; and the reads after it, which the
    // modulation keeps within its depth of the delay.
    const float depth = std::max ({ std::abs (modAmount.getCurrentValue()), std::abs (modAmount.getTargetValue()),
                                    std::abs (modAmountTarget.load()) });
    const int reach = (int) std::ceil (depth);
    set.addRing (delayBuffer, writeIndex, samples);
    set.addRing (delayBuffer, readIndexB, std::min (samples, updateRate) + 1);
    set.addRing (delayBuffer, (long) writeIndex - sampleDelay.load() - reach - 1, (long) samples + 2 * reach + 2);
    set.add (output, (std::size_t) blockSize);
}

void ModulatedDelay::SetBufferSize (int blockSize)
{
    output.assign ((std::size_t) std::max (blockSize, 1), 0.0);
}

void ModulatedDelay::SetLength (int newLength)
{
    newLength = std::max (newLength, 2);
    if (newLength == length)
        return;

    length = newLength;
    delayBuffer.assign ((std::size_t) length, 0.0);
    written = length;
    writeIndex = 0;
    setReadIndices();
}

void ModulatedDelay::Restart() noexcept
{
    // Reads of places not yet written give zeros instead: clearing the store would grow with its length.
    written = 0;
    writeIndex = 0;
    modPhase = startPhase;
    // A new stage prepared now would stand at the depth asked for, not glide there from an older one.
    settleDepth (modAmount, modAmountTarget.load(), preparedModAmount, lastTarget);
    delayA = startDelay;
    gainA = 1.0;
    gainB = 0.0;
    setReadIndices();
    samplesProcessed = 0;
}

void ModulatedDelay::ClearBuffers() noexcept
{
    std::fill (delayBuffer.begin(), delayBuffer.end(), 0.0);
    std::fill (output.begin(), output.end(), 0.0);
    written = length;
}
} // namespace CloudSeed
