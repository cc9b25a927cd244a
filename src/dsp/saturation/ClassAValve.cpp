/*
 * Models a valve stage for each channel. The signal takes input gain and grid conduction, then a
 * DC tracker whose negative output lifts it, then a clipper, a high-pass, a low shelf, a low-pass,
 * output gain and optional inversion. Filters are rebuilt through setAudioFilter only when their
 * settings change. processImpl uses the two-channel loop when canRunPair confirms the filter
 * structures that loop reproduces, and the per-sample path otherwise. Both paths use the same
 * arithmetic and leave filter states and dcOffset where the other expects them.
 */
#include "dsp/saturation/ClassAValve.h"

#include "dsp/base/DspConstants.h"
#include "dsp/saturation/ValveSteps.h"

#include <cmath>

namespace QEL
{
void setAudioFilter (AudioFilter& filter, int algorithm, double fc, double boostCutDb)
{
    // A Q of zero or below falls back to 0.707. The comparison uses that resolved value, so an
    // unset Q does not force a rebuild.
    const double Q = filter.Q <= 0.0 ? 0.707 : filter.Q;
    // When nothing has changed, it returns early and skips the coefficient calculation.
    if (filter.algorithm == algorithm && filter.fc == fc && filter.Q == Q && filter.boostCutDb == boostCutDb)
        return;

    filter.algorithm = algorithm;
    filter.fc = fc;
    filter.Q = Q;
    filter.boostCutDb = boostCutDb;
    filter.calculateFilterCoeffs();
}

ClassAValve::ClassAValve() = default;

double ClassAValve::clip (double d, const ClassAValveParameters& p) noexcept
{
    return clip (d, p, std::tanh (p.saturation));
}

double ClassAValve::clip (double d, const ClassAValveParameters& p, double tanhOfSaturation) noexcept
{
    // In the symmetric case, tanh is normalised so that an input of 1 comes out at exactly 1.
    if (! p.asymmetricClip)
        return std::tanh (d * p.saturation) / tanhOfSaturation;

    const double threshold = p.conductionThreshold;
    if (d > threshold)
    {
        if (d > p.clipPointPositive)
            return p.clipPointPositive;

        double u = d - threshold;
        if (p.clipPointPositive > 1.0)
            u /= p.clipPointPositive - threshold;
        // A cubic knee runs from the threshold to clipPointPositive and reaches the clip point at
        // u = 1 with zero slope. With threshold 0.5, clip point 2 and d = 1.25: u = 0.5, and the
        // output is 0.5 + 1.5 × 1.5 × 0.5 × (1 − 0.25/3) ≈ 1.53.
        return threshold + (p.clipPointPositive - threshold) * 1.5 * u * (1.0 - u * u / 3.0);
    }

    // Between 0 and the conduction threshold the signal passes unchanged.
    if (d > 0.0)
        return d;

    if (d < p.clipPointNegative)
        return p.clipPointNegative;

    // The negative half is a normalised tanh scaled to |clipPointNegative|; when that point lies
    // beyond -1, the input is scaled down first.
    const double m = p.clipPointNegative < -1.0 ? d / std::abs (p.clipPointNegative) : d;
    return std::abs (p.clipPointNegative) * std::tanh (m * p.saturation) / tanhOfSaturation;
}

void ClassAValve::setParameters (const ClassAValveParameters& p)
{
    // Only channel 0 is compared, since both channels' filters are set together.
    if (p.lowShelfFrequency != lowShelves[0].fc || p.lowShelfGainDb != lowShelves[0].boostCutDb)
        for (auto& filter : lowShelves)
            setAudioFilter (filter, filter.algorithm, p.lowShelfFrequency, p.lowShelfGainDb);

    if (p.highPassFrequency != highPasses[0].fc)
        for (auto& filter : highPasses)
            setAudioFilter (filter, filter.algorithm, p.highPassFrequency, filter.boostCutDb);

    // The low-pass target is clamped below Nyquist before the comparison, so it is matched against
    // the value that was actually set.
    if (QEL::belowNyquist (p.lowPassFrequency, sampleRate) != lowPasses[0].fc)
        for (auto& filter : lowPasses)
            setAudioFilter (filter, filter.algorithm, QEL::belowNyquist (p.lowPassFrequency, sampleRate),
                            filter.boostCutDb);

    for (auto& tracker : dcTrackers)
    {
        // Each tracker keeps its own algorithm and Q; only the cut-off follows the parameters.
        auto trackerSettings = tracker.parameters;
        trackerSettings.fc = p.dcTrackerFrequency;
        tracker.setParameters (trackerSettings);
    }

    parameters = p;
}

void ClassAValve::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);

    for (auto& tracker : dcTrackers)
    {
        tracker.prepareToPlay (newSampleRate, newSamplesPerBlock);
        auto trackerSettings = tracker.parameters;
        // Fixes the trackers as state-variable low-passes at Q 0.707, which canRunPair checks for.
        trackerSettings.algorithm = ZVAFilterParameters::stateVariableLowPass;
        trackerSettings.fc = parameters.dcTrackerFrequency;
        trackerSettings.Q = 0.707;
        tracker.setParameters (trackerSettings);
    }

    for (auto* filters : { lowShelves, highPasses, lowPasses })
        for (int channel = 0; channel < 2; ++channel)
            filters[channel].prepareToPlay (newSampleRate, newSamplesPerBlock);

    for (int channel = 0; channel < 2; ++channel)
    {
        // These algorithm codes stay in place, because setParameters passes each filter's own
        // algorithm back in.
        setAudioFilter (lowShelves[channel], 13, parameters.lowShelfFrequency, parameters.lowShelfGainDb);
        setAudioFilter (highPasses[channel], 2, parameters.highPassFrequency, 0.0);
        setAudioFilter (lowPasses[channel], 3, QEL::belowNyquist (parameters.lowPassFrequency, newSampleRate), 0.0);
    }
}

void ClassAValve::reset()
{
    QELProcessorBase::reset();
    for (auto& tracker : dcTrackers)
        tracker.reset();
    for (auto* filters : { lowShelves, highPasses, lowPasses })
        for (int channel = 0; channel < 2; ++channel)
            filters[channel].reset();
}

double ClassAValve::processSample (double x, int channel, double tanhOfSaturation) noexcept
{
    auto& p = parameters;
    double d = gridConduction (x * p.inputGain, p.conductionThreshold);

    const double e = dcTrackers[channel].processAudioSample (d);
    // Only the tracker's negative output counts, turned into a positive offset: e = -0.2 with an
    // amount of 0.5 lifts d by 0.1.
    const double shift = std::abs (std::min (e, 0.0) * p.dcShiftAmount);
    p.dcOffset = shift;
    d += shift;

    double y = highPasses[channel].processSample (clip (d, p, tanhOfSaturation));
    y = lowShelves[channel].processSample (y);
    y = lowPasses[channel].processSample (y);

    y *= p.outputGain;
    return p.invertOutput ? -y : y;
}

void ClassAValve::processImpl (float* const* channels, int numSamples, int, int numOutputChannels)
{
    // The clipper's normalisation depends on the settings alone: once per block.
    const double tanhOfSaturation = std::tanh (parameters.saturation);
    // Channels beyond two are left untouched, and a single channel runs through channel 0's
    // filters.
    const int count = std::min (numOutputChannels, 2);
    // The pair loop needs two distinct buffers, or both chains would read and write the same
    // samples.
    if (count == 2 && channels[0] != channels[1] && canRunPair())
    {
        processPair (channels, numSamples, tanhOfSaturation);
        return;
    }

    for (int channel = 0; channel < count; ++channel)
    {
        float* samples = channels[channel];
        for (int i = 0; i < numSamples; ++i)
            samples[i] = (float) processSample ((double) samples[i], channel, tanhOfSaturation);
    }
}

// The pair loop's steps reproduce only a plain state-variable low-pass tracker and transposed
// canonical biquads. Any other structure on either channel sends the block to the per-sample path.
bool ClassAValve::canRunPair() const noexcept
{
    for (int channel = 0; channel < 2; ++channel)
    {
        if (! valve_steps::isPlainStateVariableLowPass (dcTrackers[channel]))
            return false;
        for (const auto* filter : { &highPasses[channel], &lowShelves[channel], &lowPasses[channel] })
            if (filter->biquad.structure != CustomBiquad::transposedCanonicalForm)
                return false;
    }
    return true;
}

// Both channels in one loop, the same arithmetic in the same order as processSample: the settings are read once
// per block and the filter states live in locals, and the two channels' independent chains overlap.
void ClassAValve::processPair (float* const* channels, int numSamples, double tanhOfSaturation) noexcept
{
    using namespace valve_steps;
    struct Lane
    {
        StateVariableLowPassStep tracker;
        BiquadStep highPass, lowShelf, lowPass;
    };
    auto laneOf = [this] (int channel) -> Lane
    {
        const auto& t = dcTrackers[channel];
        return { { t.alpha0, t.alpha, t.rho, t.z1, t.z2 },
                 BiquadStep (highPasses[channel]),
                 BiquadStep (lowShelves[channel]),
                 BiquadStep (lowPasses[channel]) };
    };
    // Each lane copies one channel's coefficients and state into locals; the state is written back
    // after the loop.
    Lane lanes[2] = { laneOf (0), laneOf (1) };

    const auto& p = parameters;
    const double inputGain = p.inputGain, outputGain = p.outputGain, threshold = p.conductionThreshold;
    const double dcShift = p.dcShiftAmount;
    const bool invert = p.invertOutput;
    double dcOffset = p.dcOffset;

    for (int i = 0; i < numSamples; ++i)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            auto& lane = lanes[channel];
            double d = gridConduction ((double) channels[channel][i] * inputGain, threshold);
            const double e = lane.tracker (d);
            const double shift = std::abs (std::min (e, 0.0) * dcShift);
            // Overwritten on every sample as in processSample, so after the block it holds channel
            // 1's last shift.
            dcOffset = shift;
            d += shift;

            double y = lane.highPass (clip (d, p, tanhOfSaturation));
            y = lane.lowShelf (y);
            y = lane.lowPass (y);
            y *= outputGain;
            channels[channel][i] = (float) (invert ? -y : y);
        }
    }

    // Writes the running state back so the next block, on either path, carries on from where this
    // one ended.
    parameters.dcOffset = dcOffset;
    for (int channel = 0; channel < 2; ++channel)
    {
        dcTrackers[channel].z1 = lanes[channel].tracker.z1;
        dcTrackers[channel].z2 = lanes[channel].tracker.z2;
        lanes[channel].highPass.store (highPasses[channel]);
        lanes[channel].lowShelf.store (lowShelves[channel]);
        lanes[channel].lowPass.store (lowPasses[channel]);
    }
}
} // namespace QEL
