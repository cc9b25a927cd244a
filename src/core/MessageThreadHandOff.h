#pragma once

#include "core/MessageThreadWaker.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace QEL
{
/** Carries small records from any thread to the message thread without allocating, locking or posting.

    Any number of threads post trivially copyable records into a fixed ring (a bounded multi-producer queue
    with a sequence number per cell); the message thread, woken through the process's MessageThreadWaker, takes
    them out in the order their posts claimed their cells and hands each to the consumer. Nothing runs while
    nothing is posted. A post never waits: when the ring is full the record
    is dropped and the consumer's catch-up callback runs after the next drain, so the owner can read the
    current state again instead of replaying the lost records.

    JUCE's own posts (MessageManager::callAsync, and on Linux AsyncUpdater too) take the message queue's lock
    and may grow its array, so the audio thread never uses them; this one touches atomics and posts a semaphore.

    Construct it on the message thread (or any thread but the audio thread); it may be destroyed on any thread
    but the audio thread, and records still queued then are dropped. Whoever posts must have stopped posting
    by then. */
template <typename Record, int capacity = 256> class MessageThreadHandOff : private MessageThreadWaker::Client
{
    static_assert (std::is_trivially_copyable_v<Record>, "records are copied bytewise between threads");
    static_assert (capacity > 1 && (capacity & (capacity - 1)) == 0, "the capacity is a power of two");

public:
    /** Starts draining into `consumer`; `catchUp` (optional) runs after a drain that follows a dropped record. */
    explicit MessageThreadHandOff (std::function<void (const Record&)> consumer, std::function<void()> catchUp = {})
        : consume (std::move (consumer)), catchUpAfterDrop (std::move (catchUp))
    {
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i].sequence.store (i, std::memory_order_relaxed);
    }

    /** Stops delivering; queued records are dropped. */
    ~MessageThreadHandOff() override { stop(); }

    /** Delivers nothing more: waits for a drain already running on the message thread (unless called from within
        it), and none starts after it returns. An owner whose consumer uses its members calls this first. */
    void stop()
    {
        stopped.store (true, std::memory_order_relaxed);
        stopDeliveries();
    }

    /** Queues a record from any thread and wakes the message thread; false (and the catch-up flag raised) when
        the ring is full. Never allocates, locks or waits. */
    bool post (const Record& record) noexcept
    {
        auto position = enqueuePosition.load (std::memory_order_relaxed);
        for (;;)
        {
            auto& cell = cells[position & mask];
            const auto sequence = cell.sequence.load (std::memory_order_acquire);
            const auto lag = (std::intptr_t) sequence - (std::intptr_t) position;

            if (lag == 0)
            {
                if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                {
                    cell.record = record;
                    cell.sequence.store (position + 1, std::memory_order_release);
                    requestDelivery();
                    return true;
                }
            }
            else if (lag < 0)
            {
                dropped.store (true, std::memory_order_release);
                requestDelivery();
                return false;
            }
            else
            {
                position = enqueuePosition.load (std::memory_order_relaxed);
            }
        }
    }

    /** Hands every record queued so far to the consumer, in order, then runs the catch-up callback if a record
        was dropped. Message thread. */
    void drain()
    {
        Record record;
        while (! isStopped() && pop (record))
            consume (record);

        if (! isStopped() && dropped.exchange (false, std::memory_order_acq_rel) && catchUpAfterDrop)
            catchUpAfterDrop();
    }

private:
    struct Cell
    {
        std::atomic<size_t> sequence { 0 };
        Record record {};
    };

    static constexpr size_t mask = (size_t) capacity - 1;

    // Single consumer: the message thread. A cell whose writer has claimed it but not finished stops the
    // drain there, so the order stays whole; its writer asks for the next drain once it is done.
    bool pop (Record& record) noexcept
    {
        auto& cell = cells[dequeuePosition & mask];
        if (cell.sequence.load (std::memory_order_acquire) != dequeuePosition + 1)
            return false;

        record = cell.record;
        cell.sequence.store (dequeuePosition + (size_t) capacity, std::memory_order_release);
        ++dequeuePosition;
        return true;
    }

    void deliver() override { drain(); }
    // A consumer may stop the hand-off; the drain it runs in then hands over nothing more.
    bool isStopped() const noexcept { return stopped.load (std::memory_order_relaxed); }

    std::function<void (const Record&)> consume;
    std::function<void()> catchUpAfterDrop;
    std::array<Cell, (size_t) capacity> cells;
    alignas (64) std::atomic<size_t> enqueuePosition { 0 };
    alignas (64) size_t dequeuePosition = 0;
    std::atomic<bool> dropped { false };
    std::atomic<bool> stopped { false };

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHandOff)
};
} // namespace QEL
