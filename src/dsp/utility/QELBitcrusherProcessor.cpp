#include "dsp/utility/QELBitcrusherProcessor.h"

#include "dsp/base/VectorCpu.h"

#include <cmath>
#include <limits>

namespace juce
{
QELBitcrusherProcessor::QELBitcrusherProcessor() = default;

QELBitcrusherProcessor::~QELBitcrusherProcessor() = default;

void QELBitcrusherProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    QELProcessorBase::prepare (spec);
}

void QELBitcrusherProcessor::reset()
{
    QELProcessorBase::reset();
}

// The step is worked out once per block. For a whole bit depth it is a power of two: scaling by its inverse,
// truncating and scaling back are then exact and give what x - fmod (x, step) gives, zeros as +0 included.
void QELBitcrusherProcessor::crushChannel (float* samples, int numSamples) const noexcept
{
    const int factor = downsampleFactor;
    const float mix = crushMix;
    const float depth = bitDepth;
    const float quantStep = 1.0f / std::pow (2.0f, depth);
    const bool powerOfTwo = depth == std::floor (depth) && quantStep >= std::numeric_limits<float>::min();
    const float inverseStep = powerOfTwo ? 1.0f / quantStep : 0.0f;
    constexpr float exactlyScaled = 8388608.0f * 8388608.0f; // 2^46: far inside float range, above every fraction

    if (powerOfTwo && factor < 2)
    {
        crushWithoutHold (samples, numSamples, quantStep, inverseStep, mix);
        return;
    }

    for (int j = 0; j < numSamples; ++j)
    {
        const float x = samples[j];
        const float scaled = x * inverseStep;
        float crushed = x;
        if (powerOfTwo && std::abs (scaled) < exactlyScaled)
            crushed = std::trunc (scaled) * quantStep + 0.0f;
        // Beyond float range the step underflows to 0, where fmod has no answer: the sample stays as it is.
        else if (quantStep > 0.0f)
            crushed = x - std::fmod (x, quantStep);

        // The held value is the first sample's already mixed output.
        if (factor >= 2 && j % factor != 0)
            crushed = samples[j - j % factor];

        samples[j] = crushed * mix + x * (1.0f - mix);
    }
}

void QELBitcrusherProcessor::crushWithoutHold (float* samples, int numSamples, float quantStep, float inverseStep,
                                               float mix) noexcept
{
    // What the general loop does for a power-of-two step and no hold, with every value worked out and picked by
    // masks, four samples at a time. Below 2^23 a scaled sample truncates through an int; from there it is whole
    // already. From 2^46 on a finite sample is a multiple of the step, so x - fmod (x, step) is x; an infinity or
    // NaN gives NaN there, as x + (x - x) does. Zeros leave as +0 through the "+ 0", whatever the sign of the
    // truncation.
    constexpr float wholeFrom = 8388608.0f;                  // 2^23
    constexpr float exactlyScaled = 8388608.0f * 8388608.0f; // 2^46
    int j = 0;
    using QEL::vectorCpu::Floats4, QEL::vectorCpu::Ints4;
    const Floats4 step = Floats4 {} + quantStep, inverse = Floats4 {} + inverseStep;
    const Floats4 wet = Floats4 {} + mix, dry = Floats4 {} + (1.0f - mix);
    const Floats4 zero = {}, wholeLimit = zero + wholeFrom, exactLimit = zero + exactlyScaled;
    const Ints4 magnitudeBits = (Ints4 {} + 0x7fffffff);
    const auto select = [] (Ints4 mask, Floats4 a, Floats4 b) noexcept
    { return (Floats4) ((mask & (Ints4) a) | (~mask & (Ints4) b)); };
    for (; j + 4 <= numSamples; j += 4)
    {
        const Floats4 x = QEL::vectorCpu::load<Floats4> (samples + j);
        const Floats4 scaled = x * inverse;
        const Floats4 size = (Floats4) ((Ints4) scaled & magnitudeBits);
        const Ints4 fraction = size < wholeLimit;
        const Floats4 inRange = (Floats4) (fraction & (Ints4) scaled);
        const Floats4 truncated = __builtin_convertvector(__builtin_convertvector(inRange, Ints4), Floats4);
        const Floats4 whole = select (fraction, truncated, scaled);
        const Floats4 small = whole * step + zero;
        const Floats4 large = x + (x - x);
        const Floats4 crushed = select (size < exactLimit, small, large);
        QEL::vectorCpu::store (samples + j, crushed * wet + x * dry);
    }
    for (; j < numSamples; ++j)
    {
        const float x = samples[j];
        const float scaled = x * inverseStep;
        const float size = std::abs (scaled);
        const float whole = size < wholeFrom ? (float) (int) scaled : scaled;
        const float crushed = size < exactlyScaled ? whole * quantStep + 0.0f : x + (x - x);
        samples[j] = crushed * mix + x * (1.0f - mix);
    }
}

void QELBitcrusherProcessor::processImpl (const float* const*, float* const* out, int numSamples, int,
                                          int numOutputChannels)
{
    for (int channel = 0; channel < numOutputChannels; ++channel)
        crushChannel (out[channel], numSamples);
}
} // namespace juce
