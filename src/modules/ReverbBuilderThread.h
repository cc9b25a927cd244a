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
    never waits for a build in progress: the client finishes it, sees it abandoned and frees what it made.

    The thread starts with the first client and ends when the module unloads or the process exits (after the serve
    in progress). The builder itself is never destroyed, so a holder deleted at any time, even by a host's exit
    handlers after the module's own static objects have gone, finds it whole. */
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

    /** The process's builder, made on first use and never destroyed. */
    static ReverbBuilderThread& instance();

    /** Serves the client from now on, starting the thread if none runs yet (not the audio thread). */
    void add (std::shared_ptr<Client> client);
    /** Stops serving the client; never waits for a serve in progress, which keeps the client alive until it ends
        (not the audio thread). */
    void remove (const Client& client);
    /** Asks for the client to be served soon. Any thread, the audio thread included: one flag and one semaphore
        post, no lock, no allocation. */
    void request (Client& client) noexcept;

    /** The module unloads or the process exits: the thread ends after the serve in progress and is joined; with no
        client left the builder's memory is given back too. Later requests are not served. */
    static void moduleUnloading();

private:
    ReverbBuilderThread() = default;
    ~ReverbBuilderThread() = delete;

    void run();
    static void lowerPriority() noexcept;
    static void nameThread() noexcept;

    /** The builder's niceness where threads have one: below the audio thread's, above idle work. */
    static constexpr int builderNiceness = 10;
    /** Takes the clients that asked to be served (caller holds clientsLock). */
    std::vector<std::shared_ptr<Client>> takeWantedClients();

    QEL::WakeSemaphore wake;
    std::mutex clientsLock;
    std::vector<std::shared_ptr<Client>> clients;
    std::thread thread;
    /** Set (under clientsLock) when the module unloads: the thread ends. */
    bool stopping = false;
};
} // namespace tessaro::dsp
