#include "modules/ReverbBuilderThread.h"

#include <algorithm>
#include <new>

#if defined(__linux__)
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tessaro::dsp
{
namespace
{
    // In the module's own static storage, never destroyed: it goes with the module's memory when it unloads.
    alignas (ReverbBuilderThread) unsigned char builderStorage[sizeof (ReverbBuilderThread)];
    std::atomic<ReverbBuilderThread*> madeBuilder { nullptr };

    /** Made right after the builder, so it goes when the module unloads or the process exits before anything the
        engines use that was made later (their tables): the thread ends first. */
    struct ThreadStopper
    {
        ~ThreadStopper() { ReverbBuilderThread::moduleUnloading(); }
    };
} // namespace

ReverbBuilderThread& ReverbBuilderThread::instance()
{
    static ReverbBuilderThread* const builder = []
    {
        auto* made = new (builderStorage) ReverbBuilderThread();
        madeBuilder.store (made);
        return made;
    }();
    static const ThreadStopper stopper;
    return *builder;
}

void ReverbBuilderThread::moduleUnloading()
{
    auto* builder = madeBuilder.load();
    if (builder == nullptr)
        return;

    // The thread ends after the serve in progress; a holder deleted later finds the builder whole and asks nothing
    // of a thread any more.
    std::thread running;
    {
        const std::lock_guard<std::mutex> lock (builder->clientsLock);
        builder->stopping = true;
        running = std::move (builder->thread);
        if (builder->clients.empty())
            std::vector<std::shared_ptr<Client>>().swap (builder->clients);
    }
    builder->wake.post();
    if (running.joinable())
        running.join();
}

void ReverbBuilderThread::add (std::shared_ptr<Client> client)
{
    const std::lock_guard<std::mutex> lock (clientsLock);
    clients.push_back (std::move (client));
    if (! thread.joinable() && ! stopping)
        thread = std::thread ([this] { run(); });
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
    for (const auto& client : clients)
        if (client->wanted.exchange (false, std::memory_order_acq_rel))
            wanted.push_back (client);
    return wanted;
}

void ReverbBuilderThread::run()
{
    lowerPriority();
    nameThread();
    for (;;)
    {
        wake.wait();

        std::vector<std::shared_ptr<Client>> wanted;
        {
            const std::lock_guard<std::mutex> lock (clientsLock);
            if (stopping)
                return;
            wanted = takeWantedClients();
        }

        // A client removed meanwhile stays alive in this list until its serve has ended.
        for (const auto& client : wanted)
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

void ReverbBuilderThread::nameThread() noexcept
{
#if defined(__linux__)
    // What a profiler, a debugger or a test sees in the process's thread list.
    pthread_setname_np (pthread_self(), "ReverbBuilder");
#endif
}
} // namespace tessaro::dsp
