/*
 * Wraps the state-variable filter as a processing block: prepare and reset run the base's step,
 * then the filter's, and each block filters the output buffer in place.
 */
#include "dsp/filters/SVFProcessor.h"

#include <algorithm>

namespace QEL
{
template <typename SampleType> SVFProcessor<SampleType>::SVFProcessor() = default;

template <typename SampleType> SVFProcessor<SampleType>::~SVFProcessor() = default;

template <typename SampleType> void SVFProcessor<SampleType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    juce::QELProcessorBase::prepare (spec);
    filter.prepare (spec);
}

template <typename SampleType> void SVFProcessor<SampleType>::reset()
{
    juce::QELProcessorBase::reset();
    filter.reset();
}

template <typename SampleType>
void SVFProcessor<SampleType>::processImpl (const float* const*, float* const* out, int numSamples, int,
                                            int numOutputChannels)
{
    // Takes the smallest of the output count, two and the filter's state pairs, so the block never
    // reads a state pair the filter lacks.
    const int channels = std::min ({ numOutputChannels, 2, filter.getNumChannels() });
    filter.processBlock (out, channels, numSamples);
    if (snapsAfterBlock)
        filter.snapToZero();
}

template class SVFProcessor<float>;
template class SVFProcessor<double>;
} // namespace QEL
