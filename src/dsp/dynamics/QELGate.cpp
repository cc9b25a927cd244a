/*
 * Gates stereo pairs (mono as a pair with a copy of itself) by a linked key level. A key above the
 * threshold gain asks for a fully open target; a key below asks for a gain that falls by (1 -
 * slope) dB per dB under the threshold, and the base envelope steps toward that target. The gain
 * is the envelope minus a tiny offset, raised to the range floor when one is set, and its dB is
 * published for meters. QELGateRms keys the same gate by the pair's power, optionally smoothed by
 * a one-pole window, and processBlock runs that per-sample path over a buffer with the settings
 * read once.
 */
#include "dsp/dynamics/QELGate.h"

#include <algorithm>
#include <cmath>

namespace juce
{
namespace
{
    // Added to every below-threshold target so the envelope stays above zero; it is subtracted
    // again to give the gain.
    constexpr float offset = 1.0e-25f;
    // A rangeDb of exactly this value means no range floor is applied.
    constexpr float noRangeFloor = -100.0f;
} // namespace

QELGate::QELGate() : QELAttRelEnvelope (1.0f) {}

void QELGate::setThresh (float decibels)
{
    thresholdDb.store (decibels);
    // Both forms are stored so the per-sample open test compares linear magnitudes and needs no
    // logarithm while the gate is open.
    thresholdGain.store (dbToGain (decibels));
}

float QELGate::getThresh() const
{
    return thresholdDb.load();
}

void QELGate::initRuntime()
{
    envelope = offset;
}

void QELGate::processSingleSampleMono (float& sample)
{
    // The copy takes the same gain and is discarded; the key is max(|s|, |s|), the sample's own
    // magnitude.
    float copy = sample;
    processSingleSampleStereo (sample, copy);
}

void QELGate::processSingleSampleMono (float& sample, float key)
{
    float copy = sample;
    processSingleSampleStereo (sample, copy, key, key);
}

void QELGate::processSingleSampleStereo (float& left, float& right)
{
    processSingleSampleStereo (left, right, left, right);
}

void QELGate::processSingleSampleStereo (float& left, float& right, float keyLeft, float keyRight)
{
    processKeyLinked (left, right, std::max (std::abs (keyLeft), std::abs (keyRight)));
}

float QELGate::targetBelow (float levelDb, float threshold, float slope) noexcept
{
    // Worked: level -60 dB, threshold -40, slope 0 gives -20 dB, a target of 0.1 plus offset;
    // slope 1 gives 0 dB, no attenuation.
    const float attenuationDb = (levelDb - threshold) * (1.0f - slope);
    // Attenuation of 100 dB or more gives the offset alone, so the gain comes out as exactly 0.
    return attenuationDb <= -100.0f ? offset : std::pow (10.0f, attenuationDb / 20.0f) + offset;
}

float QELGate::floorTarget (float threshold, float slope) noexcept
{
    // The negated test also recomputes while a cached value is NaN, since NaN never compares
    // equal.
    if (! (threshold == floorThresholdSeen && slope == floorSlopeSeen))
    {
        floorThresholdSeen = threshold;
        floorSlopeSeen = slope;
        // Every key below floorLevel shares the target of a -100 dB level, so it is worked out
        // once per threshold and slope.
        floorTargetSeen = targetBelow (-100.0f, threshold, slope);
    }
    return floorTargetSeen;
}

void QELGate::processKeyLinked (float& left, float& right, float key)
{
    gateKeyLinked (left, right, key);
}

[[gnu::always_inline]] inline void QELGate::gateKeyLinked (float& left, float& right, float key) noexcept
{
    const float level = std::abs (key);
    float target = 1.0f;

    // Written as a negation so a NaN level takes the attenuating branch rather than opening the
    // gate.
    if (! (level > thresholdGain.load()))
    {
        const float threshold = thresholdDb.load();
        const float slope = ratio.load();
        target =
            level < floorLevel ? floorTarget (threshold, slope) : targetBelow (levelToDb (level), threshold, slope);
    }

    stepEnvelope (target, envelope);

    // An envelope resting at the offset therefore gives a gain of exactly 0.
    float gain = envelope - offset;
    const float floorDb = rangeDb.load();

    // Worked: rangeDb -40 keeps the gain at or above 0.01.
    if (floorDb != noRangeFloor)
        gain = std::max (gain, std::pow (10.0f, floorDb / 20.0f));

    // A gate that stands open (or shut) holds its gain: the read-out's logarithm is taken when it moves.
    if (! (gain == meterGainSeen))
    {
        meterGainSeen = gain;
        meterDbSeen = levelToDb (gain);
    }
    // Relaxed order suffices: readers only need the latest value, not ordering with other state.
    lastGainDb.store (meterDbSeen, std::memory_order_relaxed);
    left *= gain;
    right *= gain;
}

//==============================================================================
void QELGateRms::setSampleRate (double newSampleRate)
{
    QELGate::setSampleRate (newSampleRate);
    windowDetector.setSampleRate (newSampleRate);
}

void QELGateRms::initRuntime()
{
    QELGate::initRuntime();
    meanSquare = offset;
}

void QELGateRms::restAtSilence() noexcept
{
    initRuntime();
    holdCounter = 0;
    useSlowRelease = false;

    // The level every silent pair gives (its power is the offset alone, window or not), and the target it asks
    // for, as processBlock works them out: the envelope reaches that target exactly and stays there.
    const float level = std::abs (std::sqrt (meanSquare));
    const float threshold = thresholdDb.load();
    const float slope = ratio.load();
    // The same open test and target choice as processBlock, so the first silent pair after this
    // leaves the envelope where it is.
    if (level > thresholdGain.load())
        envelope = 1.0f;
    else
        envelope =
            level < floorLevel ? floorTarget (threshold, slope) : targetBelow (levelToDb (level), threshold, slope);
}

void QELGateRms::processSingleSampleStereo (float& left, float& right)
{
    gateByRms (left, right);
}

[[gnu::always_inline]] inline void QELGateRms::gateByRms (float& left, float& right) noexcept
{
    // The offset keeps the power above zero, so the square root and the level's dB stay finite on
    // silence.
    float power = left * left + right * right + offset;

    if (windowDetector.enabled.load())
        power = power + (meanSquare - power) * windowDetector.coef.load();

    meanSquare = power;
    // The key is sqrt(l² + r²), not an average: a mono pair with r = l reads about 3 dB above the
    // sample itself.
    gateKeyLinked (left, right, std::sqrt (power));
}

float QELGateRms::processBlock (float* left, float* right, int numSamples) noexcept
{
    // processSingleSampleStereo on every pair, with the settings read once for the block and the running
    // values held in locals (a store to a sample cannot change them).
    const auto steps = stepSettings();
    // Settings are read once here, so changes made during the block take effect from the next
    // block.
    const bool windowOn = windowDetector.enabled.load();
    const float windowCoef = windowDetector.coef.load();
    const float openLevel = thresholdGain.load();
    const float threshold = thresholdDb.load();
    const float slope = ratio.load();
    const float floorDb = rangeDb.load();
    const bool floored = floorDb != noRangeFloor;
    const float floorGain = floored ? std::pow (10.0f, floorDb / 20.0f) : 0.0f;

    float e = envelope;
    float window = meanSquare;
    int hold = holdCounter;
    bool slow = useSlowRelease;
    float gainSeen = meterGainSeen;
    float dbSeen = meterDbSeen;
    // Starting at 0 makes the result 0 or below, and exactly 0 for an empty block.
    float minimum = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // A mono sample is gated as a pair with a copy of itself.
        const float l = left[i];
        const float r = right != nullptr ? right[i] : l;

        float power = l * l + r * r + offset;
        if (windowOn)
            power = power + (window - power) * windowCoef;
        window = power;

        const float level = std::abs (std::sqrt (power));
        float target = 1.0f;
        if (! (level > openLevel))
            target =
                level < floorLevel ? floorTarget (threshold, slope) : targetBelow (levelToDb (level), threshold, slope);
        stepEnvelope (steps, target, e, hold, slow);

        float gain = e - offset;
        if (floored)
            gain = std::max (gain, floorGain);
        if (! (gain == gainSeen))
        {
            gainSeen = gain;
            dbSeen = levelToDb (gain);
        }
        minimum = std::min (minimum, dbSeen);

        left[i] = l * gain;
        if (right != nullptr)
            right[i] = r * gain;
    }

    envelope = e;
    meanSquare = window;
    holdCounter = hold;
    useSlowRelease = slow;
    meterGainSeen = gainSeen;
    meterDbSeen = dbSeen;
    // An empty block leaves the published read-out as it was.
    if (numSamples > 0)
        lastGainDb.store (dbSeen, std::memory_order_relaxed);
    // The lowest read-out in dB over the block, which the last sample's value alone can miss.
    return minimum;
}

void QELGateRms::setWindow (float ms)
{
    windowDetector.setTc (ms);
}

float QELGateRms::getWindow() const
{
    return windowDetector.getTc();
}
} // namespace juce
