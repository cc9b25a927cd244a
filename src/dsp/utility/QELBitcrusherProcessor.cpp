#include "dsp/utility/QELBitcrusherProcessor.h"

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__SSE2__)
    const __m128 step = _mm_set1_ps (quantStep), inverse = _mm_set1_ps (inverseStep);
    const __m128 wet = _mm_set1_ps (mix), dry = _mm_set1_ps (1.0f - mix);
    const __m128 signBit = _mm_set1_ps (-0.0f), zero = _mm_setzero_ps();
    const __m128 wholeLimit = _mm_set1_ps (wholeFrom), exactLimit = _mm_set1_ps (exactlyScaled);
    const auto select = [] (__m128 mask, __m128 a, __m128 b) noexcept
    { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); };
    for (; j + 4 <= numSamples; j += 4)
    {
        const __m128 x = _mm_loadu_ps (samples + j);
        const __m128 scaled = _mm_mul_ps (x, inverse);
        const __m128 size = _mm_andnot_ps (signBit, scaled);
        const __m128 fraction = _mm_cmplt_ps (size, wholeLimit);
        const __m128 truncated = _mm_cvtepi32_ps (_mm_cvttps_epi32 (_mm_and_ps (fraction, scaled)));
        const __m128 whole = select (fraction, truncated, scaled);
        const __m128 small = _mm_add_ps (_mm_mul_ps (whole, step), zero);
        const __m128 large = _mm_add_ps (x, _mm_sub_ps (x, x));
        const __m128 crushed = select (_mm_cmplt_ps (size, exactLimit), small, large);
        _mm_storeu_ps (samples + j, _mm_add_ps (_mm_mul_ps (crushed, wet), _mm_mul_ps (x, dry)));
    }
#endif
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
