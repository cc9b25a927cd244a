/*
 * Implements QELCompressor, a stereo-linked compressor built on QELAttRelEnvelope. Each sample's
 * key is the louder channel, after optional side-chain high-pass, low-pass and emphasis shelves.
 * Its dB past the threshold goes through the knee to a target, and the envelope chases that
 * target. The envelope becomes a reduction that the range floors, the amount ramp scales, and a
 * gain applies, followed by optional auto make-up. compressPair does these steps per sample;
 * compressChunk splits them into arrays so logarithms and powers run a vector at a time. The
 * chunked path is used unless the compressor is bypassed or a signal-following release is on.
 * setSampleRate must precede processing.
 */
#include "dsp/dynamics/QELCompressor.h"

#include "dsp/base/DspConstants.h"
#include "dsp/base/VectorLog10.h"
#include "dsp/base/VectorPow10.h"

#include <algorithm>
#include <cmath>

namespace juce
{
namespace
{
    /** The reduction in dB before the range floor: the envelope, held back towards a rising target when the attack
        lag is limited, less the offset; a hard knee applies the slope here, a soft knee has it in its target. */
    [[gnu::always_inline]] inline float reductionFromEnvelope (float target, float envelope, bool limitAttackLag,
                                                               float offset, float kneeWidth, float slope) noexcept
    {
        // A rising gap is shortened for the reduction only: with a lag of L dB the value sits L /
        // (1 + L / 24) below the target. A 24 dB gap thus becomes 12 dB and a 6 dB gap 4.8 dB. The
        // stored envelope is unchanged.
        float smoothed = envelope;
        if (limitAttackLag && target > smoothed)
        {
            const float lag = target - smoothed;
            smoothed = target - lag / (1.0f + lag / 24.0f);
        }
        smoothed -= offset;
        // Hard knee: (1 - slope) of the dB over threshold is removed, so 12 dB over at slope 0.25
        // gives -9 dB.
        return kneeWidth == 0.0f ? -(1.0f - slope) * smoothed : -smoothed;
    }
} // namespace

namespace
{
    // A tiny bias added to levels and targets and taken back out. A silent level stays above 0 for
    // the logarithm, and a target of exactly this value means 0 dB, which driftRelease tests for.
    constexpr float offset = 1.0e-25f;
    // A range floor of exactly -100 dB means no floor.
    constexpr float noRangeFloor = -100.0f;

    enum class ShelfKind
    {
        low,
        high
    };

    /** A Q = 1 shelf of the key emphasis, as float coefficients for the spin-locked filters. */
    juce::IIRCoefficients makeEmphasisShelf (ShelfKind kind, double rate, double hz, double gainFactor)
    {
        // Cookbook-style shelf with Q = 1: A is the square root of the linear gain. Gains at or
        // below 0 are held at 1e-15 so the root stays real.
        const double A = std::sqrt (std::max (gainFactor, 1.0e-15));
        const double w = juce::MathConstants<double>::twoPi * hz / rate;
        const double beta = std::sqrt (A) * std::sin (w);
        const double c = std::cos (w);
        const double Am = A - 1.0;
        const double Ap = A + 1.0;

        // Coefficients in the order b0, b1, b2, a0, a1, a2, which IIRCoefficients normalises by
        // a0.
        if (kind == ShelfKind::low)
            return { A * (Ap - Am * c + beta), 2.0 * A * (Am - Ap * c), A * (Ap - Am * c - beta),
                     Ap + Am * c + beta,       -2.0 * (Am + Ap * c),    Ap + Am * c - beta };

        return { A * (Ap + Am * c + beta), -2.0 * A * (Am + Ap * c), A * (Ap + Am * c - beta),
                 Ap - Am * c + beta,       2.0 * (Am - Ap * c),      Ap - Am * c - beta };
    }
} // namespace

//==============================================================================
double QELCompressor::KeyFilter::processSample (double x) noexcept
{
    // Decaying tails below the smallest normal float are cut, so long silence leaves no denormal state.
    const double y = QEL::flushTiny (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
    // Direct form I: the past inputs and outputs shift by one after each sample.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void QELCompressor::KeyFilter::setCoefficients (double nb0, double nb1, double nb2, double a0, double na1,
                                                double na2) noexcept
{
    // Divided by a0 once here so processSample needs no division.
    b0 = nb0 / a0;
    b1 = nb1 / a0;
    b2 = nb2 / a0;
    a1 = na1 / a0;
    a2 = na2 / a0;
}

//==============================================================================
forcedinline float QELCompressor::keyLinkOf (float a, float b) noexcept
{
    // Each key channel is filtered on its own state, then the link takes the larger magnitude.
    filterKey (a, b);
    return std::max (std::abs (a), std::abs (b));
}

forcedinline void QELCompressor::filterKey (float& left, float& right) noexcept
{
    // A frequency of 0 or below leaves the filter out; its state stays as it was last run.
    if (schpHz > 0.0f)
    {
        left = (float) sidechainHighPass[0].processSample ((double) left);
        right = (float) sidechainHighPass[1].processSample ((double) right);
    }

    if (sclpHz > 0.0f)
    {
        left = (float) sidechainLowPass[0].processSample ((double) left);
        right = (float) sidechainLowPass[1].processSample ((double) right);
    }

    runEmphasis (left, right);
}

forcedinline void QELCompressor::runEmphasis (float& left, float& right) noexcept
{
    if (emphasisMode != 1 && emphasisMode != 2)
        return;

    // Mode 1 uses filters 0 to 3 (the 200 Hz low shelf and 2 kHz high shelf); mode 2 uses 4 to 7
    // (both shelves at 650 Hz). Within each set, even indices serve the left key and odd the
    // right, low shelf first, as resetFilters lays them out.
    const int first = (emphasisMode - 1) * 4;
    left = emphasisFilters[first + 2].processSingleSampleRaw (emphasisFilters[first].processSingleSampleRaw (left));
    right =
        emphasisFilters[first + 3].processSingleSampleRaw (emphasisFilters[first + 1].processSingleSampleRaw (right));
}

forcedinline void QELCompressor::makeUp (float& left, float& right) noexcept
{
    if (! autoMakeup.load())
        return;

    // Make-up from the threshold is |threshold|. Otherwise it is (1 - slope) * |threshold| / 2,
    // scaled by amount percent and makeupScale. Example: threshold -20, slope 0.25, amount 100,
    // scale 1 gives 7.5 dB.
    const float makeup = makeupFromThreshold.load() ? std::abs (thresholdDb.load())
                                                    : (1.0f - ratio.load()) * std::abs (thresholdDb.load()) * 0.5f *
                                                          amount / 100.0f * makeupScale.load();
    // dbToGain is recomputed only when the make-up in dB moves.
    if (makeup != makeupDbSeen)
    {
        makeupDbSeen = makeup;
        makeupGainSeen = dbToGain (makeup);
    }

    left *= makeupGainSeen;
    right *= makeupGainSeen;
}

//==============================================================================
forcedinline float QELCompressor::kneeTarget (float over, float kneeWidth, float slope,
                                              bool& belowThreshold) const noexcept
{
    // Only the hard knee sets belowThreshold; a soft knee leaves it false.
    belowThreshold = false;

    if (kneeWidth == 0.0f)
    {
        belowThreshold = over < 0.0f;
        return belowThreshold ? 0.0f : over;
    }

    const float halfKnee = kneeWidth / 2.0f;

    if (over < -halfKnee)
        return 0.0f;

    if (over > halfKnee)
        return over * (1.0f - slope);

    const float inKnee = over + halfKnee;
    // Inside the knee a parabola meets 0 at the lower edge and the straight line at the upper.
    // With knee 10 and slope 0.25, over 0 gives 25 / 20 * 0.75 ≈ 0.94 dB. Over 5 gives 3.75 dB,
    // equal to 5 * 0.75.
    return inKnee * inKnee / (2.0f * kneeWidth) * (1.0f - slope);
}

forcedinline float QELCompressor::quietLevelFor (float threshold, float kneeWidth) noexcept
{
    // Recomputed only when the threshold or knee changes.
    if (! (threshold == quietThreshold && kneeWidth == quietKnee))
    {
        quietThreshold = threshold;
        quietKnee = kneeWidth;
        // 0.99 keeps a margin of 0.087 dB, far beyond the rounding of the decibel path; the -100 dB floor
        // of levelToDb and a negative knee get no shortcut.
        const float kneeStart = threshold - kneeWidth / 2.0f;
        // Threshold -20 and knee 6 put kneeStart at -23 dB, giving 0.99 * 0.0708 ≈ 0.0701. A
        // negative knee, or a knee start at or below -99 dB, gives 0. Since every level carries
        // the offset, no level falls under 0.
        quietLevel = kneeWidth >= 0.0f && kneeStart > -99.0f ? 0.99f * std::pow (10.0f, kneeStart / 20.0f) : 0.0f;
    }
    return quietLevel;
}

forcedinline void QELCompressor::compressPair (float& left, float& right, float key) noexcept
{
    // The release is reset from the crest factor before the envelope steps, so this sample already
    // uses it.
    if (autoRelease)
        updateCrestFactorRelease (left, right);

    const float kneeWidth = knee.load();
    const float slope = ratio.load();
    const float threshold = thresholdDb.load();
    const float level = std::abs (key) + offset;

    bool belowThreshold = false;
    float target;
    if (level < quietLevelFor (threshold, kneeWidth))
    {
        // Plainly below the knee: the target is 0 dB whatever the logarithm would give.
        belowThreshold = kneeWidth == 0.0f;
        // Exactly the offset, the value driftRelease reads as no reduction wanted.
        target = 0.0f + offset;
    }
    else
    {
        target = kneeTarget (levelToDb (level) - threshold, kneeWidth, slope, belowThreshold) + offset;
    }

    // Also advances holdCounter and useSlowRelease.
    stepEnvelope (target, envelope);

    if (adaptiveRelease)
        driftRelease (target);

    float reductionDb = reductionFromEnvelope (target, envelope, limitAttackLag, offset, kneeWidth, slope);

    const float floorDb = rangeDb.load();
    // Reductions are negative, so max keeps the smaller cut: with a -12 dB floor, -15 becomes -12.
    if (floorDb != noRangeFloor)
        reductionDb = std::max (reductionDb, floorDb);

    // The ramp steps once per sample. Amount 50 halves the reduction.
    amount = amountRamp.getNextValue();
    reductionDb = reductionDb * amount / 100.0f;

    // A hard-knee key under threshold reports 0 to the meter even while the envelope still
    // releases.
    lastGainReductionDb.store (belowThreshold ? 0.0f : reductionDb, std::memory_order_relaxed);

    const float gain = dbToGain (reductionDb);
    left *= gain;
    right *= gain;

    makeUp (left, right);
}

forcedinline void QELCompressor::compressMono (float& sample) noexcept
{
    if (bypassed.load())
        return;

    // Mono runs the stereo path with a copy as the second channel; the copy's result is dropped.
    float copy = sample;
    compressPair (sample, copy, keyLinkOf (sample, copy));
}

//==============================================================================
QELCompressor::QELCompressor() : QELAttRelEnvelope (10.0f) {}

void QELCompressor::setSlowRelease (float ms)
{
    QELAttRelEnvelope::setSlowRelease (ms);
    maxReleaseMs = ms;
}

void QELCompressor::setSampleRate (double newSampleRate)
{
    QELAttRelEnvelope::setSampleRate (newSampleRate);
    resetFilters (newSampleRate);
    // Amount changes glide over 50 ms at the new rate.
    amountRamp.reset (newSampleRate, (double) 0.05f);
}

void QELCompressor::setThresh (float decibels)
{
    // Callers that set the threshold every sample mostly repeat it; an unchanged value costs no store.
    if (thresholdDb.load (std::memory_order_relaxed) != decibels)
        thresholdDb.store (decibels);
}

void QELCompressor::setRatio (float slope)
{
    ratio.store (slope);
}

void QELCompressor::setSCHP (float hz)
{
    schpHz = hz;
    // A Q = 1 high-pass at the current rate, so setSampleRate must come first. Both channels share
    // the coefficients and keep their history.
    const double w = juce::MathConstants<double>::twoPi * (double) hz / getSampleRate();
    const double alpha = std::sin (w) / 2.0;
    const double c = std::cos (w);

    for (auto& filter : sidechainHighPass)
        filter.setCoefficients ((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void QELCompressor::setSCLP (float hz)
{
    sclpHz = hz;
    // The low-pass counterpart of setSCHP, with the same Q and the same shared coefficients.
    const double w = juce::MathConstants<double>::twoPi * (double) hz / getSampleRate();
    const double alpha = std::sin (w) / 2.0;
    const double c = std::cos (w);

    for (auto& filter : sidechainLowPass)
        filter.setCoefficients ((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void QELCompressor::setRange (float x)
{
    // x from 0 to 1 sets floor and slope together. x = 0.5 gives a -12 dB floor and slope 0.505. x
    // = 0 gives a 0 dB floor and slope 1, so nothing is reduced.
    rangeDb.store (-24.0f * x);
    setRatio (1.0f - 0.99f * x);
}

float QELCompressor::getThresh() const
{
    return thresholdDb.load();
}

float QELCompressor::getRatio() const
{
    return ratio.load();
}

float QELCompressor::getLastGRDB() const
{
    return lastGainReductionDb.load (std::memory_order_relaxed);
}

float QELCompressor::getSCHP() const
{
    return schpHz;
}

float QELCompressor::getSCLP() const
{
    return sclpHz;
}

void QELCompressor::reset()
{
    initRuntime();
    holdCounter = 0;
    // Mean and peak start equal, so the first auto-release step sees a crest ratio of 1.
    meanSquare = 1.0e-6f;
    peakSquare = 1.0e-6f;
    makeupDbSeen = 0.0f;
    makeupGainSeen = 1.0f;
    lastGainReductionDb.store (0.0f, std::memory_order_relaxed);
    for (auto& filter : sidechainHighPass)
        filter.x1 = filter.x2 = filter.y1 = filter.y2 = 0.0;
    for (auto& filter : sidechainLowPass)
        filter.x1 = filter.x2 = filter.y1 = filter.y2 = 0.0;
    for (auto& filter : emphasisFilters)
        filter.reset();
    // The amount stands at 100 % with no glide.
    amount = 100.0f;
    amountRamp.setCurrentAndTargetValue (100.0f);
}

void QELCompressor::initRuntime()
{
    envelope = offset;
}

void QELCompressor::resetFilters (double newSampleRate)
{
    // Cut and boost are reciprocal factors, 12 dB each way. Mode 1's pair sits at 200 Hz and 2
    // kHz; mode 2's pair both sit at 650 Hz.
    const double cut = std::pow (10.0, -0.6);
    const double boost = std::pow (10.0, 0.6);
    const auto lowShelf1 = makeEmphasisShelf (ShelfKind::low, newSampleRate, 200.0, cut);
    const auto highShelf1 = makeEmphasisShelf (ShelfKind::high, newSampleRate, 2000.0, boost);
    const auto lowShelf2 = makeEmphasisShelf (ShelfKind::low, newSampleRate, 650.0, cut);
    const auto highShelf2 = makeEmphasisShelf (ShelfKind::high, newSampleRate, 650.0, boost);
    const juce::IIRCoefficients* designs[4] = { &lowShelf1, &highShelf1, &lowShelf2, &highShelf2 };

    // Each design fills a left and a right filter, giving eight in the order runEmphasis reads.
    for (int stage = 0; stage < 4; ++stage)
        for (int channel = 0; channel < 2; ++channel)
            emphasisFilters[stage * 2 + channel].setCoefficients (*designs[stage]);
}

//==============================================================================
void QELCompressor::process (const float* const*, float* const* out, int numSamples, int, int numOutputChannels)
{
    // Exactly two outputs take the stereo path. Any other positive count compresses channel 0
    // alone, and zero does nothing. Input pointers are ignored: compression runs in place on out.
    if (numOutputChannels == 2)
        processStereoBlock (out[0], out[1], numSamples);
    else if (numOutputChannels >= 1)
        processMonoBlock (out[0], numSamples);
}

void QELCompressor::processSingleSampleMono (float& sample)
{
    compressMono (sample);
}

void QELCompressor::processMonoBlock (float* samples, int numSamples)
{
    compressBlock (samples, nullptr, nullptr, nullptr, numSamples);
}

void QELCompressor::processStereoBlock (float* left, float* right, int numSamples)
{
    compressBlock (left, right, nullptr, nullptr, numSamples);
}

void QELCompressor::processMonoBlock (float* samples, const float* amountTargets, const float* thresholds,
                                      int numSamples)
{
    compressBlock (samples, nullptr, amountTargets, thresholds, numSamples);
}

//==============================================================================
void QELCompressor::compressBlock (float* left, float* right, const float* amountTargets, const float* thresholds,
                                   int numSamples) noexcept
{
    // A bypassed compressor and the releases that follow the signal sample by sample keep the per-sample path.
    if (bypassed.load() || autoRelease || adaptiveRelease)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // When amountTargets is given, thresholds is read too; the only caller here passes
            // both.
            if (amountTargets != nullptr)
            {
                amountRamp.setTargetValue (amountTargets[i]);
                setThresh (thresholds[i]);
            }
            if (right != nullptr)
                processSingleSampleStereo (left[i], right[i]);
            else
                compressMono (left[i]);
        }
        return;
    }

    // Chunks bound the stack arrays of compressChunk; the last one holds the remainder.
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        compressChunk (left + start, right != nullptr ? right + start : nullptr,
                       amountTargets != nullptr ? amountTargets + start : nullptr,
                       thresholds != nullptr ? thresholds + start : nullptr, n);
    }
}

void QELCompressor::compressChunk (float* left, float* right, const float* amountTargets, const float* thresholds,
                                   int n) noexcept
{
    float targets[chunkLength], reductions[chunkLength], amounts[chunkLength];

    // Per-sample values that hold still over the chunk are taken as settings: one threshold, set first, does
    // for every sample what setting it per sample does; a target equal to the target of a ramp at rest
    // changes nothing, so the ramp hands out its target throughout.
    if (thresholds != nullptr && allEqual (thresholds, n, thresholds[0]))
    {
        setThresh (thresholds[0]);
        thresholds = nullptr;
    }
    if (amountTargets != nullptr && ! amountRamp.isSmoothing() &&
        allEqual (amountTargets, n, amountRamp.getTargetValue()))
        amountTargets = nullptr;
    // Tells applyGains one make-up value serves the whole chunk.
    const bool steadyAmount = amountTargets == nullptr && ! amountRamp.isSmoothing();

    // Each stage reads the whole array the previous one wrote. Keys and side-chain filters run
    // first, then the envelope and amount ramp, then the gains.
    const bool lastBelow = chunkTargets (left, right, thresholds, targets, n);
    chunkReductions (targets, amountTargets, reductions, amounts, n);
    applyGains (left, right, reductions, amounts, thresholds, steadyAmount, n);

    // Leaves the last per-sample threshold set, as the per-sample path would.
    if (thresholds != nullptr)
        setThresh (thresholds[n - 1]);
    // amount and the meter end as the per-sample path leaves them after the chunk's last sample.
    amount = amounts[n - 1];
    lastGainReductionDb.store (lastBelow ? 0.0f : reductions[n - 1], std::memory_order_relaxed);
}

bool QELCompressor::chunkTargets (const float* left, const float* right, const float* thresholds, float* targets,
                                  int n) noexcept
{
    const float kneeWidth = knee.load();
    const float slope = ratio.load();
    float threshold = thresholdDb.load();
    float levels[chunkLength];
    chunkLevels (left, right, levels, n);

    // levelToDb of each level, with the logarithms taken a vector at a time (the very bits of std::log10).
    float logs[chunkLength];
    QEL::log10Block (levels, logs, n);
    // Matches levelToDb: a non-positive level reads -100, and so does anything below -100 dB.
    const auto levelDb = [&] (int i) { return levels[i] > 0.0f ? std::max (20.0f * logs[i], -100.0f) : -100.0f; };

    // With one threshold for the chunk, the level known to be below the knee is looked up once.
    float quiet = thresholds == nullptr ? quietLevelFor (threshold, kneeWidth) : 0.0f;
    bool below = false;

    for (int i = 0; i < n; ++i)
    {
        if (thresholds != nullptr)
        {
            threshold = thresholds[i];
            quiet = quietLevelFor (threshold, kneeWidth);
        }

        // Cleared each sample, so only the last sample's state is returned.
        below = false;
        if (levels[i] < quiet)
        {
            below = kneeWidth == 0.0f;
            targets[i] = 0.0f + offset;
        }
        else
        {
            targets[i] = kneeTarget (levelDb (i) - threshold, kneeWidth, slope, below) + offset;
        }
    }
    return below;
}

void QELCompressor::chunkLevels (const float* left, const float* right, float* levels, int n) noexcept
{
    // Filtered keys carry state and go sample by sample through keyLinkOf.
    const bool filtered = schpHz > 0.0f || sclpHz > 0.0f || emphasisMode == 1 || emphasisMode == 2;

    // A mono sample is linked with a copy of itself: unfiltered, that is its own magnitude. The unfiltered
    // keys have no state and run a vector at a time.
    if (filtered)
        for (int i = 0; i < n; ++i)
            levels[i] = std::abs (keyLinkOf (left[i], right != nullptr ? right[i] : left[i])) + offset;
    else if (right != nullptr)
        for (int i = 0; i < n; ++i)
            levels[i] = std::abs (std::max (std::abs (left[i]), std::abs (right[i]))) + offset;
    else
        for (int i = 0; i < n; ++i)
            levels[i] = std::abs (std::abs (left[i])) + offset;
}

void QELCompressor::chunkReductions (const float* targets, const float* amountTargets, float* reductions,
                                     float* amounts, int n) noexcept
{
    float envelopes[chunkLength];
    // Both calls advance state once per sample, as the per-sample path does: the envelope and
    // hold, then the amount ramp.
    chunkEnvelopes (targets, envelopes, n);
    chunkAmounts (amountTargets, amounts, n);

    const float kneeWidth = knee.load();
    const float slope = ratio.load();
    const float floorDb = rangeDb.load();
    const bool lagging = limitAttackLag;

    // Each sample on its own, with no state: without the attack lag, one loop a vector at a time takes each
    // sample through the slope, the floor and the amount.
    if (! lagging)
    {
        const bool hardKnee = kneeWidth == 0.0f;
        const bool floored = floorDb != noRangeFloor;
        // Four instantiations move the knee and floor tests out of the loop.
        if (hardKnee && floored)
            scaleReductions<true, true> (envelopes, amounts, reductions, slope, floorDb, n);
        else if (hardKnee)
            scaleReductions<true, false> (envelopes, amounts, reductions, slope, floorDb, n);
        else if (floored)
            scaleReductions<false, true> (envelopes, amounts, reductions, slope, floorDb, n);
        else
            scaleReductions<false, false> (envelopes, amounts, reductions, slope, floorDb, n);
        return;
    }

    // The lag needs each sample's target as well as its envelope.
    for (int i = 0; i < n; ++i)
        reductions[i] = reductionFromEnvelope (targets[i], envelopes[i], true, offset, kneeWidth, slope);

    if (floorDb != noRangeFloor)
        for (int i = 0; i < n; ++i)
            reductions[i] = std::max (reductions[i], floorDb);

    for (int i = 0; i < n; ++i)
        reductions[i] = reductions[i] * amounts[i] / 100.0f;
}

template <bool hardKnee, bool floored>
void QELCompressor::scaleReductions (const float* envelopes, const float* amounts, float* reductions, float slope,
                                     float floorDb, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // Same as reductionFromEnvelope without lag. Envelope 12 dB plus offset at slope 0.25 on a
        // hard knee gives -9 dB.
        float reduction = hardKnee ? -(1.0f - slope) * (envelopes[i] - offset) : -(envelopes[i] - offset);
        if (floored)
            reduction = std::max (reduction, floorDb);
        reductions[i] = reduction * amounts[i] / 100.0f;
    }
}

void QELCompressor::chunkEnvelopes (const float* targets, float* envelopes, int n) noexcept
{
    const bool attackOn = attackDetector.enabled.load();
    const float attackCoef = attackDetector.coef.load();
    const bool releaseOn = releaseDetector.enabled.load();
    const float releaseCoef = releaseDetector.coef.load();
    const bool slowOn = slowReleaseDetector.enabled.load();
    const float slowCoef = slowReleaseDetector.coef.load();

    // Local copies of the envelope state, written back after the loop.
    float e = envelope;
    int hold = holdCounter;
    bool slow = useSlowRelease;

    // With no hold running or to come and no slow release, every step is an attack or a release.
    if (attackOn && releaseOn && ! slowOn && hold == 0 && holdSamples == 0)
    {
        // attackReleaseSteps stores the new envelope; holdCounter is already 0 and stays so.
        envelope = attackReleaseSteps (targets, envelopes, n, attackCoef, releaseCoef, slow);
        useSlowRelease = slow;
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        // The envelope step, as stepEnvelope takes it.
        const float x = targets[i];
        // The same branches as stepEnvelope, with settings read once for the chunk.
        if (x > e)
        {
            e = attackOn ? x + (e - x) * attackCoef : x;
            hold = holdSamples;
        }
        else if (hold > 0)
        {
            --hold;
        }
        else if (slowOn && ! (100.0 * (double) levelToDb (x) / (double) levelToDb (e) < 0.2))
        {
            e = x + (e - x) * slowCoef;
            slow = true;
        }
        else
        {
            e = releaseOn ? x + (e - x) * releaseCoef : x;
            slow = false;
        }
        envelopes[i] = e;
    }

    envelope = e;
    holdCounter = hold;
    useSlowRelease = slow;
}

float QELCompressor::attackReleaseSteps (const float* targets, float* envelopes, int n, float attackCoef,
                                         float releaseCoef, bool& slow) noexcept
{
    float e = envelope;
    int releases = 0;
    for (int i = 0; i < n; ++i)
    {
        const float x = targets[i];
        const bool attacking = x > e;
        // A target above the envelope attacks; any other target, equal ones included, releases.
        e = x + (e - x) * (attacking ? attackCoef : releaseCoef);
        releases += attacking ? 0 : 1;
        envelopes[i] = e;
    }
    // A release step leaves the slow release off.
    slow = slow && releases == 0;
    return e;
}

void QELCompressor::chunkAmounts (const float* amountTargets, float* amounts, int n) noexcept
{
    // A ramp at rest with no new target hands out its target at every step.
    if (amountTargets == nullptr && ! amountRamp.isSmoothing())
    {
        std::fill (amounts, amounts + n, amountRamp.getTargetValue());
        return;
    }

    // NaN equals nothing, so the first target is always handed over.
    float lastAmountTarget = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < n; ++i)
    {
        // The same target handed over again leaves the ramp as it is: only a new one is handed over.
        if (amountTargets != nullptr && ! (amountTargets[i] == lastAmountTarget))
        {
            lastAmountTarget = amountTargets[i];
            amountRamp.setTargetValue (lastAmountTarget);
        }
        amounts[i] = amountRamp.getNextValue();
    }
}

void QELCompressor::applyGains (float* left, float* right, const float* reductions, const float* amounts,
                                const float* thresholds, bool steadyAmount, int n) noexcept
{
    // dbToGain of each reduction, with the powers of ten taken a vector at a time (the very bits of std::pow).
    // The array starts cleared only so that the compiler sees every value the block routine reads written.
    float powers[chunkLength];
    for (int i = 0; i < n; ++i)
        powers[i] = reductions[i] / 20.0f;
    // Each reduction is divided by 20, then raised to 10^x in one vector call.
    QEL::pow10Block (powers, powers, n);

    // A silent sample (both channels at zero, sign kept) stays what it is under any gain from 0 to 1, which
    // is what a reduction of 0 dB or less gives: its gain is not worked out. A NaN or a boost keeps its own.
    float gains[chunkLength];
    for (int i = 0; i < n; ++i)
    {
        const bool silent = left[i] == 0.0f && (right == nullptr || right[i] == 0.0f);
        const float decibels = reductions[i];
        // Same cases as dbToGain: under 1e-9 dB gives exactly 1, and -100 dB or below gives 0.
        const float gain = std::abs (decibels) < 1.0e-9f ? 1.0f : decibels > -100.0f ? powers[i] : 0.0f;
        gains[i] = silent && decibels <= 0.0f ? 1.0f : gain;
    }

    if (! autoMakeup.load())
    {
        multiply (left, right, gains, n);
        return;
    }

    // Make-up settings are read once per chunk.
    const float slope = ratio.load();
    const float scale = makeupScale.load();
    const bool fromThreshold = makeupFromThreshold.load();
    float threshold = thresholdDb.load();

    // With one threshold and one amount the make-up is the same for every sample of the chunk: each sample
    // takes its gain and then the make-up in one pass.
    if (thresholds == nullptr && steadyAmount)
    {
        // amounts[0] stands for every sample, since a steady amount filled the array with one
        // value.
        const float makeup = makeupDbFor (threshold, amounts[0], slope, scale, fromThreshold);
        if (makeup != makeupDbSeen)
        {
            makeupDbSeen = makeup;
            makeupGainSeen = dbToGain (makeup);
        }
        multiplyThenScale (left, right, gains, makeupGainSeen, n);
        return;
    }

    // Otherwise the gains go in first, and gains is then reused to hold each sample's make-up
    // factor for a second pass.
    multiply (left, right, gains, n);
    for (int i = 0; i < n; ++i)
    {
        if (thresholds != nullptr)
            threshold = thresholds[i];
        const float makeup = makeupDbFor (threshold, amounts[i], slope, scale, fromThreshold);
        if (makeup != makeupDbSeen)
        {
            makeupDbSeen = makeup;
            makeupGainSeen = dbToGain (makeup);
        }
        gains[i] = makeupGainSeen;
    }
    multiply (left, right, gains, n);
}

float QELCompressor::makeupDbFor (float threshold, float amountNow, float slope, float scale,
                                  bool fromThreshold) noexcept
{
    return fromThreshold ? std::abs (threshold)
                         : (1.0f - slope) * std::abs (threshold) * 0.5f * amountNow / 100.0f * scale;
}

void QELCompressor::multiplyThenScale (float* left, float* right, const float* gains, float gain, int n) noexcept
{
    // Evaluated left to right, as (left * gains) * gain, the same order as the two passes of
    // multiply.
    for (int i = 0; i < n; ++i)
        left[i] = left[i] * gains[i] * gain;
    for (int i = 0; right != nullptr && i < n; ++i)
        right[i] = right[i] * gains[i] * gain;
}

bool QELCompressor::allEqual (const float* values, int n, float value) noexcept
{
    // A NaN entry or value never compares equal, so it makes the result false.
    int differing = 0;
    for (int i = 0; i < n; ++i)
        differing += values[i] != value ? 1 : 0;
    return differing == 0;
}

void QELCompressor::multiply (float* left, float* right, const float* gains, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        left[i] *= gains[i];
    for (int i = 0; right != nullptr && i < n; ++i)
        right[i] *= gains[i];
}

void QELCompressor::processSingleSampleMono (float& sample, float key)
{
    float copy = sample;
    // The key feeds both key channels, so the link reads the filtered key's own magnitude.
    processSingleSampleStereo (sample, copy, key, key);
}

void QELCompressor::processSingleSampleStereo (float& left, float& right)
{
    if (bypassed.load())
        return;

    compressPair (left, right, keyLinkOf (left, right));
}

void QELCompressor::processSingleSampleStereo (float& left, float& right, float keyLeft, float keyRight)
{
    if (bypassed.load())
        return;

    compressPair (left, right, keyLinkOf (keyLeft, keyRight));
}

float QELCompressor::getKeyLink (float a, float b)
{
    // Advances the side-chain filter state as a processed sample does.
    return keyLinkOf (a, b);
}

void QELCompressor::processSidechainFilters (float& left, float& right)
{
    filterKey (left, right);
}

void QELCompressor::applyAutoMakeupGain (float& left, float& right)
{
    makeUp (left, right);
}

void QELCompressor::process (float& left, float& right, float key)
{
    // Takes the key as given: no side-chain filtering and no bypass check.
    compressPair (left, right, key);
}

//==============================================================================
void QELCompressor::updateCrestFactorRelease (float left, float right)
{
    // Mean and peak power of the louder channel, each with a floor of 1e-6. The peak jumps up at
    // once and decays at crestCoef.
    const float peak = std::max (std::abs (left), std::abs (right));
    const float power = std::max (peak * peak, 1.0e-6f);
    meanSquare += (power - meanSquare) * crestCoef;
    peakSquare = std::max (power, peakSquare + (power - peakSquare) * crestCoef);
    // The release is 2 * autoReleaseBase * mean / peak * 1000. A crest ratio of 1 gives 2000 *
    // autoReleaseBase, and a ratio of 0.1 gives a tenth of that.
    setRelease (2.0f * autoReleaseBase * meanSquare / peakSquare * 1000.0f);
}

void QELCompressor::driftRelease (float target)
{
    // The step scales with the rate: 0.01 ms per sample at 44100 Hz and 0.02 at 88200, the same
    // per second.
    const float delta = (float) (getSampleRate() * 0.01 / 44100.0);
    // A target of exactly the offset shortens the release; any other target lengthens it.
    const float drifted = target == offset ? getRelease() - delta : getRelease() + delta;
    // Held between minReleaseMs and maxReleaseMs; setSlowRelease sets maxReleaseMs.
    setRelease (std::max (std::min (drifted, maxReleaseMs), minReleaseMs));
}
} // namespace juce
