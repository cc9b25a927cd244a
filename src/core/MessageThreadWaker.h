#pragma once

#include "core/WakeSemaphore.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>
#include <vector>

namespace QEL
{
/** Wakes the message thread for work that other threads leave behind, the audio thread included.

    A client asks for a delivery with one atomic exchange and, when none was asked for yet, one semaphore post:
    no lock, no allocation, no message. A thread of the process sleeps in that semaphore; woken, it posts one
    call to the message thread (JUCE's posts lock and allocate, which is fine there), and the message thread runs
    deliver() of every client that asked. While nothing is asked for, nothing runs: no timer, no tick.

    The thread lives while any client does: the first starts it and the last joins it. Clients register and
    leave under one lock that is also held around the deliveries, so a client that leaves from another thread
    waits for a delivery in progress. The waker itself is never destroyed, so a client that leaves at any time,
    even from a host's exit handlers after the module's own static objects have gone, finds it whole. */
class MessageThreadWaker
{
public:
    /** Something that other threads hand work to and that the message thread delivers. */
    class Client
    {
    public:
        /** Registers with the process's waker; the message thread, or any but the audio thread. */
        Client();
        /** Leaves the waker (see stopDeliveries). */
        virtual ~Client();

        /** Any thread, the audio thread included: deliver() runs on the message thread soon after. Never
            locks, allocates or waits. */
        void requestDelivery() noexcept;

        /** Any thread but the audio thread: waits for a delivery of this client already running (unless called
            from within it), and none starts after it returns. A derived class calls it first in its destructor. */
        void stopDeliveries();

    protected:
        /** Takes what other threads left; the message thread. */
        virtual void deliver() = 0;

    private:
        friend class MessageThreadWaker;

        MessageThreadWaker& waker;
        std::atomic<bool> deliveryRequested { false };

        JUCE_DECLARE_NON_COPYABLE (Client)
    };

    /** Message thread: true while a delivery that some client asked for has not run yet. Tests wait for this. */
    static bool hasPendingDeliveries();
    /** True while a call to the message thread is queued and has not started: the waker's thread has acted on a
        request. Tests wait for this. */
    static bool isDeliveryCallQueued();
    /** True while the waker's thread runs (while any client is registered). */
    static bool isThreadRunning();

    /** The module unloads or the process exits: the thread ends (later requests are not delivered) and, with no
        client left, the waker's memory is given back; a client that leaves later finds the waker whole. */
    static void moduleUnloading();

private:
    MessageThreadWaker() = default;
    ~MessageThreadWaker() = delete;
    static MessageThreadWaker& instance();

    void add (Client& client);
    void remove (Client& client);
    void wake() noexcept { semaphore.post(); }
    void sleepUntilWoken();
    void postDeliveryCall();
    void deliverRequested();
    bool isRegistered (const Client& client) const;
    void stopThread();

    juce::CriticalSection lock; // guards clients and is held around deliveries
    std::vector<Client*> clients;
    WakeSemaphore semaphore;
    std::atomic<bool> quitting { false };
    std::atomic<bool> deliveryCallPosted { false };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadWaker)
};
} // namespace QEL
