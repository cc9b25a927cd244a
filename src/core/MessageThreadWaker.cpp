#include "core/MessageThreadWaker.h"

#include <algorithm>
#include <new>

namespace QEL
{
namespace
{
    // In the module's own static storage, never destroyed: it goes with the module's memory when it unloads.
    alignas (MessageThreadWaker) unsigned char wakerStorage[sizeof (MessageThreadWaker)];
    std::atomic<MessageThreadWaker*> madeWaker { nullptr };

    /** Made right after the waker, so it goes when the module unloads or the process exits before anything made
        later: the thread ends first. */
    struct ThreadStopper
    {
        ~ThreadStopper() { MessageThreadWaker::moduleUnloading(); }
    };
} // namespace

MessageThreadWaker& MessageThreadWaker::instance()
{
    static MessageThreadWaker* const waker = []
    {
        auto* made = new (wakerStorage) MessageThreadWaker();
        madeWaker.store (made);
        return made;
    }();
    static const ThreadStopper stopper;
    return *waker;
}

void MessageThreadWaker::moduleUnloading()
{
    if (auto* waker = madeWaker.load())
    {
        const juce::ScopedLock sl (waker->lock);
        waker->stopThread();
        waker->deliveryCallPosted.store (false, std::memory_order_release);
        if (waker->clients.empty())
            std::vector<Client*>().swap (waker->clients);
    }
}

bool MessageThreadWaker::isDeliveryCallQueued()
{
    return instance().deliveryCallPosted.load (std::memory_order_acquire);
}

bool MessageThreadWaker::isThreadRunning()
{
    auto& waker = instance();
    const juce::ScopedLock sl (waker.lock);
    return waker.thread.joinable();
}

bool MessageThreadWaker::hasPendingDeliveries()
{
    auto& waker = instance();
    const juce::ScopedLock sl (waker.lock);
    if (waker.deliveryCallPosted.load (std::memory_order_acquire))
        return true;
    return std::any_of (waker.clients.begin(), waker.clients.end(),
                        [] (const Client* c) { return c->deliveryRequested.load (std::memory_order_acquire); });
}

// The thread runs while any client is registered; it starts with the first and is joined with the last.
void MessageThreadWaker::add (Client& client)
{
    const juce::ScopedLock sl (lock);
    clients.push_back (&client);
    if (! thread.joinable())
        thread = std::thread ([this] { sleepUntilWoken(); });
}

void MessageThreadWaker::remove (Client& client)
{
    const juce::ScopedLock sl (lock);
    const auto found = std::find (clients.begin(), clients.end(), &client);
    if (found == clients.end())
        return;
    clients.erase (found);
    if (clients.empty())
    {
        stopThread();
        // A call still queued may never run (the message manager can go before the next client comes); the
        // next client's request then posts a call of its own.
        deliveryCallPosted.store (false, std::memory_order_release);
    }
}

// The thread never takes the lock, so joining it under the lock cannot wait for this thread.
void MessageThreadWaker::stopThread()
{
    if (! thread.joinable())
        return;
    quitting.store (true, std::memory_order_release);
    wake();
    thread.join();
    quitting.store (false, std::memory_order_relaxed);
}

void MessageThreadWaker::sleepUntilWoken()
{
    for (;;)
    {
        semaphore.wait();
        if (quitting.load (std::memory_order_acquire))
            return;
        postDeliveryCall();
    }
}

// One call at a time is queued on the message thread; it clears the flag before it looks at the clients, so a
// request made while it runs queues the next one.
void MessageThreadWaker::postDeliveryCall()
{
    if (deliveryCallPosted.exchange (true, std::memory_order_acq_rel))
        return;
    if (! juce::MessageManager::callAsync ([] { instance().deliverRequested(); }))
        deliveryCallPosted.store (false, std::memory_order_release);
}

// The walk goes over a copy: a delivery may add or remove clients, and one removed before its turn is skipped.
void MessageThreadWaker::deliverRequested()
{
    deliveryCallPosted.store (false, std::memory_order_release);

    const juce::ScopedLock sl (lock);
    const auto registered = clients;
    for (auto* client : registered)
        if (isRegistered (*client) && client->deliveryRequested.exchange (false, std::memory_order_acq_rel))
            client->deliver();
}

bool MessageThreadWaker::isRegistered (const Client& client) const
{
    return std::find (clients.begin(), clients.end(), &client) != clients.end();
}

//==============================================================================
MessageThreadWaker::Client::Client() : waker (instance())
{
    waker.add (*this);
}

MessageThreadWaker::Client::~Client()
{
    stopDeliveries();
}

void MessageThreadWaker::Client::requestDelivery() noexcept
{
    if (! deliveryRequested.exchange (true, std::memory_order_acq_rel))
        waker.wake();
}

void MessageThreadWaker::Client::stopDeliveries()
{
    waker.remove (*this);
}
} // namespace QEL
