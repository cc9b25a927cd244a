#pragma once

#include "dsp/base/SteadyClock.h"

#include <atomic>
#include <chrono>

namespace test_support
{
/** While one is alive, tessaro::dsp::SteadyClock reads this clock, which stands still until a test advances it:
    what the code decides from the clock follows the test, not the machine's speed. One at a time. */
class ManualClock
{
public:
    ManualClock() noexcept { tessaro::dsp::SteadyClock::setSource (&read); }
    ~ManualClock() { tessaro::dsp::SteadyClock::setSource (nullptr); }
    ManualClock (const ManualClock&) = delete;
    ManualClock& operator= (const ManualClock&) = delete;

    /** Moves the clock on by `seconds`. */
    void advance (double seconds) noexcept
    {
        const auto step =
            std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::duration<double> (seconds));
        ticks.fetch_add (step.count());
    }

private:
    static tessaro::dsp::SteadyClock::time_point read() noexcept
    {
        return tessaro::dsp::SteadyClock::time_point (std::chrono::steady_clock::duration (ticks.load()));
    }

    static inline std::atomic<std::chrono::steady_clock::rep> ticks { 0 };
};
} // namespace test_support
