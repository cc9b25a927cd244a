#pragma once

#include <juce_events/juce_events.h>

namespace QEL
{
/** The message thread's id, recorded when the owner is built there: asking whether a call runs on the message
    thread then costs one comparison and takes no lock. (JUCE 7's MessageManager::existsAndIsCurrentThread locks
    a mutex, which a parameter listener called on the audio thread must not.) */
class MessageThreadIdentity
{
public:
    /** Records the calling thread, which is the message thread. */
    MessageThreadIdentity() noexcept
    {
        jassert (juce::MessageManager::getInstanceWithoutCreating() == nullptr ||
                 juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread());
    }

    /** True on the recorded thread; any thread may ask. */
    bool isCurrentThread() const noexcept { return juce::Thread::getCurrentThreadId() == messageThread; }

private:
    const juce::Thread::ThreadID messageThread = juce::Thread::getCurrentThreadId();
};
} // namespace QEL
