/*
 * Filters one or two channels in place, through a StereoBiquad when the installed design is
 * second-order and through the per-channel JUCE filters for any other order. setCoefficients
 * records the order, loads the biquad for order 2 and clears the state when the order changes.
 * processImpl walks each block in pieces whose ends the snap grid picks, snapping the state at the
 * end of every piece the grid marks as passed.
 */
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
    snapGrid.reset();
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

    // A null design counts as order 0, so secondOrder is false and the biquad is not loaded from
    // it.
    const size_t newOrder = coefficients != nullptr ? coefficients->getFilterOrder() : 0;
    const bool orderChanged = newOrder != order;
    order = newOrder;
    secondOrder = order == 2;

    if (secondOrder)
        biquad.setCoefficients (coefficients->getRawCoefficients());
    // The order starts at 1, so installing a first-order design first keeps the JUCE filters'
    // state.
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
    const int channels = std::min (numOutputChannels, 2);

    for (int start = 0; start < numSamples;)
    {
        const int length = snapGrid.piece (numSamples - start);
        // With one channel the second pointer stays null and processPiece touches channel 0 only.
        float* piece[2] = { out[0] + start, channels > 1 ? out[1] + start : nullptr };
        processPiece (piece, length, channels, snapGrid.passed (length));
        start += length;
    }
}

void QELStereoFilterProcessor::processPiece (float* const* out, int numSamples, int numOutputChannels, bool snap)
{
    if (secondOrder)
    {
        // The JUCE filter snaps its state after each channel's block (JUCE_DSP_ENABLE_SNAP_TO_ZERO is on).
        biquad.process (out, numOutputChannels, numSamples);
        if (snap)
            biquad.snapToZero (numOutputChannels);
        return;
    }

    for (int channel = 0; channel < numOutputChannels; ++channel)
    {
        auto& filter = filters[channel];
        float* samples = out[channel];
        for (int i = 0; i < numSamples; ++i)
            samples[i] = filter.processSample (samples[i]);
        if (snap)
            filter.snapToZero();
    }
}
} // namespace juce
