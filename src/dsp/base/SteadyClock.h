#pragma once

#include <atomic>
#include <chrono>

namespace tessaro::dsp
{
/** The clock that code deciding by elapsed time reads: std::chrono::steady_clock unless a test has set its own
    source, so no verdict depends on how fast the machine runs. Reading it neither allocates nor locks. */
class SteadyClock
{
public:
    using time_point = std::chrono::steady_clock::time_point;
    /** Returns the time now; must neither allocate nor lock. */
    using Source = time_point (*)() noexcept;

    /** The time now, from the source set or from std::chrono::steady_clock. Any thread. */
    static time_point now() noexcept
    {
        const Source set = source.load (std::memory_order_acquire);
        return set != nullptr ? set() : std::chrono::steady_clock::now();
    }

    /** Reads `newSource` from now on; nullptr goes back to std::chrono::steady_clock (tests). */
    static void setSource (Source newSource) noexcept { source.store (newSource, std::memory_order_release); }

private:
    static inline std::atomic<Source> source { nullptr };
};
} // namespace tessaro::dsp
