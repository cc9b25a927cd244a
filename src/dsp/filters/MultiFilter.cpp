/*
 * Builds four stereo filters and switches between them. setFilterType records the old kind and
 * starts a fade. processFading runs both filters and mixes them until the new weight reaches 1.
 * The fade rises by 100 times the sample time per sample, so it lasts about 10 ms at any rate.
 */
#include "dsp/filters/MultiFilter.h"

namespace juce
{
MultiFilter::MultiFilter()
{
    // processKind casts each slot to the type built here, so each slot's type must match its kind
    // index.
    filters[onePole] = std::make_unique<DualFilter<OnePoleFilter>>();
    filters[twoPole] = std::make_unique<DualFilter<TwoPoleFilter>>();
    filters[fourPole] = std::make_unique<DualFilter<FourPoleFilter>>();
    filters[stateVariable] = std::make_unique<DualFilter<StateVariableFilter>>();
}

void MultiFilter::setFilterType (int kind) noexcept
{
    // Choosing the running kind does nothing, so repeated calls never restart a fade.
    if (kind < 0 || kind >= numKinds || kind == current)
        return;

    previous = current;
    current = kind;
    fading = true;
    fade = 0.0f;
}

void MultiFilter::processFading (float sampleTime, float& left, float& right, float cutoff, bool highPass) noexcept
{
    // At 48000 Hz each step is 100/48000, so the fade ends on the 480th sample.
    fade += sampleTime * 100.0f;

    if (fade >= 1.0f)
    {
        // The old filter's weight is now 0: it is cleared and no longer run.
        fade = 1.0f;
        fading = false;
        filters[(size_t) previous]->Reset();
        processKind (current, sampleTime, left, right, cutoff, left, right, highPass);
        return;
    }

    float previousLeft = 0.0f, previousRight = 0.0f, currentLeft = 0.0f, currentRight = 0.0f;
    processKind (previous, sampleTime, left, right, cutoff, previousLeft, previousRight, highPass);
    processKind (current, sampleTime, left, right, cutoff, currentLeft, currentRight, highPass);

    const double previousWeight = 1.0 - (double) fade;
    left = (float) ((double) previousLeft * previousWeight + (double) (currentLeft * fade));
    right = (float) ((double) previousRight * previousWeight + (double) (currentRight * fade));
}
} // namespace juce
