/*
 * Runs one of three fixed filter chains on each sample of channel 0 or 1. Each of the six stages
 * has a design in designStage and two filters, one per channel, stored in filters at index 2·stage
 * + channel. updateFilters redesigns all of them at sampleRate, from the constructor and from
 * prepareToPlay. processImpl reads mode for every sample to choose the chain; mode 1 also scales
 * by modeOneGain.
 */
#include "dsp/utility/QELLoFiProcessor.h"

#include <algorithm>
#include <cmath>

namespace juce
{
namespace
{
    // 1/√2, the Butterworth Q for the low-pass and high-pass stages.
    constexpr double butterworthQ = 0.70710678118654752440;

    /** 10^(dB/20) in single precision, never below 10^-15 (JUCE 7's shelf and peak factories divide by it). */
    float gainFactor (float gainDb) noexcept
    {
        // The floor keeps a very low dB value from giving a factor of 0.
        return std::max (std::pow (10.0f, gainDb / 20.0f), 1.0e-15f);
    }
} // namespace

// 10^−0.3 ≈ 0.501.
const float QELLoFiProcessor::modeOneGain = std::pow (10.0f, -0.3f);

QELLoFiProcessor::QELLoFiProcessor()
{
    updateFilters();
}

QELLoFiProcessor::~QELLoFiProcessor() = default;

IIRCoefficients QELLoFiProcessor::designStage (Stage stage, double rate) noexcept
{
    switch (stage)
    {
        // The low-pass at 3 kHz and the high-pass at 350 Hz together leave a 350 to 3000 Hz band.
        case lowPassStage: return IIRCoefficients::makeLowPass (rate, 3000.0, butterworthQ);
        case highPassStage: return IIRCoefficients::makeHighPass (rate, 350.0, butterworthQ);
        case lowPeakStage: return IIRCoefficients::makePeakFilter (rate, 1500.0, 1.5, gainFactor (9.0f));
        case highPeakStage: return IIRCoefficients::makePeakFilter (rate, 2500.0, 2.5, gainFactor (9.0f));
        case lowShelfStage: return IIRCoefficients::makeLowShelf (rate, 273.0, 1.0, gainFactor (-15.0f));
        case highShelfStage: return IIRCoefficients::makeHighShelf (rate, 3000.0, 0.707, gainFactor (5.0f));
        case numStages: break;
    }
    // numStages, or any value outside the enum, gives default coefficients.
    return {};
}

void QELLoFiProcessor::updateFilters()
{
    for (int channel = 0; channel < 2; ++channel)
        for (int stage = 0; stage < numStages; ++stage)
            filters[(size_t) (2 * stage + channel)].setCoefficients (designStage ((Stage) stage, sampleRate));
}

void QELLoFiProcessor::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);
    // The base runs first, so updateFilters sees the new sampleRate; the filter states carry over.
    updateFilters();
}

void QELLoFiProcessor::reset()
{
    QELProcessorBase::reset();
}

void QELLoFiProcessor::processImpl (float* sample, int channel)
{
    processImpl (*sample, channel);
}

void QELLoFiProcessor::processImpl (float& sample, int channel) noexcept
{
    // Channels other than 0 and 1 pass unchanged.
    if (channel < 0 || channel > 1)
        return;

    // Mode is read for every sample, so a change from another thread takes effect at the next
    // sample.
    switch (mode.load (std::memory_order_relaxed))
    {
        case 0:
            // The low-pass runs first, then the high-pass.
            sample = runStage (filters, highPassStage, channel, runStage (filters, lowPassStage, channel, sample));
            break;
        case 1: sample = runBandWithPeaks (filters, channel, sample); break;
        case 2:
            sample = runStage (
                filters, highShelfStage, channel,
                runStage (filters, highPassStage, channel, runStage (filters, lowPassStage, channel, sample)));
            break;
        // Any other mode leaves the sample as it is.
        default: break;
    }
}
} // namespace juce
