#pragma once

#include "core/WakeSemaphore.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaro::dsp
{
/** The one background thread of the process that builds reverb engines and frees the retired ones, for every
    reverb holder. It sleeps until a holder asks for it; an idle process wakes it never.

    A holder registers a client, which the thread keeps alive while it serves it, so a holder that goes away
    never waits for a build in progress: the client finishes it, sees it abandoned and frees what it made. The
    thread starts on first use and is joined when the module unloads. */
class ReverbBuilderThread
{
public:
    /** The work of one holder, done on the builder thread when asked. */
    class Client
    {
    public:
        virtual ~Client() = default;
        /** Builds and frees what the holder needs now (builder thread). */
        virtual void serve() = 0;

    private:
        friend class ReverbBuilderThread;
        std::atomic<bool> wanted { false };
    };

    /** The process's builder thread, started on first use. */
    static ReverbBuilderThread& instance();

    /** Serves the client from now on (not the audio thread). */
    void add (std::shared_ptr<Client> client);
    /** Stops serving the client; never waits for a serve in progress, which keeps the client alive until it ends
        (not the audio thread). */
    void remove (const Client& client);
    /** Asks for the client to be served soon. Any thread, the audio thread included: one flag and one semaphore
        post, no lock, no allocation. */
    void request (Client& client) noexcept;

    /** Stops and joins the thread after the serve in progress. */
    ~ReverbBuilderThread();

private:
    ReverbBuilderThread();
    void run();
    static void lowerPriority() noexcept;

    /** The builder's niceness where threads have one: below the audio thread's, above idle work. */
    static constexpr int builderNiceness = 10;
    std::vector<std::shared_ptr<Client>> takeWantedClients();

    QEL::WakeSemaphore wake;
    std::atomic<bool> stopping { false };
    std::mutex clientsLock;
    std::vector<std::shared_ptr<Client>> clients;
    std::thread thread;
};
} // namespace tessaro::dsp
