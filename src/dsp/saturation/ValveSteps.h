#pragma once

#include "dsp/base/DspConstants.h"
#include "dsp/filters/AudioFilter.h"
#include "dsp/filters/ZVAFilter.h"

// The valves' filter steps with coefficients and state held in locals for a block: the same arithmetic as the
// filters' own per-sample steps, which keep everything in members.
namespace QEL::valve_steps
{
/** A first-order low-pass tracker at unity input gain, its integrator held in a register. */
struct TrackerStep
{
    double alpha, z1;

    double operator() (double x) noexcept
    {
        const double v = (x - z1) * alpha;
        const double lp = v + z1;
        z1 = flushTiny (v + lp);
        return lp;
    }
};

/** An AudioFilter's transposed canonical step (d0 x + c0 biquad (x)), coefficients and state in registers. */
struct BiquadStep
{
    double a0, a1, a2, b1, b2, c0, d0, s1, s2;

    explicit BiquadStep (const AudioFilter& f) noexcept
        : a0 (f.biquad.coeffs[CustomBiquad::a0]), a1 (f.biquad.coeffs[CustomBiquad::a1]),
          a2 (f.biquad.coeffs[CustomBiquad::a2]), b1 (f.biquad.coeffs[CustomBiquad::b1]),
          b2 (f.biquad.coeffs[CustomBiquad::b2]), c0 (f.coeffs[CustomBiquad::c0]), d0 (f.coeffs[CustomBiquad::d0]),
          s1 (f.biquad.state[CustomBiquad::x1]), s2 (f.biquad.state[CustomBiquad::x2])
    {
    }

    double operator() (double x) noexcept
    {
        const double y = flushTiny (a0 * x + s1);
        s1 = a1 * x - b1 * y + s2;
        s2 = a2 * x - b2 * y;
        return d0 * x + c0 * y;
    }

    /** Hands the state back to the filter. */
    void store (AudioFilter& f) const noexcept
    {
        f.biquad.state[CustomBiquad::x1] = s1;
        f.biquad.state[CustomBiquad::x2] = s2;
    }
};

inline bool isPlainLowPassTracker (const ZVAFilter& tracker) noexcept
{
    // Without gain compensation (or below the peaking Q) the tracker's input gain is exactly 1.
    const auto& p = tracker.parameters;
    return p.algorithm == ZVAFilterParameters::firstOrderLowPass && ! p.matchAnalogNyquist &&
           (! p.gainCompensation || p.Q <= 0.707);
}

/** A state-variable low-pass tracker at unity input and output gain, without analog matching or saturation. */
struct StateVariableLowPassStep
{
    double alpha0, alpha, rho, z1, z2;

    double operator() (double x) noexcept
    {
        const double hp = alpha0 * (x - rho * z1 - z2);
        const double bp = alpha * hp + z1;
        const double lp = alpha * bp + z2;
        z1 = flushTiny (alpha * hp + bp);
        z2 = flushTiny (alpha * bp + lp);
        return lp;
    }
};

inline bool isPlainStateVariableLowPass (const ZVAFilter& tracker) noexcept
{
    // Without gain compensation (or below the peaking Q) the input gain is exactly 1; at 0 dB the output gain.
    const auto& p = tracker.parameters;
    return p.algorithm == ZVAFilterParameters::stateVariableLowPass && ! p.matchAnalogNyquist && ! p.nonlinear &&
           (! p.gainCompensation || p.Q <= 0.707) && p.outputGainDb == 0.0;
}
} // namespace QEL::valve_steps
