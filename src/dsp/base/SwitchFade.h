#pragma once

#include "dsp/base/LinearRamp.h"

#include <atomic>
#include <cmath>

namespace QEL
{
/** The gain of a switched signal that fades in and out sample by sample with a raised-cosine curve, so a
    switch never steps, whatever the block size: 0.5 - 0.5 cos (pi r) for a ramp r moving linearly
    between 0 and 1.

    The switch itself is the owner's (an atomic it reads at the start of each block and hands to follow);
    jumpNext may be called from any thread to make the next change instant. Everything else is for the
    audio thread, or for prepare. */
class SwitchFade
{
public:
    /** Sets the fade length and stands at the switch, without a fade. */
    void prepare (double sampleRate, double seconds, bool on) noexcept
    {
        ramp.reset ((int) std::floor (seconds * sampleRate));
        jumpRequested.store (false);
        settle (on);
    }

    /** Stands at the switch, without a fade, as prepare leaves it: until a block has followed the switch, a
        change of it is taken at once too, so the first block meets the switch where it was set. */
    void settle (bool on) noexcept
    {
        ramp.setCurrentAndTargetValue (on ? 1.0f : 0.0f);
        started = false;
    }

    /** Makes the next change of the switch instant. */
    void jumpNext() noexcept { jumpRequested.store (true); }

    /** At the start of a block: heads for the switch's state, fading unless a jump was asked for or no block has
        followed the switch since prepare or settle. */
    void follow (bool on) noexcept
    {
        const float target = on ? 1.0f : 0.0f;
        if (jumpRequested.exchange (false) || ! started)
            ramp.setCurrentAndTargetValue (target);
        started = true;
        ramp.setTargetValue (target);
    }

    /** True while the gain moves. */
    bool isFading() const noexcept { return ramp.isSmoothing(); }
    /** Samples until the running fade ends (0 when none runs). */
    int samplesLeft() const noexcept { return ramp.getCountdown(); }
    /** True when the switched signal is fully out and not fading. */
    bool isFullyOff() const noexcept { return ! isFading() && ramp.getCurrentValue() == 0.0f; }
    /** True when the switched signal is fully in and not fading. */
    bool isFullyOn() const noexcept { return ! isFading() && ramp.getCurrentValue() == 1.0f; }

    /** The gain for the next sample. */
    float nextGain() noexcept { return 0.5f - 0.5f * std::cos (3.14159265358979f * ramp.getNextValue()); }

private:
    std::atomic<bool> jumpRequested { false };
    bool started = false;
    LinearRamp<float> ramp { 1.0f };
};
} // namespace QEL
