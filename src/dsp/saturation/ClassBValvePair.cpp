/*
 * Implements the class-B pair and its two waveshaper kinds: each channel's sample is multiplied by
 * the input gain, shaped by that channel's Poletti or Pirkle waveshaper (chosen by
 * parameters.waveshaper), then high-passed, low-passed and scaled by the output gain. The pair's
 * setParameters copies its settings into all four waveshapers, so they share one set of values.
 * prepareToPlay designs the filters and trackers at the rate and must come before processing. When
 * both channels run the Pirkle halves through plain trackers and transposed canonical filters, one
 * loop runs both channels with state in locals and writes it back at the end of the block.
 */
#include "dsp/saturation/ClassBValvePair.h"

#include "dsp/base/DspConstants.h"
#include "dsp/saturation/ClassAValve.h"
#include "dsp/saturation/ValveSteps.h"

#include <cmath>

namespace QEL
{
namespace
{
    // A rational limit: the magnitude stays below limit for any finite w. With the defaults, gain
    // 4 and limit 1.01, a lane value of 1 gives 4 / (1 + 3.96) ≈ 0.806.
    double softLimit (double w, double limit) noexcept
    {
        return w / (1.0 + std::abs (w) / limit);
    }
} // namespace

//==============================================================================
void ClassBValvePolettiWaveshaper::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);
    for (auto& filter : laneFilters)
    {
        filter.prepareToPlay (newSampleRate, newSamplesPerBlock);
        // Algorithm 2 is chosen only here; setParameters keeps each filter's current algorithm and
        // changes only its frequency.
        setAudioFilter (filter, 2, parameters.highPassFrequency, filter.boostCutDb);
    }
}

void ClassBValvePolettiWaveshaper::setParameters (const ClassBValveParameters& p)
{
    parameters = p;
    // Only lane 0's frequency is checked, because both lanes are always redesigned together.
    if (p.highPassFrequency != laneFilters[0].fc)
        for (auto& filter : laneFilters)
            setAudioFilter (filter, filter.algorithm, p.highPassFrequency, filter.boostCutDb);
}

std::pair<double, double> ClassBValvePolettiWaveshaper::lanes (double d, const ClassBValveParameters& p) noexcept
{
    // For d > 0, h is positive and the first lane takes the soft limit. For d ≤ 0, the
    // denominators become 1 + |h| / limit, so the roles swap. Example with the defaults: d = 1
    // gives h = 1.7 and lanes (1.586, 0.386); d = -1 gives (-0.386, -1.586).
    const double h = d * p.polettiDrive;
    if (d > 0.0)
        return { h / (1.0 + h / p.softLimit), h / (1.0 + h / p.hardLimit) };
    return { h / (1.0 - h / p.hardLimit), h / (1.0 - h / p.softLimit) };
}

double ClassBValvePolettiWaveshaper::shape (double d) noexcept
{
    const auto [u0, u1] = lanes (d, parameters);
    // The lanes cross: the second lane goes through filter 0 and the first through filter 1. Each
    // filter keeps its own history between calls.
    const double q0 = laneFilters[0].processSample (u1);
    const double q1 = laneFilters[1].processSample (u0);
    const double gain = parameters.outputStageGain, limit = parameters.outputStageLimit;
    return softLimit (gain * q0, limit) + softLimit (gain * q1, limit);
}

//==============================================================================
void ClassBValvePirkleWaveshaper::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);
    for (auto& tracker : halfTrackers)
    {
        tracker.prepareToPlay (newSampleRate, newSamplesPerBlock);
        // Only the algorithm and the frequency are forced; the tracker's other settings carry
        // over.
        auto settings = tracker.parameters;
        settings.algorithm = ZVAFilterParameters::firstOrderLowPass;
        settings.fc = 5.0;
        tracker.setParameters (settings);
    }
}

void ClassBValvePirkleWaveshaper::setParameters (const ClassBValveParameters& p)
{
    // The read-backs in p replace this waveshaper's own values until the next shape call writes
    // them again.
    parameters = p;
}

double ClassBValvePirkleWaveshaper::shape (double d) noexcept
{
    // Works out the arctangent on every call; the pair's loops work it out once per block instead.
    return shape (d, std::atan (parameters.saturation));
}

double ClassBValvePirkleWaveshaper::shape (double d, double atanOfSaturation) noexcept
{
    auto& p = parameters;
    const double threshold = p.conductionThreshold;
    // Only the conducting side goes through the grid curve; the other side is the signed input.
    // Example: d = 3 with threshold 1.5 gives positive ≈ 2.35 and negative = -3.
    const double positive = d > 0.0 ? ClassAValve::gridConduction (d, threshold) : d;
    const double negative = d < 0.0 ? ClassAValve::gridConduction (-d, threshold) : -d;

    const double trackedPositive = halfTrackers[0].processAudioSample (positive);
    const double trackedNegative = halfTrackers[1].processAudioSample (negative);
    // The read-backs are overwritten with every sample.
    p.dcLevelPositive = trackedPositive;
    p.dcLevelNegative = trackedNegative;

    // Shifts only while the positive half's tracked level is below zero, that is, while the signal
    // sits low; with a positive dcShiftAmount the shift lowers both halves' bias.
    const double shift = std::min (trackedPositive, 0.0) * p.dcShiftAmount;
    // A zero input makes both halves 0, so the arctangents cancel and the output is 0. Dividing by
    // atan (saturation) scales the curve relative to the saturation setting.
    return 1.5 *
           (std::atan ((positive + p.bias + shift) * p.saturation) -
            std::atan ((negative + p.bias + shift) * p.saturation)) /
           atanOfSaturation;
}

//==============================================================================
void ClassBValvePair::setParameters (const ClassBValveParameters& p)
{
    // The filters are redesigned before parameters changes, each keeping the algorithm it already
    // has.
    for (auto& filter : highPasses)
        setAudioFilter (filter, filter.algorithm, p.highPassFrequency, filter.boostCutDb);
    for (auto& filter : lowPasses)
        setAudioFilter (filter, filter.algorithm, p.lowPassFrequency, filter.boostCutDb);

    parameters = p;
    // Every waveshaper gets the settings, including the kind not selected, so switching kinds
    // needs no new settings.
    for (auto& waveshaper : pirkleWaveshapers)
        waveshaper.setParameters (p);
    for (auto& waveshaper : polettiWaveshapers)
        waveshaper.setParameters (p);
}

void ClassBValvePair::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);

    for (auto& filter : highPasses)
    {
        filter.prepareToPlay (newSampleRate, newSamplesPerBlock);
        // The high-passes use algorithm 2 and the low-passes use algorithm 3; setParameters keeps
        // these and changes only the frequencies.
        setAudioFilter (filter, 2, parameters.highPassFrequency, filter.boostCutDb);
    }
    for (auto& filter : lowPasses)
    {
        filter.prepareToPlay (newSampleRate, newSamplesPerBlock);
        setAudioFilter (filter, 3, parameters.lowPassFrequency, filter.boostCutDb);
    }

    for (auto& waveshaper : pirkleWaveshapers)
        waveshaper.prepareToPlay (newSampleRate, newSamplesPerBlock);
    for (auto& waveshaper : polettiWaveshapers)
        waveshaper.prepareToPlay (newSampleRate, newSamplesPerBlock);
}

void ClassBValvePair::reset()
{
    QELProcessorBase::reset();
    // Each array decays to a pointer to its first filter. The trackers and the Poletti lane
    // filters are not cleared here.
    for (auto* filters : { highPasses, lowPasses })
        for (int channel = 0; channel < 2; ++channel)
            filters[channel].reset();
}

double ClassBValvePair::processSample (double x, int channel, double atanOfSaturation) noexcept
{
    const double d = x * parameters.inputGain;
    // The Poletti shape does not use the arctangent that is passed in.
    const double s = parameters.waveshaper == 1 ? polettiWaveshapers[channel].shape (d)
                                                : pirkleWaveshapers[channel].shape (d, atanOfSaturation);
    double y = highPasses[channel].processSample (s);
    y = lowPasses[channel].processSample (y);
    return flushTiny (y * parameters.outputGain);
}

void ClassBValvePair::processImpl (float* const* channels, int numSamples, int, int numOutputChannels)
{
    const int count = std::min (numOutputChannels, 2);
    // The fused loop needs exactly two distinct buffers and the Pirkle case; aliased buffers take
    // the per-channel path instead.
    if (count == 2 && channels[0] != channels[1] && canRunPirklePair())
    {
        processPirklePair (channels, numSamples);
        return;
    }

    // Output channels past the second are left untouched; with one output channel, only channel 0
    // is processed.
    for (int channel = 0; channel < count; ++channel)
    {
        float* samples = channels[channel];
        // Taken from the channel's Pirkle waveshaper, whose settings are copies of the pair's.
        const double atanOfSaturation = std::atan (pirkleWaveshapers[channel].parameters.saturation);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = (float) processSample ((double) samples[i], channel, atanOfSaturation);
    }
}

namespace
{
    using namespace valve_steps;

    /** One channel of the Pirkle pair with all its state in locals. */
    struct PirkleLane
    {
        TrackerStep positiveTracker, negativeTracker;
        BiquadStep highPass, lowPass;
        double dcLevelPositive = 0.0, dcLevelNegative = 0.0;

        // Copies the trackers' coefficient and integrator, both filters' coefficients and state,
        // and the read-backs, so the loop touches no members.
        PirkleLane (const ClassBValvePirkleWaveshaper& shaper, const AudioFilter& hp, const AudioFilter& lp) noexcept
            : positiveTracker { shaper.halfTrackers[0].alpha, shaper.halfTrackers[0].z1 },
              negativeTracker { shaper.halfTrackers[1].alpha, shaper.halfTrackers[1].z1 }, highPass (hp), lowPass (lp),
              dcLevelPositive (shaper.parameters.dcLevelPositive), dcLevelNegative (shaper.parameters.dcLevelNegative)
        {
        }

        // Writes back only state; the coefficients did not change during the block.
        void store (ClassBValvePirkleWaveshaper& shaper, AudioFilter& hp, AudioFilter& lp) const noexcept
        {
            shaper.halfTrackers[0].z1 = positiveTracker.z1;
            shaper.halfTrackers[1].z1 = negativeTracker.z1;
            shaper.parameters.dcLevelPositive = dcLevelPositive;
            shaper.parameters.dcLevelNegative = dcLevelNegative;
            highPass.store (hp);
            lowPass.store (lp);
        }
    };
} // namespace

bool ClassBValvePair::canRunPirklePair() const noexcept
{
    // The Poletti kind has no fused loop.
    if (parameters.waveshaper == 1)
        return false;
    for (int channel = 0; channel < 2; ++channel)
    {
        for (const auto& tracker : pirkleWaveshapers[channel].halfTrackers)
            if (! isPlainLowPassTracker (tracker))
                return false;
        for (const auto* filter : { &highPasses[channel], &lowPasses[channel] })
            if (filter->biquad.structure != CustomBiquad::transposedCanonicalForm)
                return false;
    }
    return true;
}

// Both channels in one loop, the same arithmetic in the same order as processSample: the settings are read once
// per block and the filter states live in registers, and the two channels' independent chains overlap.
void ClassBValvePair::processPirklePair (float* const* channels, int numSamples) noexcept
{
    // Until store runs at the end, the members hold the state from before the block.
    PirkleLane lanes[2] = { { pirkleWaveshapers[0], highPasses[0], lowPasses[0] },
                            { pirkleWaveshapers[1], highPasses[1], lowPasses[1] } };
    const ClassBValveParameters* shaperSettings[2] = { &pirkleWaveshapers[0].parameters,
                                                       &pirkleWaveshapers[1].parameters };
    const double atanOfSaturation[2] = { std::atan (shaperSettings[0]->saturation),
                                         std::atan (shaperSettings[1]->saturation) };
    // The input and output gains come from the pair; the shaping settings come from each channel's
    // waveshaper.
    const double inputGain = parameters.inputGain, outputGain = parameters.outputGain;
    const double threshold[2] = { shaperSettings[0]->conductionThreshold, shaperSettings[1]->conductionThreshold };
    const double bias[2] = { shaperSettings[0]->bias, shaperSettings[1]->bias };
    const double dcShift[2] = { shaperSettings[0]->dcShiftAmount, shaperSettings[1]->dcShiftAmount };
    const double saturation[2] = { shaperSettings[0]->saturation, shaperSettings[1]->saturation };

    for (int i = 0; i < numSamples; ++i)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            auto& lane = lanes[channel];
            const double d = (double) channels[channel][i] * inputGain;
            const double positive = d > 0.0 ? ClassAValve::gridConduction (d, threshold[channel]) : d;
            const double negative = d < 0.0 ? ClassAValve::gridConduction (-d, threshold[channel]) : -d;
            lane.dcLevelPositive = lane.positiveTracker (positive);
            lane.dcLevelNegative = lane.negativeTracker (negative);

            const double shift = std::min (lane.dcLevelPositive, 0.0) * dcShift[channel];
            const double s = 1.5 *
                             (std::atan ((positive + bias[channel] + shift) * saturation[channel]) -
                              std::atan ((negative + bias[channel] + shift) * saturation[channel])) /
                             atanOfSaturation[channel];
            // High-pass first, then low-pass, in the same order as processSample.
            const double y = lane.lowPass (lane.highPass (s));
            channels[channel][i] = (float) flushTiny (y * outputGain);
        }
    }

    // Without this, the next block would start again from the old filter and tracker state.
    for (int channel = 0; channel < 2; ++channel)
        lanes[channel].store (pirkleWaveshapers[channel], highPasses[channel], lowPasses[channel]);
}
} // namespace QEL
