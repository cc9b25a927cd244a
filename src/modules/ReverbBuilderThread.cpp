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

    /** Made when the module loads, so it goes after everything made later when the module unloads. */
    struct BuilderUnloadGuard
    {
        ~BuilderUnloadGuard() { ReverbBuilderThread::moduleUnloading(); }
    } builderUnloadGuard;
} // namespace

ReverbBuilderThread& ReverbBuilderThread::instance()
{
    static ReverbBuilderThread* const builder = []
    {
        auto* made = new (builderStorage) ReverbBuilderThread();
        madeBuilder.store (made);
        return made;
    }();
    return *builder;
}

void ReverbBuilderThread::moduleUnloading()
{
    auto* builder = madeBuilder.load();
    if (builder == nullptr)
        return;

    std::thread ended;
    {
        const std::lock_guard<std::mutex> lock (builder->clientsLock);
        if (! builder->clients.empty())
            return;
        std::vector<std::shared_ptr<Client>>().swap (builder->clients);
        ended = std::move (builder->thread);
        builder->threadEnded = false;
    }
    if (ended.joinable())
    {
        builder->wake.post(); // a thread still serving the last client finds none when it is done
        ended.join();
    }
}

void ReverbBuilderThread::add (std::shared_ptr<Client> client)
{
    const std::lock_guard<std::mutex> lock (clientsLock);
    clients.push_back (std::move (client));
    startThreadIfNeeded();
}

// A thread that has not ended yet serves the new client too; one that has ended is joined (it is returning) and
// replaced.
void ReverbBuilderThread::startThreadIfNeeded()
{
    if (thread.joinable() && ! threadEnded)
        return;
    if (thread.joinable())
        thread.join();
    threadEnded = false;
    thread = std::thread ([this, generation = ++threadGeneration] { run (generation); });
}

void ReverbBuilderThread::remove (const Client& client)
{
    std::shared_ptr<Client> removed;
    std::thread idle;
    {
        const std::lock_guard<std::mutex> lock (clientsLock);
        const auto found = std::find_if (clients.begin(), clients.end(),
                                         [&client] (const auto& entry) { return entry.get() == &client; });
        if (found == clients.end())
            return;
        removed = std::move (*found);
        clients.erase (found);

        if (clients.empty())
        {
            // The thread ends once it finds no client. An idle one is joined here; one serving a client ends when
            // that serve is done, which nobody waits for.
            wake.post();
            if (! serving && thread.joinable())
            {
                idle = std::move (thread);
                ++threadGeneration;
            }
        }
    }
    if (idle.joinable())
        idle.join();
    // Freed here, outside the lock, unless the thread is serving it: then the thread frees it when done.
}

void ReverbBuilderThread::request (Client& client) noexcept
{
    client.wanted.store (true, std::memory_order_release);
    wake.post();
}

bool ReverbBuilderThread::isRunning() const
{
    const std::lock_guard<std::mutex> lock (clientsLock);
    return thread.joinable() && ! threadEnded;
}

std::vector<std::shared_ptr<ReverbBuilderThread::Client>> ReverbBuilderThread::takeWantedClients()
{
    std::vector<std::shared_ptr<Client>> wanted;
    for (const auto& client : clients)
        if (client->wanted.exchange (false, std::memory_order_acq_rel))
            wanted.push_back (client);
    return wanted;
}

void ReverbBuilderThread::run (unsigned generation)
{
    lowerPriority();
    nameThread();
    for (;;)
    {
        wake.wait();

        std::vector<std::shared_ptr<Client>> wanted;
        {
            const std::lock_guard<std::mutex> lock (clientsLock);
            if (generation != threadGeneration)
            {
                wake.post(); // let go by remove(): what woke it may be meant for the next thread
                return;
            }
            if (clients.empty())
            {
                threadEnded = true;
                return;
            }
            wanted = takeWantedClients();
            serving = ! wanted.empty();
        }

        // A client removed meanwhile stays alive in this list until its serve has ended.
        for (const auto& client : wanted)
            client->serve();
        wanted.clear();

        const std::lock_guard<std::mutex> lock (clientsLock);
        serving = false;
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
