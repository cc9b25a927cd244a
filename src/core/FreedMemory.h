#pragma once

#include <juce_events/juce_events.h>

namespace QEL
{
/** Gives the system back the memory the process has freed but its C library still keeps: pictures
    the editor let go, or a reverb engine no longer heard, are otherwise still counted against the host
    long after they are gone. */
struct FreedMemory
{
    /** Returns the whole free pages of the C library's heaps to the system where the library keeps
        them (glibc); elsewhere does nothing. Any thread but the audio thread: it takes the heap's locks. */
    static void giveBack();

    /** Gives the freed memory back once, a moment after it is asked to: after a window has closed,
        when the host has torn down everything around it. Owned by something that outlives the
        window (the processor); destroyed first, it gives nothing back. */
    class Soon : private juce::Timer
    {
    public:
        /** Stops a give-back still waiting. */
        ~Soon() override { stopTimer(); }
        /** Gives the freed memory back in `delayMs` (again from now when already waiting). */
        void ask (int delayMs = 1000) { startTimer (delayMs); }

    private:
        void timerCallback() override
        {
            stopTimer();
            giveBack();
        }
    };
};
} // namespace QEL
