#include "dsp/filters/GlidingBiquad.h"

namespace QEL
{
// A b0 equal to a0 gives exactly 1 (a0 times its rounded inverse may miss it by an ulp), so a flat design passes
// its input as it is.
GlidingBiquad::Coefficients GlidingBiquad::normalise (const std::array<float, 6>& design) noexcept
{
    const float a0 = design[3];
    // A zero a0 gives an inverse of 0, so every coefficient comes out as 0 rather than infinite.
    const float a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;
    return { design[0] == a0 && a0 != 0.0f ? 1.0f : design[0] * a0Inverse, design[1] * a0Inverse, design[2] * a0Inverse,
             design[4] * a0Inverse, design[5] * a0Inverse };
}

GlidingBiquad::Coefficients GlidingBiquad::normalise (const std::array<float, 4>& design) noexcept
{
    // In the first-order order a0 is at index 2 and a1 at index 3; b2 and a2 are set to 0.
    const float a0 = design[2];
    const float a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;
    return { design[0] * a0Inverse, design[1] * a0Inverse, 0.0f, design[3] * a0Inverse, 0.0f };
}

void GlidingBiquad::setCoefficients (const Coefficients& newCoefficients) noexcept
{
    const bool moving = stepsLeft > 0 || arrivedUnsettled;
    stepsLeft = 0;
    c = newCoefficients;

    if (moving)
    {
        arrivedUnsettled = true;
        settle();
    }
}

void GlidingBiquad::glideTo (const Coefficients& newTarget, int numSteps) noexcept
{
    if (numSteps <= 0)
    {
        setCoefficients (newTarget);
        return;
    }

    target = newTarget;
    stepsLeft = numSteps;
    // Example: c[0] = 1, a target of 0.5 and 4 steps give a step of -0.125.
    for (std::size_t i = 0; i < c.size(); ++i)
        step[i] = (target[i] - c[i]) / (float) numSteps;
}

void GlidingBiquad::advance() noexcept
{
    if (stepsLeft <= 0)
        return;

    // With 4 steps, three advances add the step and the fourth assigns the target, so rounding in
    // the sums cannot leave c off the target.
    if (--stepsLeft > 0)
    {
        for (std::size_t i = 0; i < c.size(); ++i)
            c[i] += step[i];
        return;
    }

    c = target;
    arrivedUnsettled = true;
}

// The transposed state that makes the still form continue the history exactly.
void GlidingBiquad::settle() noexcept
{
    // Nothing happens while steps remain, or when no glide has arrived since the last rebuild.
    if (stepsLeft > 0 || ! arrivedUnsettled)
        return;

    arrivedUnsettled = false;
    for (auto& s : states)
    {
        // These are what the transposed form would hold after the last two samples under c: the
        // parts of the next two outputs already fixed by x1, x2, y1 and y2.
        s.v1 = c[1] * s.x1 + c[2] * s.x2 - c[3] * s.y1 - c[4] * s.y2;
        s.v2 = c[2] * s.x1 - c[4] * s.y1;
    }
}

void GlidingBiquad::reset() noexcept
{
    states.fill ({});
}

bool GlidingBiquad::holdsNothing() const noexcept
{
    if (stepsLeft > 0 || arrivedUnsettled)
        return false;
    for (const auto& s : states)
        if (s.v1 != 0.0f || s.v2 != 0.0f)
            return false;
    return true;
}

void GlidingBiquad::ringFlat (int channel, float* x, int numSamples) noexcept
{
    auto& s = states[(std::size_t) channel];
    int i = 0;
    // The loop stops once both states are zero; passOver then leaves the rest unchanged but still
    // keeps its last two samples.
    for (; i < numSamples && (s.v1 != 0.0f || s.v2 != 0.0f); ++i)
    {
        const float in = x[i];
        const float y = in + s.v1;
        const float v1 = s.v2 - (c[3] * s.v1);
        s.v2 = -(c[4] * s.v1);
        s.v1 = v1;
        snapTogether (s.v1, s.v2);
        x[i] = y;
        if (i >= numSamples - 2)
            remember (s, in, y);
    }
    passOver (channel, x + i, numSamples - i);
}

void GlidingBiquad::snapToZero() noexcept
{
    for (auto& s : states)
        snapTogether (s.v1, s.v2);
}
} // namespace QEL
