#pragma once

#include <juce_core/juce_core.h>

namespace QEL
{
/** The interval of a polling tick that slows down while it finds nothing to do: the fast interval
    while ticks change something, the resting one after a run of ticks that changed nothing, and
    the fast one again from the first tick that changes something. */
class TickPace
{
public:
    /** Ticks every fastMs, or every restingMs after quietTicksBeforeRest quiet ticks in a row. */
    constexpr TickPace (int fastMs, int restingMs, int quietTicksBeforeRest) noexcept
        : fast (fastMs), resting (restingMs), quietBeforeRest (quietTicksBeforeRest)
    {
    }

    /** Records whether this tick changed something; returns the interval the tick should run at now. */
    int next (bool changedSomething) noexcept
    {
        quietTicks = changedSomething ? 0 : juce::jmin (quietTicks + 1, quietBeforeRest);
        return quietTicks >= quietBeforeRest ? resting : fast;
    }

    /** The interval to start with: the fast one. */
    int first() const noexcept { return fast; }

private:
    int fast, resting, quietBeforeRest;
    int quietTicks = 0;
};
} // namespace QEL
