#include "modules/ReverbBuilderThread.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tessaro::dsp
{
ReverbBuilderThread& ReverbBuilderThread::instance()
{
    static ReverbBuilderThread builder;
    return builder;
}

ReverbBuilderThread::ReverbBuilderThread() : thread ([this] { run(); }) {}

ReverbBuilderThread::~ReverbBuilderThread()
{
    stopping.store (true);
    wake.post();
    thread.join();
}

void ReverbBuilderThread::add (std::shared_ptr<Client> client)
{
    const std::lock_guard<std::mutex> lock (clientsLock);
    clients.push_back (std::move (client));
}

void ReverbBuilderThread::remove (const Client& client)
{
    std::shared_ptr<Client> removed;
    {
        const std::lock_guard<std::mutex> lock (clientsLock);
        const auto found = std::find_if (clients.begin(), clients.end(),
                                         [&client] (const auto& entry) { return entry.get() == &client; });
        if (found == clients.end())
            return;
        removed = std::move (*found);
        clients.erase (found);
    }
    // Freed here, outside the lock, unless the thread is serving it: then the thread frees it when done.
}

void ReverbBuilderThread::request (Client& client) noexcept
{
    client.wanted.store (true, std::memory_order_release);
    wake.post();
}

std::vector<std::shared_ptr<ReverbBuilderThread::Client>> ReverbBuilderThread::takeWantedClients()
{
    std::vector<std::shared_ptr<Client>> wanted;
    const std::lock_guard<std::mutex> lock (clientsLock);
    for (const auto& client : clients)
        if (client->wanted.exchange (false, std::memory_order_acq_rel))
            wanted.push_back (client);
    return wanted;
}

void ReverbBuilderThread::run()
{
    lowerPriority();
    for (;;)
    {
        wake.wait();
        if (stopping.load())
            return;

        // A client removed meanwhile stays alive in this list until its serve has ended.
        for (const auto& client : takeWantedClients())
            client->serve();
    }
}
void ReverbBuilderThread::lowerPriority() noexcept
{
#if defined(__linux__)
    // Woken by the audio thread, a thread of the same priority that slept long may take the audio thread's core
    // at once (the scheduler favours sleepers); a lower one waits for the block to end.
    setpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid), builderNiceness);
#endif
}
} // namespace tessaro::dsp
