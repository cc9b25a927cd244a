#include "core/MessageThreadHandOff.h"

#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/syscall.h>
#include <unistd.h>
#endif

using test_support::waitUntil;

namespace
{
struct Change
{
    int thread;
    int serial;
};

class MessageThreadHandOffTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

/** The calling thread's id in the system's thread list (0 where there is none to read). */
long systemThreadId()
{
#if defined(__linux__)
    return (long) syscall (SYS_gettid);
#else
    return 0;
#endif
}

/** True while the thread of this process with that id sleeps, waiting for a lock for instance; true where the thread
    list cannot be read. */
bool threadSleeps (long id)
{
#if defined(__linux__)
    std::ifstream stat ("/proc/self/task/" + std::to_string (id) + "/stat");
    const std::string text { std::istreambuf_iterator<char> (stat), std::istreambuf_iterator<char>() };
    const auto nameEnd = text.rfind (')');
    return nameEnd != std::string::npos && nameEnd + 2 < text.size() && text[nameEnd + 2] == 'S';
#else
    juce::ignoreUnused (id);
    return true;
#endif
}
} // namespace

// Several threads post at once: nothing arrives before the message loop runs, then everything arrives, each
// thread's records in the order it posted them.
TEST_F (MessageThreadHandOffTest, RecordsFromOtherThreadsArriveOnTheMessageLoopInOrder)
{
    constexpr int threads = 4, perThread = 200;
    std::vector<Change> received;
    QEL::MessageThreadHandOff<Change, 1024> handOff { [&received] (const Change& c) { received.push_back (c); } };

    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back (
            [&handOff, t]
            {
                for (int i = 0; i < perThread; ++i)
                    EXPECT_TRUE (handOff.post ({ t, i }));
            });
    for (auto& poster : posters)
        poster.join();

    EXPECT_TRUE (received.empty()) << "delivered before the message loop ran";
    ASSERT_TRUE (waitUntil ([&] { return received.size() == (size_t) (threads * perThread); }));

    std::vector<int> next (threads, 0);
    for (const auto& c : received)
        EXPECT_EQ (c.serial, next[(size_t) c.thread]++) << "thread " << c.thread;
}

// A full ring drops what does not fit and never blocks; after the drain the owner is told to catch up once,
// and the ring takes records again.
TEST_F (MessageThreadHandOffTest, AFullRingDropsAndAsksTheOwnerToCatchUp)
{
    std::vector<int> received;
    int catchUps = 0;
    QEL::MessageThreadHandOff<int, 8> handOff { [&received] (int v) { received.push_back (v); },
                                                [&catchUps] { ++catchUps; } };

    std::thread (
        [&handOff]
        {
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ (handOff.post (i), i < 8) << i;
        })
        .join();

    ASSERT_TRUE (waitUntil ([&] { return catchUps > 0; }));
    EXPECT_EQ (received, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ (catchUps, 1);

    EXPECT_TRUE (handOff.post (42));
    ASSERT_TRUE (waitUntil ([&] { return received.size() == 9; }));
    EXPECT_EQ (received.back(), 42);
    EXPECT_EQ (catchUps, 1);
}

// Records still queued when the hand-off goes are never delivered.
TEST_F (MessageThreadHandOffTest, RecordsQueuedAtDestructionAreDropped)
{
    int delivered = 0;
    {
        QEL::MessageThreadHandOff<int> handOff { [&delivered] (int) { ++delivered; } };
        std::thread ([&handOff] { handOff.post (1); }).join();
    }
    test_support::deliverPostedCalls();
    EXPECT_EQ (delivered, 0);
}

// Stopped from another thread while the message thread is inside the consumer, the hand-off waits for that call
// to end; records posted before or after are never delivered once stop() has returned.
//
//   message thread:  drain -> consume(1) ..........(released)..> returns -> no consume(2)
//   other thread:                  stop() ----- waits ------------------> returns
TEST_F (MessageThreadHandOffTest, StopWaitsForTheConsumerInProgressAndDeliversNothingAfter)
{
    std::atomic<bool> inside { false }, stopping { false }, stopReturned { false };
    std::atomic<long> stopperId { 0 };
    std::vector<int> received;
    bool stopReturnedWhileInside = false;
    QEL::MessageThreadHandOff<int> handOff {
        [&] (int v)
        {
            received.push_back (v);
            if (v != 1)
                return;
            inside = true;
            while (! stopping)
                std::this_thread::yield();
            // Until a stop() that does not wait has returned, or the stopping
            // thread sleeps in stop(), waiting for this call to end.
            const auto end =
                std::chrono::steady_clock::now() + std::chrono::milliseconds (test_support::waitDeadlineMs);
            while (! stopReturned && ! threadSleeps (stopperId) && std::chrono::steady_clock::now() < end)
                std::this_thread::yield();
            stopReturnedWhileInside = stopReturned;
        }
    };

    std::thread ([&handOff] { handOff.post (1); }).join();
    std::thread stopper (
        [&]
        {
            stopperId = systemThreadId();
            test_support::waitFor ([&] { return inside.load(); });
            handOff.post (2);
            stopping = true;
            handOff.stop();
            stopReturned = true;
        });
    EXPECT_TRUE (waitUntil ([&] { return stopReturned.load(); }, "stop() to return"));
    stopper.join();

    EXPECT_FALSE (stopReturnedWhileInside) << "stop() returned while the consumer ran";
    std::thread ([&handOff] { handOff.post (3); }).join();
    test_support::deliverPostedCalls();
    EXPECT_EQ (received, std::vector<int> { 1 });
}

// A consumer that stops its own hand-off is not waited for, and the drain it runs in hands over nothing more.
TEST_F (MessageThreadHandOffTest, AConsumerThatStopsItsHandOffEndsTheDrain)
{
    std::vector<int> received;
    std::unique_ptr<QEL::MessageThreadHandOff<int>> handOff;
    handOff = std::make_unique<QEL::MessageThreadHandOff<int>> (
        [&] (int v)
        {
            received.push_back (v);
            handOff->stop();
        });

    std::thread (
        [&handOff]
        {
            for (int i = 1; i <= 3; ++i)
                handOff->post (i);
        })
        .join();
    ASSERT_TRUE (waitUntil ([&] { return ! received.empty(); }, "the first record"));
    test_support::deliverPostedCalls();
    EXPECT_EQ (received, std::vector<int> { 1 });
}

// Destroyed on another thread while records keep arriving, as a processor a host deletes off the message thread:
// the message loop goes on delivering the other hand-offs, and nothing reaches the destroyed one.
TEST_F (MessageThreadHandOffTest, DestroyedOnAnotherThreadWhileTheMessageLoopDelivers)
{
    std::atomic<int> deliveredToGone { 0 };
    std::vector<int> receivedByStaying;
    QEL::MessageThreadHandOff<int> staying { [&] (int v) { receivedByStaying.push_back (v); } };

    for (int round = 0; round < 50; ++round)
    {
        auto going = std::make_unique<QEL::MessageThreadHandOff<int>> ([&] (int) { ++deliveredToGone; });
        std::atomic<bool> gone { false };
        std::thread destroyer (
            [&]
            {
                for (int i = 0; i < 20; ++i)
                    going->post (i);
                going.reset();
                gone = true;
            });
        staying.post (round);
        EXPECT_TRUE (waitUntil ([&] { return gone.load(); }, "the other thread to destroy its hand-off"));
        destroyer.join();
        const int deliveredBefore = deliveredToGone.load();
        test_support::deliverPostedCalls();
        EXPECT_EQ (deliveredToGone.load(), deliveredBefore) << "delivered after destruction, round " << round;
    }
    test_support::deliverPostedCalls();
    EXPECT_EQ (receivedByStaying.size(), 50u);
}

// Nothing is asked of the message thread while nothing is posted, and one post asks once.
TEST_F (MessageThreadHandOffTest, AnIdleHandOffAsksTheMessageThreadForNothing)
{
    int delivered = 0;
    QEL::MessageThreadHandOff<int> handOff { [&delivered] (int) { ++delivered; } };
    test_support::deliverPostedCalls();
    EXPECT_FALSE (QEL::MessageThreadWaker::hasPendingDeliveries());

    std::thread ([&handOff] { handOff.post (7); }).join();
    EXPECT_TRUE (QEL::MessageThreadWaker::hasPendingDeliveries());
    ASSERT_TRUE (waitUntil ([&] { return delivered == 1; }, "the record"));
    EXPECT_FALSE (QEL::MessageThreadWaker::hasPendingDeliveries());
}
