/*
 * Builds one late reverb line's feedback loop from three parts: a single-precision ring that
 * delays the feedback by its own length, a one-pole low-pass whose coefficients follow the cut-off
 * and rate, and the line that joins them with a modulated delay, a diffuser and two shelves. Each
 * block a line pops the feedback, adds it to the input under a ramped gain, and runs the delay and
 * diffuser in the order lateStageTap picks. The enabled shelves and the cut-off follow, and the
 * result is pushed back into the ring. ProcessLines runs lines in groups so that their cut-off
 * recursions interleave. SetSamplerate sizes the buffers and ring before any block runs.
 */
#include "dsp/reverb/CloudSeedDelayLine.h"

#include <algorithm>
#include <cmath>

namespace CloudSeed
{
// The four-sample ring is only a placeholder until prepare sizes it; it lives in the arena's
// pages, or on the heap for nullptr.
FeedbackStore::FeedbackStore (QEL::PageArena* memory)
    : store ((std::size_t) 4, 0.0f, QEL::ArenaAllocator<float> (memory))
{
}

void FeedbackStore::prepare (int blockSize)
{
    // T is the largest block plus two, and at least 4: blockSize 512 gives 514, and blockSize 0 or
    // 1 gives 4.
    size = std::max (blockSize, 2) + 2;
    store.assign ((std::size_t) size, 0.0f);
    readPosition = writePosition = 0;
    stalePops = 0;
}

void FeedbackStore::clear() noexcept
{
    std::fill (store.begin(), store.end(), 0.0f);
    readPosition = writePosition = 0;
    stalePops = 0;
}

void FeedbackStore::restart() noexcept
{
    readPosition = writePosition = 0;
    // Counting T stale pops costs nothing per sample, where zeroing the ring would cost T writes.
    stalePops = size;
}

// Both positions step back one place per sample: a block is at most two descending runs, one from the
// position down to 0 and one from the end of the ring.
void FeedbackStore::popBlock (float* dest, int n) noexcept
{
    // Samples at and below the read position come straight from the array: with size 6,
    // readPosition 2 and n 5, direct is 3 and reads places 2, 1 and 0.
    const int direct = std::min (n, readPosition + 1);
    const float* from = store.data() + readPosition;
    for (int i = 0; i < direct; ++i)
        dest[i] = from[-i];

    // The remaining reads continue from the top: wrapped - i gives places 5 and then 4 in that
    // example.
    const int wrapped = readPosition + size;
    for (int i = direct; i < n; ++i)
        dest[i] = store[(std::size_t) (wrapped - i)];

    // The first T pops after a restart read places written before it: a cleared ring holds zeros there.
    if (stalePops > 0)
    {
        const int stale = std::min (n, stalePops);
        std::fill (dest, dest + stale, 0.0f);
        stalePops -= stale;
    }

    // In the example 2 - 5 + 6 leaves the position at 3, just below 4; n no larger than T makes
    // one addition enough.
    readPosition -= n;
    if (readPosition < 0)
        readPosition += size;
}

void FeedbackStore::pushBlock (const double* source, int n) noexcept
{
    // Writes follow popBlock's two runs, so a block is read back in the order it was written, T
    // samples later.
    const int direct = std::min (n, writePosition + 1);
    float* to = store.data() + writePosition;
    for (int i = 0; i < direct; ++i)
        to[-i] = (float) source[i];

    const int wrapped = writePosition + size;
    for (int i = direct; i < n; ++i)
        store[(std::size_t) (wrapped - i)] = (float) source[i];

    writePosition -= n;
    if (writePosition < 0)
        writePosition += size;
}

void OnePoleLowPass::SetCutoff (double hz) noexcept
{
    // At 44100 Hz any cut-off from 22050 Hz upward becomes 22005.9 Hz, which keeps w below pi and
    // k at least 1, so the root is real.
    cutoff = hz >= 0.5 * samplerate ? 0.499 * samplerate : hz;
    update();
}

void OnePoleLowPass::SetSamplerate (double rate) noexcept
{
    samplerate = rate;
    update();
}

void OnePoleLowPass::update() noexcept
{
    constexpr double twoPi = 6.283185307179586;
    // Cut-off at a quarter of the rate gives w = pi/2, k = 2, b = 2 - sqrt 3 (about 0.268) and a
    // about 0.732; a + b = 1 gives unit gain at DC.
    const double w = twoPi * cutoff / samplerate;
    const double k = 2.0 - std::cos (w);
    b = k - std::sqrt (k * k - 1.0);
    a = 1.0 - b;
}

DelayLine::DelayLine (std::uint32_t phaseSeed, const DelayLimits& delayLimits, QEL::PageArena* memory)
    : limits (delayLimits), delay (limits.lineStoreLength (44100), 10000, phaseSeed * 16u + 1u, memory),
      diffuser (phaseSeed * 16u + 2u, limits, memory), lowShelf (AudioLib::Biquad::LowShelf),
      highShelf (AudioLib::Biquad::HighShelf), outputBuffer (4096, 0.0, QEL::ArenaAllocator<double> (memory)),
      lineBuffer (4096, 0.0, QEL::ArenaAllocator<double> (memory)),
      feedbackBuffer (4096, 0.0f, QEL::ArenaAllocator<float> (memory)), feedbackDelay (memory),
      lowShelfRunning (AudioLib::Biquad::LowShelf), highShelfRunning (AudioLib::Biquad::HighShelf)
{
    // The designs are set before SetSamplerate, whose Update calls and cut-off recomputation turn
    // them into coefficients; writing cutoff directly computes nothing.
    lowShelf.Gain = highShelf.Gain = 0.1;
    lowShelf.Frequency = 20.0;
    highShelf.Frequency = 19000.0;
    lowShelf.Slope = highShelf.Slope = 1.0;
    cutoffFilter.cutoff = 1000.0;

    SetSamplerate (44100, 4096);

    diffuser.seed = 1;
    diffuser.crossSeed = 0.0;
    diffuser.UpdateSeeds();
}

void DelayLine::SetSamplerate (int rate, int blockSize)
{
    samplerate = rate;
    bufferSize = blockSize;
    diffuser.SetSamplerate (rate, blockSize);
    cutoffFilter.SetSamplerate (rate);

    for (auto* shelf : { &lowShelf, &highShelf })
    {
        shelf->Samplerate = rate;
        shelf->Update();
    }
    // The running filters take the new designs at once, so they never run a block with
    // coefficients made for the old rate.
    SetFilterCoefficients (GetFilterCoefficients());

    feedbackDelay.prepare (blockSize);
    feedbackRamp.reset (rate, feedbackRampSeconds);
    // Clearing the flag has the first block take the feedback gain at once rather than glide from
    // the ramp's old value.
    heardSinceClear = false;
    outputBuffer.assign ((std::size_t) std::max (blockSize, 1), 0.0);
    lineBuffer.assign ((std::size_t) std::max (blockSize, 1), 0.0);
    feedbackBuffer.assign ((std::size_t) std::max (blockSize, 1), 0.0f);
    delay.SetBufferSize (blockSize);
    // 0.1f times 44100 is slightly above 4410 in double, so floor gives 4410 steps, a tenth of a
    // second.
    delay.SetModRampSteps ((int) std::floor (rate * (double) 0.1f));
    delay.SetLength (limits.lineStoreLength (rate));
}

DelayLine::FilterCoefficients DelayLine::GetFilterCoefficients() const noexcept
{
    return { lowShelf.GetCoefficients(), highShelf.GetCoefficients(), cutoffFilter.a, cutoffFilter.b };
}

void DelayLine::SetFilterCoefficients (const FilterCoefficients& c) noexcept
{
    lowShelfRunning.SetCoefficients (c.lowShelf);
    highShelfRunning.SetCoefficients (c.highShelf);
    cutoffA = c.cutoffA;
    cutoffB = c.cutoffB;
}

void DelayLine::runUntilCutoff (const double* input, int n) noexcept
{
    // exchange clears the request as it reads it, so each request clears the diffuser once, before
    // this block's samples reach it.
    if (clearDiffuserRequest.exchange (false))
        diffuser.ClearBuffers();

    takeFeedback();
    auto* fed = feedbackBuffer.data();
    // The pop comes before storeFeedback's push, so each sample popped was pushed T samples
    // earlier, or reads as zero after prepare, clear or restart.
    feedbackDelay.popBlock (fed, n);
    // While the gain glides, each sample takes its own ramp value; otherwise one gain serves the
    // whole block.
    if (feedbackRamp.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
            lineBuffer[(std::size_t) i] = input[i] + feedbackRamp.getNextValue() * fed[i];
    }
    else
    {
        const double g = feedbackRamp.getTargetValue();
        for (int i = 0; i < n; ++i)
            lineBuffer[(std::size_t) i] = input[i] + g * fed[i];
    }

    const bool useDiffuser = diffuserEnabled.load (std::memory_order_relaxed);
    const double* result;
    // With lateStageTap, the diffuser (when on) runs before the delay and tap is what enters the
    // delay. Without it, the delay runs first and tap is its output. Either way, result is the
    // last stage's output.
    if (lateStageTap.load (std::memory_order_relaxed))
    {
        if (useDiffuser)
        {
            diffuser.Process (lineBuffer.data(), n);
            tap = diffuser.GetOutput();
        }
        else
        {
            tap = lineBuffer.data();
        }
        delay.Process (tap, n);
        result = delay.GetOutput();
    }
    else
    {
        delay.Process (lineBuffer.data(), n);
        tap = delay.GetOutput();
        result = tap;
        if (useDiffuser)
        {
            diffuser.Process (tap, n);
            result = diffuser.GetOutput();
        }
    }

    runShelves (result, n);
}

void DelayLine::runShelves (const double* result, int n) noexcept
{
    // The feedback filters each read the stage before them, so the first one that runs reads the line's
    // result and writes the output buffer, the others work in place.
    double* filtered = outputBuffer.data();
    // With no shelf on, preCutoff stays pointing into the delay's or diffuser's output rather than
    // outputBuffer.
    const double* source = result;
    if (lowShelfEnabled.load (std::memory_order_relaxed))
    {
        lowShelfRunning.Process (source, filtered, n);
        source = filtered;
    }
    if (highShelfEnabled.load (std::memory_order_relaxed))
    {
        highShelfRunning.Process (source, filtered, n);
        source = filtered;
    }
    preCutoff = source;
}

void DelayLine::Process (const double* input, int n) noexcept
{
    // A one-element array sends a single line down the same group path as ProcessLines.
    DelayLine* self[] = { this };
    ProcessLines (self, 1, input, n);
}

void DelayLine::ProcessLines (DelayLine* const* lines, int count, const double* input, int n) noexcept
{
    // Twenty lines, for example, run as groups of 8, 8 and 4.
    for (int first = 0; first < count; first += maxLines)
        processGroup (lines + first, std::min (count - first, maxLines), input, n);
}

void DelayLine::processGroup (DelayLine* const* lines, int count, const double* input, int n) noexcept
{
    // Every line in the group finishes its stages before any cut-off runs, so each preCutoff is
    // ready when filtering starts.
    for (int l = 0; l < count; ++l)
        lines[l]->runUntilCutoff (input, n);

    // The cut-off recursions of the lines are independent: run side by side, their latencies overlap.
    DelayLine* filteredLines[maxLines];
    const double* sources[maxLines];
    double* outputs[maxLines];
    // The states and coefficients are copied into local arrays for the loop and written back once
    // after it.
    double states[maxLines], a[maxLines], b[maxLines];
    int filtering = 0;
    for (int l = 0; l < count; ++l)
    {
        DelayLine& line = *lines[l];
        if (! line.cutoffEnabled.load (std::memory_order_relaxed))
            continue;
        filteredLines[filtering] = &line;
        sources[filtering] = line.preCutoff;
        outputs[filtering] = line.outputBuffer.data();
        states[filtering] = line.cutoffState;
        a[filtering] = line.cutoffA;
        b[filtering] = line.cutoffB;
        ++filtering;
    }

    // The sample index is outer and the line inner: filter f at sample i waits only on its own
    // sample i-1. Lines with the cut-off off took no slot here and keep the shelves' block.
    for (int i = 0; i < n; ++i)
        for (int f = 0; f < filtering; ++f)
            outputs[f][i] = OnePoleLowPass::Process (sources[f][i], states[f], a[f], b[f]);

    for (int f = 0; f < filtering; ++f)
    {
        filteredLines[f]->cutoffState = states[f];
        // preCutoff now points into outputBuffer, so storeFeedback needs no copy for these lines.
        filteredLines[f]->preCutoff = outputs[f];
    }

    for (int l = 0; l < count; ++l)
        lines[l]->storeFeedback (n);
}

void DelayLine::storeFeedback (int n) noexcept
{
    double* filtered = outputBuffer.data();
    // The copy runs only when no filter wrote outputBuffer, so outputBuffer ends holding the
    // block's feedback in either case.
    if (preCutoff != filtered)
        std::copy (preCutoff, preCutoff + n, filtered);

    feedbackDelay.pushBlock (filtered, n);
}

void DelayLine::listWorkingSet (QEL::WorkingSet& set, int samples, int blockSize) const
{
    set.add (this, sizeof (*this));
    delay.listWorkingSet (set, samples, blockSize);
    // The diffuser is listed only while on, as runUntilCutoff passes it by otherwise.
    if (diffuserEnabled.load())
        diffuser.listWorkingSet (set, samples, blockSize);
    feedbackDelay.listWorkingSet (set);
    for (const auto* buffer : { &outputBuffer, &lineBuffer })
        set.add (*buffer, (std::size_t) blockSize);
    set.add (feedbackBuffer, (std::size_t) blockSize);
}

void DelayLine::takeFeedback() noexcept
{
    // A step of the gain would cut an edge into the circulating signal; an empty line may take it at once.
    const double g = feedback.load (std::memory_order_relaxed);
    if (heardSinceClear)
    {
        feedbackRamp.setTargetValue (g);
    }
    else
    {
        feedbackRamp.setCurrentAndTargetValue (g);
        heardSinceClear = true;
    }
}

void DelayLine::SettleDepths() noexcept
{
    delay.SettleDepth();
    diffuser.SettleDepths();
}

void DelayLine::Restart() noexcept
{
    // As ClearBuffers, but the stores are made to read as zeros rather than zeroed, and the block buffers, which
    // a block writes before it reads them, are left as they are.
    heardSinceClear = false;
    delay.Restart();
    diffuser.Restart();
    // A pending clear is dropped because the diffuser was just restarted.
    clearDiffuserRequest = false;
    clearFilterStates();
    // The ring keeps its samples; the next T pops read as zeros instead.
    feedbackDelay.restart();
}

void DelayLine::RestartModulation() noexcept
{
    // The feedback store and filter states stay as they are; only the modulations restart and the
    // gain is taken again.
    heardSinceClear = false;
    delay.Restart();
    diffuser.Restart();
}

void DelayLine::ClearBuffers() noexcept
{
    heardSinceClear = false;
    delay.ClearBuffers();
    diffuser.ClearBuffers();
    clearDiffuserRequest = false;
    clearFilterStates();
    std::fill (outputBuffer.begin(), outputBuffer.end(), 0.0);
    feedbackDelay.clear();
}

void DelayLine::clearFilterStates() noexcept
{
    lowShelf.ClearBuffers();
    highShelf.ClearBuffers();
    lowShelfRunning.ClearBuffers();
    highShelfRunning.ClearBuffers();
    // With the state at zero, OnePoleLowPass::Process keeps returning exact zero for as long as
    // the input is zero.
    cutoffFilter.output = 0.0;
    cutoffState = 0.0;
}
} // namespace CloudSeed
