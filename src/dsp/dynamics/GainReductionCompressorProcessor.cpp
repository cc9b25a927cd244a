#include "dsp/dynamics/GainReductionCompressorProcessor.h"

#include "dsp/base/VectorCpu.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr double keyShelfHz = 120.0;
constexpr double keyShelfGain = 0.501187; // -6 dB
constexpr double keyShelfQ = 0.5;
constexpr int lowShelf = 2;

double zeroIfDenormal (double value) noexcept
{
    return std::fpclassify (value) == FP_SUBNORMAL ? 0.0 : value;
}

double coefficientFor (double ms, int rate)
{
    return 1.0 - std::exp (-1000.0 / (ms * (double) rate));
}
} // namespace

//==============================================================================
void GREnvelopeFollower::setup (double newAttackMs, double newReleaseMs, double newHoldMs, double newGateDb)
{
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    holdMs = newHoldMs;
    gateDb = newGateDb;
}

void GREnvelopeFollower::prepare (int newSampleRate)
{
    sampleRate = newSampleRate;
    attackCoef = coefficientFor (attackMs, sampleRate);
    releaseCoef = coefficientFor (releaseMs, sampleRate);
    holdSamples = (int) (holdMs * (double) sampleRate / 1000.0);
    gateLevel = std::pow (10.0, gateDb / 20.0);
    input = state = output = 0.0;
    holdCounter = 0;
}

double GREnvelopeFollower::process (double level) noexcept
{
    input = level;

    if (holdCounter > 0 && state > level)
    {
        --holdCounter;
        level = state;
    }
    else if (gateLevel > level)
    {
        level = 0.0;
    }

    double coefficient = releaseCoef;

    if (state < level)
    {
        coefficient = attackCoef;
        holdCounter = holdSamples;
    }

    state = zeroIfDenormal (coefficient * level + (1.0 - coefficient) * state);
    output = state;
    return output;
}

//==============================================================================
GainReductionCompressorProcessor::GainReductionCompressorProcessor()
{
    for (auto& filter : keyFilters)
        filter.setCoeff (keyShelfHz, keyShelfGain, keyShelfQ, lowShelf, 44100);

    for (auto& follower : followers)
    {
        follower.setup (0.16905, 28.0035, 13.138125, -96.0);
        follower.prepare (44100);
    }
}

GainReductionCompressorProcessor::~GainReductionCompressorProcessor() = default;

void GainReductionCompressorProcessor::setSlay (float slay)
{
    const double position = 1.0 - (double) slay / 100.0;
    slayPosition.store (position, std::memory_order_relaxed);
    slayOffset.store ((std::pow (3000.0, position) - 1.0) / 2999.0, std::memory_order_relaxed);
    pendingSlay.store (slay);
    slayChanged.store (true);
}

bool GainReductionCompressorProcessor::applyPendingSlay() noexcept
{
    if (! slayChanged.load (std::memory_order_relaxed) || ! slayChanged.exchange (false))
        return false;

    offsetRamp.setTargetValue ((float) slayOffset.load (std::memory_order_relaxed));
    slayRamp.setTargetValue (pendingSlay.load());
    return true;
}

void GainReductionCompressorProcessor::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    juce::QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);
    applyPendingSlay();
    offsetRamp.reset (newSampleRate, (double) 0.1f);
    slayRamp.reset (newSampleRate, (double) 0.1f);

    const int integerRate = (int) newSampleRate;

    for (auto& filter : keyFilters)
    {
        filter.setCoeff (filter.frequency, filter.gain, filter.q, filter.type, integerRate);
        filter.reset();
    }

    for (auto& follower : followers)
        follower.prepare (integerRate);

    glideCoefficient = 1.0 - std::exp (-1.0 / (glideGainSeconds * newSampleRate));
    appliedGain = { 1.0, 1.0 };
    gainLag = { 0.0, 0.0 };
    settleOnSilence();
}

// Clears the key filters and the followers, so no level (nor a NaN) from before survives a reset.
void GainReductionCompressorProcessor::reset()
{
    juce::QELProcessorBase::reset();
    for (auto& filter : keyFilters)
        filter.reset();
    // As prepare leaves them: the Slay amount stands where it is set, no glide runs there.
    standAtSlay();
}

void GainReductionCompressorProcessor::standAtSlay() noexcept
{
    applyPendingSlay();
    offsetRamp.setCurrentAndTargetValue (offsetRamp.getTargetValue());
    slayRamp.setCurrentAndTargetValue (slayRamp.getTargetValue());
    for (auto& follower : followers)
        follower.prepare ((int) sampleRate);
    envelope = key = 0.0;
    appliedGain = { 1.0, 1.0 };
    gainLag = { 0.0, 0.0 };
    settleOnSilence();
}

// Without a new amount or a glide on its way, the followers already rest where the settings put them (prepare,
// reset and a full start leave them so, and silence keeps them there): settling them again would only cost the
// start's block.
void GainReductionCompressorProcessor::meetPendingSlay() noexcept
{
    const bool moved = applyPendingSlay() || offsetRamp.isSmoothing() || slayRamp.isSmoothing();
    if (moved)
        standAtSlay();
}

void GainReductionCompressorProcessor::processImpl (float* sample, int channel)
{
    if (channel < 0 || channel >= (int) followers.size())
        return;

    applyPendingSlay();
    const bool gliding = levelGliding || offsetRamp.isSmoothing();
    compress (sample, channel, (double) offsetRamp.getNextValue(), gliding);
}

void GainReductionCompressorProcessor::processFrame (float* const* samples, int numChannels)
{
    applyPendingSlay();
    const bool gliding = levelGliding || offsetRamp.isSmoothing();
    const double offset = (double) offsetRamp.getNextValue();

    for (int channel = 0; channel < std::min (numChannels, (int) followers.size()); ++channel)
        compress (samples[channel], channel, offset, gliding);
}

bool GainReductionCompressorProcessor::prepareSteadyBlock() noexcept
{
    applyPendingSlay();
    return ! offsetRamp.isSmoothing() && ! slayRamp.isSmoothing();
}

void GainReductionCompressorProcessor::compressSteadyBlock (float* const* samples, int numChannels,
                                                            int numSamples) noexcept
{
    // A ramp that stands still hands out its target at every step and never glides.
    const double offset = (double) offsetRamp.getTargetValue();
    const bool gliding = levelGliding;
    const int channels = std::min (numChannels, (int) followers.size());

    if (channels == 2)
    {
        compressPairSteady (samples[0], samples[1], numSamples, offset, gliding);
        return;
    }

    for (int i = 0; channels == 1 && i < numSamples; ++i)
        compress (samples[0] + i, 0, offset, gliding);
}

inline double GainReductionCompressorProcessor::followGain (double computed, int channel, bool gliding) noexcept
{
    auto& applied = appliedGain[(size_t) channel];
    auto& lag = gainLag[(size_t) channel];

    // While a glide runs the gain follows the computed one; once it ends, the distance left decays on its
    // own, so the gain meets the computed one within a few milliseconds whatever the signal does.
    if (gliding)
        applied += (computed - applied) * glideCoefficient;
    else if (lag != 0.0)
        applied = computed + lag * (1.0 - glideCoefficient);
    else
        applied = computed;

    lag = applied - computed;
    if (! gliding && std::abs (lag) <= 1.0e-7)
        lag = 0.0;
    return applied;
}

inline void GainReductionCompressorProcessor::compress (float* sample, int channel, double offset,
                                                        bool gliding) noexcept
{
    const float x = *sample;
    lastInputNonZero.store (x != 0.0f, std::memory_order_relaxed);

    key = keyFilters[(size_t) channel].processSample ((double) x);
    envelope = followers[(size_t) channel].process (zeroIfDenormal (std::abs (key + offset)));

    const double computed = envelope <= threshold ? 1.0 : std::max (threshold / envelope, threshold);
    const double newGain = followGain (computed, channel, gliding);
    gain.store (newGain, std::memory_order_relaxed);
    *sample = x * (float) newGain;
}

// Silence still drives the followers: the key is the Slay offset alone, which they rise to within a few
// milliseconds and then hold at a value of their own rounding. A sound after a start or a new preparation meets them
// there, as it does after a pause, not rising from 0. The key filters are at rest, so compress's steps reduce to the
// followers' on the offset's level.
void GainReductionCompressorProcessor::settleOnSilence() noexcept
{
    constexpr int maxSteps = 4096; // the attack reaches its last rounding within a few hundred steps
    const double level = zeroIfDenormal (std::abs (0.0 + (double) offsetRamp.getTargetValue()));
    for (int channel = 0; channel < (int) followers.size(); ++channel)
    {
        auto& follower = followers[(size_t) channel];
        for (int step = 0; step < maxSteps; ++step)
        {
            const double state = follower.state;
            const int hold = follower.holdCounter;
            follower.process (level);
            if (follower.state == state && follower.holdCounter == hold)
                break;
        }

        // What the last silent sample leaves: the gain it computes, taken at once.
        envelope = follower.output;
        const double computed = envelope <= threshold ? 1.0 : std::max (threshold / envelope, threshold);
        appliedGain[(size_t) channel] = computed;
        gainLag[(size_t) channel] = 0.0;
        gain.store (computed, std::memory_order_relaxed);
    }
    key = 0.0;
    lastInputNonZero.store (false, std::memory_order_relaxed);
}

namespace
{
using QEL::vectorCpu::Doubles2, QEL::vectorCpu::Longs2;

/** A left and a right sample. */
using FloatPair = float __attribute__ ((vector_size (8)));

/** Lane-wise a where the mask is set, else b. */
inline Doubles2 select (Longs2 mask, Doubles2 a, Doubles2 b) noexcept
{
    return mask ? a : b;
}

/** Lane-wise zero where the mask is set, else v. */
inline Doubles2 zeroWhere (Longs2 mask, Doubles2 v) noexcept
{
    return mask ? Doubles2 {} : v;
}

inline Doubles2 magnitude (Doubles2 v) noexcept
{
    return (Doubles2) ((Longs2) v & (Longs2 {} + 0x7fffffffffffffffLL));
}

/** zeroIfDenormal in each lane: a subnormal (not zero, below the smallest normal) becomes 0. */
inline Doubles2 zeroIfDenormalLanes (Doubles2 v) noexcept
{
    const Doubles2 m = magnitude (v);
    return zeroWhere ((m < DBL_MIN) & (m != 0.0), v);
}

/** Channel 0 in the low lane, channel 1 in the high one. */
inline Doubles2 lanes (double channel0, double channel1) noexcept
{
    return Doubles2 { channel0, channel1 };
}

inline double low (Doubles2 v) noexcept
{
    return v[0];
}

inline double high (Doubles2 v) noexcept
{
    return v[1];
}
} // namespace

void GainReductionCompressorProcessor::compressPairSteady (float* left, float* right, int numSamples, double offset,
                                                           bool gliding) noexcept
{
    auto& f0 = keyFilters[0];
    auto& f1 = keyFilters[1];
    auto& e0 = followers[0];
    auto& e1 = followers[1];

    const Doubles2 b0 = lanes (f0.b0, f1.b0), b1 = lanes (f0.b1, f1.b1), b2 = lanes (f0.b2, f1.b2);
    const Doubles2 a1 = lanes (f0.a1, f1.a1), a2 = lanes (f0.a2, f1.a2);
    Doubles2 x1 = lanes (f0.x1, f1.x1), x2 = lanes (f0.x2, f1.x2), y1 = lanes (f0.y1, f1.y1), y2 = lanes (f0.y2, f1.y2);

    const Doubles2 attackCoef = lanes (e0.attackCoef, e1.attackCoef);
    const Doubles2 releaseCoef = lanes (e0.releaseCoef, e1.releaseCoef);
    const Doubles2 gateLevel = lanes (e0.gateLevel, e1.gateLevel);
    const Doubles2 holdSamples = lanes ((double) e0.holdSamples, (double) e1.holdSamples);
    Doubles2 hold = lanes ((double) e0.holdCounter, (double) e1.holdCounter);
    Doubles2 state = lanes (e0.state, e1.state);
    Doubles2 input = lanes (e0.input, e1.input);

    Doubles2 applied = lanes (appliedGain[0], appliedGain[1]);
    Doubles2 lag = lanes (gainLag[0], gainLag[1]);

    const Doubles2 zero = {}, one = zero + 1.0, glide = zero + glideCoefficient;
    const Doubles2 lagKept = zero + (1.0 - glideCoefficient);
    const Doubles2 offsets = zero + offset, thresholds = zero + threshold;
    // With a threshold above 0 and at most 1, "1 at or below the threshold" is the smaller of 1 and the
    // limited ratio (which is at least 1 there, +inf for a silent envelope).
    const bool unitCeiling = threshold > 0.0 && threshold <= 1.0;
    Doubles2 y = lanes (f0.lastOutput, f1.lastOutput);

    for (int i = 0; i < numSamples; ++i)
    {
        // The key filter, as GRIIRFilter::processSample. A float is never a subnormal double, so the input
        // needs no flush.
        const FloatPair samplePair = { left[i], right[i] };
        const Doubles2 x = __builtin_convertvector(samplePair, Doubles2);
        Doubles2 sum = b0 * x + b1 * x1;
        sum = sum + b2 * x2;
        sum = sum - a1 * y1;
        sum = sum - a2 * y2;
        y = zeroIfDenormalLanes (sum);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;

        // The follower, as GREnvelopeFollower::process. The level needs no flush: the key is 0 or normal and
        // the offset is a float (a multiple of 2^-149), so their sum is 0 or at least 2^-202.
        Doubles2 level = magnitude (y + offsets);
        input = level;
        const Longs2 holding = (hold > zero) & (state > level);
        hold = hold - select (holding, one, zero);
        // Where the hold runs the state replaces the level, so the gate needs no exception for it.
        level = select (holding, state, zeroWhere (gateLevel > level, level));
        const Longs2 attacking = state < level;
        const Doubles2 coefficient = select (attacking, attackCoef, releaseCoef);
        hold = select (attacking, holdSamples, hold);
        state = coefficient * level + (one - coefficient) * state;
        // The state is never negative nor -0 (levels and weights are not), so a flush of its subnormals is
        // a flush of everything below the smallest normal.
        state = zeroWhere (state < DBL_MIN, state);

        // The computed gain: 1 at or below the threshold, else the larger of threshold / envelope and threshold
        // (a NaN ratio kept).
        const Doubles2 ratio = thresholds / state;
        const Doubles2 above = select (thresholds > ratio, thresholds, ratio);
        const Doubles2 computed =
            unitCeiling ? select (one < above, one, above) : select (state <= thresholds, one, above);

        // The applied gain, as followGain.
        if (gliding)
        {
            applied = applied + (computed - applied) * glide;
            lag = applied - computed;
        }
        else if (lag[0] == 0.0 && lag[1] == 0.0)
        {
            // No distance left: the gain is the computed one, and the distance stays 0 (NaN for a NaN gain).
            applied = computed;
            lag = computed - computed;
        }
        else
        {
            const Doubles2 decaying = computed + lag * lagKept;
            applied = select (lag != zero, decaying, computed);
            lag = applied - computed;
            lag = zeroWhere (magnitude (lag) <= 1.0e-7, lag);
        }

        const FloatPair shaped = samplePair * __builtin_convertvector(applied, FloatPair);
        left[i] = shaped[0];
        right[i] = shaped[1];
    }

    if (numSamples <= 0)
        return;

    f0.x1 = low (x1), f1.x1 = high (x1);
    f0.x2 = low (x2), f1.x2 = high (x2);
    f0.y1 = low (y1), f1.y1 = high (y1);
    f0.y2 = low (y2), f1.y2 = high (y2);
    f0.lastOutput = low (y), f1.lastOutput = high (y);
    e0.holdCounter = (int) low (hold), e1.holdCounter = (int) high (hold);
    e0.state = e0.output = low (state);
    e1.state = e1.output = high (state);
    e0.input = low (input), e1.input = high (input);
    appliedGain = { low (applied), high (applied) };
    gainLag = { low (lag), high (lag) };

    // The last frame's values, as the per-frame steps leave them: channel 1 wrote last (its input is the
    // key filter's last input, exactly).
    key = high (y);
    envelope = high (state);
    gain.store (high (applied), std::memory_order_relaxed);
    lastInputNonZero.store (high (x1) != 0.0, std::memory_order_relaxed);
}
