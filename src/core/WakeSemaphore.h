#pragma once

#if defined(__APPLE__)
    #include <dispatch/dispatch.h>
#else
    #include <cerrno>
    #include <ctime>
    #include <semaphore.h>
#endif

namespace QEL
{
/** A counting semaphore whose `post` the audio thread may call: one system call at most, no lock, no
    allocation, no wait. A sleeping thread blocks in `wait` and costs nothing until something is posted.

    Unlike juce::WaitableEvent (a mutex and a condition variable), posting never takes a lock that the
    waiting side can hold. */
class WakeSemaphore
{
public:
    WakeSemaphore() noexcept
    {
#if defined(__APPLE__)
        semaphore = dispatch_semaphore_create (0);
#else
        sem_init (&semaphore, 0, 0);
#endif
    }

    ~WakeSemaphore()
    {
#if defined(__APPLE__)
        dispatch_release (semaphore);
#else
        sem_destroy (&semaphore);
#endif
    }

    WakeSemaphore (const WakeSemaphore&) = delete;
    WakeSemaphore& operator= (const WakeSemaphore&) = delete;

    /** Wakes one waiter (or the next one to wait). Safe on the audio thread. */
    void post() noexcept
    {
#if defined(__APPLE__)
        dispatch_semaphore_signal (semaphore);
#else
        sem_post (&semaphore);
#endif
    }

    /** Sleeps until a post arrives, then takes it. */
    void wait() noexcept
    {
#if defined(__APPLE__)
        dispatch_semaphore_wait (semaphore, DISPATCH_TIME_FOREVER);
#else
        while (sem_wait (&semaphore) != 0 && errno == EINTR) {}
#endif
    }

    /** Takes a post if one is waiting; never sleeps. */
    bool tryWait() noexcept
    {
#if defined(__APPLE__)
        return dispatch_semaphore_wait (semaphore, DISPATCH_TIME_NOW) == 0;
#else
        return sem_trywait (&semaphore) == 0;
#endif
    }

    /** Sleeps until a post arrives or `milliseconds` pass; true when a post was taken. */
    bool waitFor (int milliseconds) noexcept
    {
#if defined(__APPLE__)
        return dispatch_semaphore_wait (semaphore, dispatch_time (DISPATCH_TIME_NOW, (int64_t) milliseconds * 1000000))
               == 0;
#else
        timespec deadline {};
        clock_gettime (CLOCK_REALTIME, &deadline);
        const long long nanoseconds = deadline.tv_nsec + (long long) (milliseconds % 1000) * 1000000;
        deadline.tv_sec += milliseconds / 1000 + (time_t) (nanoseconds / 1000000000);
        deadline.tv_nsec = (long) (nanoseconds % 1000000000);
        for (;;)
        {
            if (sem_timedwait (&semaphore, &deadline) == 0)
                return true;
            if (errno != EINTR)
                return false;
        }
#endif
    }

private:
#if defined(__APPLE__)
    dispatch_semaphore_t semaphore;
#else
    sem_t semaphore;
#endif
};
} // namespace QEL
