#include "dsp/eq/QELStereoFilterProcessor.h"

namespace juce
{
void QELStereoFilterProcessor::prepareToPlay (double newSampleRate, int newSamplesPerBlock)
{
    QELProcessorBase::prepareToPlay (newSampleRate, newSamplesPerBlock);
}

void QELStereoFilterProcessor::reset()
{
    QELProcessorBase::reset();
    clearState();
}

void QELStereoFilterProcessor::clearState()
{
    // Only the filters in use: a JUCE filter's reset allocates when its design changed order.
    if (secondOrder)
        biquad.reset();
    else
        for (auto& filter : filters)
            filter.reset();
}

void QELStereoFilterProcessor::setCoefficients (juce::dsp::IIR::Coefficients<float>::Ptr coefficients)
{
    for (auto& filter : filters)
        filter.coefficients = coefficients;

    const size_t newOrder = coefficients != nullptr ? coefficients->getFilterOrder() : 0;
    const bool orderChanged = newOrder != order;
    order = newOrder;
    secondOrder = order == 2;

    if (secondOrder)
        biquad.setCoefficients (coefficients->getRawCoefficients());
    if (orderChanged)
        clearState();
}

void QELStereoFilterProcessor::processImpl (float* sample, int channel)
{
    *sample = secondOrder ? biquad.processSample (channel, *sample) : filters[channel].processSample (*sample);
}

void QELStereoFilterProcessor::processImpl (const float* const*, float* const* out, int numSamples, int,
                                            int numOutputChannels)
{
    if (secondOrder)
    {
        // The JUCE filter snaps its state after each channel's block (JUCE_DSP_ENABLE_SNAP_TO_ZERO is on).
        biquad.process (out, numOutputChannels, numSamples);
        biquad.snapToZero (numOutputChannels);
        return;
    }

    for (int channel = 0; channel < std::min (numOutputChannels, 2); ++channel)
    {
        auto& filter = filters[channel];
        float* samples = out[channel];
        for (int i = 0; i < numSamples; ++i)
            samples[i] = filter.processSample (samples[i]);
        filter.snapToZero();
    }
}
} // namespace juce
