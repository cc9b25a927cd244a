#pragma once

#include "core/MessageThreadWaker.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace test_support
{
/** How long a test waits at most for what another thread or the message loop does: long enough for a machine
    loaded many times over, as nothing passes by waiting it out. */
constexpr int waitDeadlineMs = 60000;

/** Waits until `condition` holds: on the message thread it turns the message loop in between, elsewhere it lets
    other threads run. True once it holds, false when `deadlineMs` passed first. */
inline bool waitFor (const std::function<bool()>& condition, int deadlineMs = waitDeadlineMs)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    const bool onMessageThread = messageManager != nullptr && messageManager->isThisTheMessageThread();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (deadlineMs);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        if (onMessageThread)
            messageManager->runDispatchLoopUntil (1);
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** Runs the message loop until everything posted to it so far has run: the calls and async updates posted
    before, what hand-offs were woken for, and what those post in turn (until the loop comes round three times
    with nothing asked for). Message thread; false when the deadline passed first. The hand-offs are this
    process's own: a loaded bundle has its own, so tests of a bundle wait for what they show instead. */
inline bool postedCallsDelivered (int deadlineMs = waitDeadlineMs)
{
    int quietTurns = 0;
    auto turnDone = std::make_shared<std::atomic<bool>> (true);

    return waitFor (
        [&]
        {
            if (! turnDone->load())
                return false;
            quietTurns = QEL::MessageThreadWaker::hasPendingDeliveries() ? 0 : quietTurns + 1;
            if (quietTurns > 2)
                return true;
            turnDone->store (false);
            juce::MessageManager::callAsync ([turnDone] { turnDone->store (true); });
            return false;
        },
        deadlineMs);
}
} // namespace test_support
