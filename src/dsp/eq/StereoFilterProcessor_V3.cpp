/*
 * Runs one equalizer band in place over one or two channels. Settings written on another thread
 * through setFilterData wait in a spin-locked record that the audio thread takes at the start of
 * prepare or of a block; applyData then sets the ramps' targets and the dynamic EQ's settings and
 * marks the band for a new design. Per sample, the frequency, Q and gain ramps advance and
 * designStages redesigns one or two GlidingBiquad stages, which glide while the ramps move; a
 * still band runs a whole block at once in processStillBlock. The band acts on all channels, one
 * channel, the mid or the side, and optionally on only the transient share or only the rest.
 */
#include "dsp/eq/StereoFilterProcessor_V3.h"

#include "dsp/filters/FilterForms.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace QEL
{
namespace
{
    // In double, so splitting and rejoining an unfiltered pair gives it back up to rounding: left
    // 1, right 0 gives mid = side ≈ 0.7071, which rejoin to 1 and 0.
    constexpr double invSqrtTwo = 0.70710678118654752;
    // The Butterworth Q for the second-order section of slope 2, whose added first-order stage
    // makes a third-order high- or low-pass.
    constexpr float butterworthQ = 0.70710678f;

    using Forms = FilterForms::Forms;

    float followerCoefficient (double sampleRate, float ms)
    {
        // One-pole coefficient for a time constant in ms; below 0.001 ms it is 0, so the follower
        // takes its input at once. At 48 kHz and 1 ms: exp(-2π·1000/48000) ≈ 0.877.
        return ms < 0.001f
                   ? 0.0f
                   : (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 1000.0 / (sampleRate * (double) ms));
    }

    bool usesSecondStage (const FilterData& d)
    {
        // Whether stage2 runs in the band: types 0, 4 and 6 at slopes 2 and 3 only.
        return (d.type == 0 || d.type == 4 || d.type == 6) && (d.slope == 2 || d.slope == 3);
    }
} // namespace

//==============================================================================
void StereoFilterProcessor_V3::LevelFollower::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    attackCoefficient = followerCoefficient (sampleRate, attackMs);
    releaseCoefficient = followerCoefficient (sampleRate, releaseMs);
    // A new rate also starts both channels' levels from silence.
    state[0] = state[1] = 0.0f;
}

float StereoFilterProcessor_V3::LevelFollower::process (float power, int channel) noexcept
{
    float& y = state[channel];
    // A rising input uses the attack coefficient, a falling one the release; y closes (1 - c) of
    // the gap each sample: c 0.877, y 0, power 1 gives 0.123.
    const float c = power > y ? attackCoefficient : releaseCoefficient;
    y = power + c * (y - power);
    return y;
}

//==============================================================================
StereoFilterProcessor_V3::StereoFilterProcessor_V3()
{
    // Gives the followers coefficients before any prepare, at 44.1 kHz.
    for (auto& follower : followers)
        follower.prepare (44100.0);
}

void StereoFilterProcessor_V3::setFilterData (FilterData newData)
{
    {
        // The record is written under the lock and flagged with release ordering, so the audio
        // thread's acquire load sees the whole record once it sees the flag.
        const juce::SpinLock::ScopedLockType lock (pendingLock);
        pendingData = newData;
        pendingDataWaiting.store (true, std::memory_order_release);
    }
    setBypassSmooth (newData.enabled && newData.switchedOn);
}

void StereoFilterProcessor_V3::applyPendingData() noexcept
{
    if (! pendingDataWaiting.load (std::memory_order_acquire))
        return;

    // A try-lock, so the audio thread never waits on the writer; the flag stays set and the record
    // is taken at a later call.
    const juce::SpinLock::ScopedTryLockType lock (pendingLock);
    if (! lock.isLocked())
        return; // being written right now: taken at the next block

    // Cleared while the lock is held, so a write that follows this copy sets the flag again and is
    // not lost.
    pendingDataWaiting.store (false, std::memory_order_relaxed);
    applyData (pendingData);
}

void StereoFilterProcessor_V3::applyData (const FilterData& data) noexcept
{
    dirty = true;
    filterData = data;
    // The glide starts from the frequency last designed, which nextShaped bends toward the new
    // target.
    frequencyStart = designedFrequency;
    smoothFrequency.setTargetValue (data.frequency);
    smoothGain.setTargetValue (data.gain);
    smoothQ.setTargetValue (data.q);

    auto& dyn = dynamicEQ;
    dyn.frequency = data.frequency;
    dyn.q = data.q;
    dyn.smoothFrequency.setTargetValue (data.frequency);
    dyn.smoothQ.setTargetValue (data.q);
    dyn.dirty = true;
    // Linear gain to dB with a floor of -100: gain 0.5 gives about -6.02, gain 0 or below gives
    // -100.
    dyn.range = data.gain > 0.0f ? std::max (20.0f * std::log10 (data.gain), -100.0f) : -100.0f;
    dyn.type = data.type;
    dyn.threshold = data.threshold;
    for (auto& envelope : dyn.envelopes)
        envelope.setAttack (data.attack);
    for (auto& envelope : dyn.envelopes)
        envelope.setRelease (data.release);
    dyn.sidechain = data.sidechain;
    dyn.shapedDetector = data.shapedDetector;
}

void StereoFilterProcessor_V3::prepare (const juce::dsp::ProcessSpec& spec)
{
    // A record set before prepare is taken first, so standAtRecord below stands at its values.
    applyPendingData();
    QELProcessorBase::prepare (spec);
    dynamicEQ.prepare (spec);

    // The ramps get their length at the new rate, then standAtRecord puts them at their targets.
    for (auto* ramp : { &smoothFrequency, &smoothGain, &smoothQ })
        ramp->reset (spec.sampleRate, (double) rampSeconds);
    for (auto& follower : followers)
        follower.prepare (spec.sampleRate);
    standAtRecord();
}

void StereoFilterProcessor_V3::reset()
{
    QELProcessorBase::reset();
    stage1.reset();
    for (auto& follower : followers)
        follower.state[0] = follower.state[1] = 0.0f;
    standAtRecord();
}

// The values at the record's, designed afresh at the next sample; until a block has run, a new record is taken
// at once too.
void StereoFilterProcessor_V3::standAtRecord() noexcept
{
    for (auto* ramp : { &smoothFrequency, &smoothGain, &smoothQ })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());
    designedFrequency = frequencyStart = smoothFrequency.getTargetValue();
    dirty = true;
    // With playing false, the next processImpl calls this again after taking any pending record,
    // so a record set before playback starts is stood at, not glided to.
    playing = false;
}

bool StereoFilterProcessor_V3::holdsNothing() const noexcept
{
    // True only when nothing waits to be designed or taken, no stage glides and both stages report
    // holding nothing.
    return ! dirty && ! moving && ! pendingDataWaiting.load (std::memory_order_acquire) && stage1.holdsNothing() &&
           stage2.holdsNothing();
}

void StereoFilterProcessor_V3::passOver (const float* const* channels, int numSamples, int numChannels) noexcept
{
    // Only designed stages take the signal, and stage2 only where the band uses it, as in
    // processBand.
    const bool second = usesSecondStage (filterData) && stage2Designed;
    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
    {
        if (stage1Designed)
            stage1.passOver (ch, channels[ch], numSamples);
        if (second)
            stage2.passOver (ch, channels[ch], numSamples);
    }
}

//==============================================================================
void StereoFilterProcessor_V3::updateFilter() noexcept
{
    // While a ramp moves the stages glide one step toward each new design; a still band passes 0
    // steps.
    const int steps = isRamping() ? 1 : 0;
    // Every call advances each ramp by one sample, so processImpl calls this once per sample while
    // they move.
    designedFrequency = nextShaped (smoothFrequency, frequencyStart);
    const float q = smoothQ.getNextValue();
    const float g = smoothGain.getNextValue();
    designStages (designedFrequency, q, g, steps);
}

// A linear ramp's progress, bent: near the Nyquist frequency a small move of the frequency moves the
// coefficients fast, and a glide that started or stopped at full speed there would be heard as a tick.
float StereoFilterProcessor_V3::nextShaped (LinearRamp<float>& ramp, float start) noexcept
{
    const float linear = ramp.getNextValue();
    if (! ramp.isSmoothing())
        return linear;

    // A raised cosine of the linear progress, with zero slope at both ends: from 1000 Hz to 2000
    // Hz, a quarter of the way gives bent ≈ 0.146 and 1146 Hz where the linear ramp gives 1250.
    const double progress = 1.0 - (double) ramp.getCountdown() / (double) ramp.getRampSteps();
    const double bent = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * progress);
    return (float) ((double) start + ((double) ramp.getTargetValue() - (double) start) * bent);
}

bool StereoFilterProcessor_V3::isRamping() const noexcept
{
    return smoothFrequency.isSmoothing() || smoothQ.isSmoothing() || smoothGain.isSmoothing();
}

// A design of the other order than the stage had starts that stage from a cleared state.
bool StereoFilterProcessor_V3::designStages (float f, float q, float g, int numSteps) noexcept
{
    const double fs = sampleRate;
    const int type = filterData.type;
    const int slope = filterData.slope;

    const auto designOne = [numSteps] (GlidingBiquad& stage, int& order, const auto& values)
    {
        // Four values make a first-order design, any other count a second-order one.
        const int newOrder = values.size() == 4 ? 1 : 2;
        if (newOrder != order)
        {
            stage.reset();
            order = newOrder;
        }
        stage.glideTo (GlidingBiquad::normalise (values), numSteps);
        stage.advance();
        return true;
    };

    // Types 0 (high-pass) and 4 (low-pass): slope 0 is first-order, 1 second-order at q, 2 a
    // Butterworth section plus a first-order one, 3 two sections at q; other slopes return false.
    if (type == 0 || type == 4)
    {
        const bool high = type == 0;
        const auto firstOrder = high ? Forms::makeFirstOrderHighPass (fs, f) : Forms::makeFirstOrderLowPass (fs, f);
        const auto withQ = high ? Forms::makeHighPass (fs, f, q) : Forms::makeLowPass (fs, f, q);

        switch (slope)
        {
            case 0: stage1Designed = designOne (stage1, stage1Order, firstOrder); break;
            case 1: stage1Designed = designOne (stage1, stage1Order, withQ); break;
            case 2:
                stage1Designed = designOne (stage1, stage1Order,
                                            high ? Forms::makeHighPass (fs, f, butterworthQ)
                                                 : Forms::makeLowPass (fs, f, butterworthQ));
                stage2Designed = designOne (stage2, stage2Order, firstOrder);
                break;
            case 3:
                stage1Designed = designOne (stage1, stage1Order, withQ);
                stage2Designed = designOne (stage2, stage2Order, withQ);
                break;
            default: return false;
        }
        return true;
    }

    switch (type)
    {
        case 1: stage1Designed = designOne (stage1, stage1Order, FilterForms::lowShelf (fs, f, q, g)); return true;
        case 2: stage1Designed = designOne (stage1, stage1Order, FilterForms::peak (fs, f, q, g)); return true;
        case 3: stage1Designed = designOne (stage1, stage1Order, FilterForms::highShelf (fs, f, q, g)); return true;
        case 5:
            stage1Designed = designOne (stage1, stage1Order, FilterForms::highShelf (fs, f, q, g));
            // Stage2 gets a low shelf at the reciprocal gain: g 2 gives 0.5.
            stage2Designed = designOne (stage2, stage2Order, FilterForms::lowShelf (fs, f, q, 1.0f / g));
            return true;
        case 6:
            // Band-pass: slope 0 designs one section, slope 3 two; other slopes design nothing and
            // return false.
            if (slope == 0 || slope == 3)
            {
                stage1Designed = designOne (stage1, stage1Order, Forms::makeBandPass (fs, f, q));
                if (slope == 3)
                    stage2Designed = designOne (stage2, stage2Order, Forms::makeBandPass (fs, f, q));
                return true;
            }
            return false;
        default: return false;
    }
}

//==============================================================================
float StereoFilterProcessor_V3::processBand (float x, int sample, int channel) noexcept
{
    if (filterData.dynamic)
        return dynamicEQ.processSpl (x, sample, channel);

    const auto run = [this, channel] (GlidingBiquad& stage, float v)
    { return moving ? stage.processMoving (channel, v) : stage.processStillRemembering (channel, v); };

    // A flat band as processStillBlock runs it, so a still sample sounds the same whichever of the two runs it.
    const bool second = usesSecondStage (filterData) && stage2Designed;
    if (! moving && ! second && stage1Designed && stage1.isFlat())
        return stage1.processFlatRemembering (channel, x);

    float y = stage1Designed ? run (stage1, x) : x;
    if (second)
        y = run (stage2, y);
    return y;
}

float StereoFilterProcessor_V3::processFilterPart (float x, int sample, int channel) noexcept
{
    if (filterData.splitMode == 0)
        return processBand (x, sample, channel);

    // The split works on power; each follower keeps its own level per channel.
    const float power = x * x;
    const float fast = followers[0].process (power, channel);
    const float slow = followers[1].process (power, channel);
    const float reference = followers[2].process (power, channel);
    // The fast level's lead over the slow one, relative to the reference, clamped to 0..1, and 1
    // while the reference is exactly 0: fast 0.5, slow 0.1, reference 0.8 give 0.5, so x 0.4
    // splits into transient 0.2 and rest 0.2.
    const float share = reference == 0.0f ? 1.0f : std::clamp ((fast - slow) / reference, 0.0f, 1.0f);
    const float transient = share * x;
    const float rest = x - transient;

    switch (filterData.splitMode)
    {
        // Mode 1 filters only the transient share, mode 2 only the rest; any other non-zero mode
        // returns both parts unfiltered, which sum to x up to rounding.
        case 1: return processBand (transient, sample, channel) + rest;
        case 2: return transient + processBand (rest, sample, channel);
        default: return transient + rest;
    }
}

// A band that neither ramps nor waits for a design, whole signal on every channel, not dynamic: the per-sample
// loop below would run its stages still on every sample, so they run here in one loop per block instead, the
// stages of both channels in the lanes of one vector with the same float arithmetic in the same order. As
// there, the last two samples also go into the stages' history. A flat band gives its input and its ringing
// instead, which the loop's still form would keep at the rounding's level. Returns false where the loop must run.
bool StereoFilterProcessor_V3::processStillBlock (float* const* out, int numSamples, int channels) noexcept
{
    if (dirty || isRamping() || filterData.dynamic || filterData.splitMode != 0 || filterData.channelMode != 0 ||
        channels < 1 || numSamples < 1)
        return false;

    if (moving)
    {
        stage1.settle();
        stage2.settle();
        moving = false;
    }

    const bool second = usesSecondStage (filterData) && stage2Designed;
    if (stage1Designed && ! second && stage1.isFlat())
    {
        // A flat band (a peak or shelf at a gain of 1): its input and its ringing, which falls to zero.
        for (int ch = 0; ch < channels; ++ch)
            stage1.ringFlat (ch, out[ch], numSamples);
        stage2.snapToZero();
        return true;
    }

    // Distinct buffers only: with both pointers on one buffer the per-channel path below runs it
    // through channel 0's stages and then channel 1's, which two lanes cannot reproduce.
    if (channels == 2 && out[0] != out[1])
    {
        // Each stage runs the whole block and ends with its states snapped; a stage left out is only snapped.
        if (stage1Designed)
            runStill (stage1, out[0], out[1], numSamples);
        else
            stage1.snapToZero();
        if (second)
            runStill (stage2, out[0], out[1], numSamples);
        else
            stage2.snapToZero();
        return true;
    }

    // All but the last two samples run in the still form; the last two go through
    // processStillRemembering, so the stages' history holds them.
    const int plain = std::max (0, numSamples - 2);
    for (int ch = 0; ch < channels; ++ch)
    {
        float* x = out[ch];
        if (stage1Designed)
            runStill (stage1, ch, x, plain);
        if (second)
            runStill (stage2, ch, x, plain);

        for (int i = plain; i < numSamples; ++i)
        {
            float y = stage1Designed ? stage1.processStillRemembering (ch, x[i]) : x[i];
            if (second)
                y = stage2.processStillRemembering (ch, y);
            x[i] = y;
        }
    }

    stage1.snapToZero();
    stage2.snapToZero();
    return true;
}

void StereoFilterProcessor_V3::runStill (GlidingBiquad& stage, int channel, float* x, int numSamples) noexcept
{
    // The run holds the channel's coefficients and states locally; endStill stores the states
    // back.
    auto run = stage.beginStill (channel);
    for (int i = 0; i < numSamples; ++i)
        x[i] = run.process (x[i]);
    stage.endStill (channel, run);
}

// The last two samples also go into the history; the states are snapped after every sample, as one channel's are.
void StereoFilterProcessor_V3::runStill (GlidingBiquad& stage, float* left, float* right, int numSamples) noexcept
{
    using Lanes = float __attribute__ ((vector_size (16)));
    auto l = stage.beginStill (0), r = stage.beginStill (1);
    // Lanes 0 and 1 carry left and right; lanes 2 and 3 hold zeros.
    const Lanes b0 = { l.b0, r.b0, 0.0f, 0.0f }, b1 = { l.b1, r.b1, 0.0f, 0.0f }, b2 = { l.b2, r.b2, 0.0f, 0.0f };
    const Lanes a1 = { l.a1, r.a1, 0.0f, 0.0f }, a2 = { l.a2, r.a2, 0.0f, 0.0f };
    Lanes v1 = { l.v1, r.v1, 0.0f, 0.0f }, v2 = { l.v2, r.v2, 0.0f, 0.0f };
    const int plain = std::max (0, numSamples - 2);

    const auto step = [&] (int i)
    {
        const Lanes x = { left[i], right[i], 0.0f, 0.0f };
        const Lanes y = (b0 * x) + v1;
        v1 = (b1 * x) - (a1 * y) + v2;
        v2 = (b2 * x) - (a2 * y);
        GlidingBiquad::snapTogether (v1, v2);
        left[i] = y[0];
        right[i] = y[1];
        return std::pair { x, y };
    };

    for (int i = 0; i < plain; ++i)
        step (i);

    for (int i = plain; i < numSamples; ++i)
    {
        const auto [x, y] = step (i);
        stage.rememberStill (0, x[0], y[0]);
        stage.rememberStill (1, x[1], y[1]);
    }

    // The lanes' states go back into the runs before endStill stores them.
    l.v1 = v1[0], l.v2 = v2[0];
    r.v1 = v1[1], r.v2 = v2[1];
    stage.endStill (0, l);
    stage.endStill (1, r);
}

void StereoFilterProcessor_V3::processImpl (const float* const*, float* const* out, int numSamples, int,
                                            int numOutputChannels)
{
    applyPendingData();
    // The first block after prepare or reset stands at the record just taken.
    if (! playing)
        standAtRecord();
    playing = true;

    // Channel modes: 0 every channel, 1 and 2 channel 0 or 1 alone, 3 mid, 4 side; an unknown
    // mode, or mid/side with more than two outputs, leaves the block unchanged.
    const int mode = filterData.channelMode;
    const bool midSide = mode == 3 || mode == 4;
    if (mode < 0 || mode > 4 || (midSide && numOutputChannels > 2))
        return;

    const int channels = std::min (numOutputChannels, 2);
    if (processStillBlock (out, numSamples, channels))
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const bool ramping = isRamping();
        if (dirty || ramping)
        {
            updateFilter();
            dirty = false;
        }
        // When a ramp stops, the stages settle before the sample runs still.
        if (moving && ! ramping)
        {
            stage1.settle();
            stage2.settle();
        }
        moving = ramping;

        // The ramps advance even with no output channel, so a glide keeps its length in samples.
        if (channels <= 0)
            continue;

        if (midSide && channels == 2)
        {
            const double l = out[0][i], r = out[1][i];
            // Mid and side each use channel 0's stages and followers, as only one of them is
            // filtered.
            double m = (l + r) * invSqrtTwo;
            double s = (l - r) * invSqrtTwo;
            if (mode == 3)
                m = processFilterPart ((float) m, i, 0);
            else
                s = processFilterPart ((float) s, i, 0);
            out[0][i] = (float) ((m + s) * invSqrtTwo);
            out[1][i] = (float) ((m - s) * invSqrtTwo);
            continue;
        }

        // Mid/side with a single output filters that channel as it stands.
        if (midSide || mode == 0)
        {
            for (int channel = 0; channel < (midSide ? 1 : channels); ++channel)
                out[channel][i] = processFilterPart (out[channel][i], i, channel);
        }
        else if (mode - 1 < channels)
        {
            // Mode 2 with a single output channel leaves the block unfiltered.
            out[mode - 1][i] = processFilterPart (out[mode - 1][i], i, mode - 1);
        }
    }

    // Like JUCE's own block processing: no denormal tails after the signal stops.
    stage1.snapToZero();
    stage2.snapToZero();
    if (filterData.dynamic)
        dynamicEQ.snapToZero();
}
} // namespace QEL
