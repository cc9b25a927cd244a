#include "modules/VintageTapeProcessor.h"

#include "dsp/base/VectorAtan.h"

namespace tessaro::dsp
{
VintageTapeProcessor::VintageTapeProcessor() = default;

void VintageTapeProcessor::processImpl (float* sample, int)
{
    *sample = shape (*sample);
}

void VintageTapeProcessor::processImpl (float* const* channels, int numSamples, int, int numOutputChannels)
{
    // The same bits as shape (), four samples at a time.
    for (int channel = 0; channel < numOutputChannels; ++channel)
        QEL::atanBlock (channels[channel], channels[channel], numSamples);
}
} // namespace tessaro::dsp
