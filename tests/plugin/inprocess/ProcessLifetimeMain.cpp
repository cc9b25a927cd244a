// A host in a few lines, for what only a whole process shows (run by ProcessLifetimeTest):
//
//   tessaro_process_lifetime delete-at-exit     an exit handler, registered before the instance was made, deletes it
//                                                after the product's own static objects have gone
//   tessaro_process_lifetime delete-in-static   a static object made before main deletes it, later still
//   tessaro_process_lifetime waker-restart      JUCE is shut down while a delivery is queued, then started again:
//                                                a hand-off made then is still served
//
// It exits with 0 when all went well; a sanitizer build reports any use of freed memory and exits with its code.
#include "Waiting.h"
#include "core/MessageThreadHandOff.h"
#include "core/Params.h"
#include "core/PluginProcessor.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <thread>
#include <utility>

namespace
{
juce::AudioProcessor* lateInstance = nullptr;

void deleteLateInstance()
{
    delete std::exchange (lateInstance, nullptr);
}

/** Made before main, so it goes after every static object the product makes on first use. */
struct DeletesInItsDestructor
{
    ~DeletesInItsDestructor() { deleteLateInstance(); }
} lateOwner;

/** An instance that has run blocks with a reverb chosen while they ran, so the builder thread has served it. */
juce::AudioProcessor* makePlayingInstance()
{
    auto* processor = createPluginFilter();
    processor->setPlayConfigDetails (2, 2, 48000.0, 256);
    processor->prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        processor->processBlock (buffer, midi);
        if (block == 1)
            for (auto* parameter : processor->getParameters())
                if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                    withId != nullptr && withId->paramID == Params::paramSpaceReverbType)
                    withId->setValueNotifyingHost (withId->convertTo0to1 (2.0f));
    }
    return processor;
}

/** Waits for a condition without turning the message loop (the calls queued there must stay queued). */
bool waitWithoutTheLoop (const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (test_support::waitDeadlineMs);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

int wakerRestart()
{
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        QEL::MessageThreadHandOff<int> first { [] (int) {} };
        std::thread ([&first] { first.post (1); }).join();
        if (! waitWithoutTheLoop ([] { return QEL::MessageThreadWaker::isDeliveryCallQueued(); }))
        {
            std::cerr << "the waker posted no call\n";
            return 2;
        }
        // The hand-off goes first, then JUCE with the call still queued.
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    std::atomic<int> delivered { 0 };
    QEL::MessageThreadHandOff<int> second { [&delivered] (int) { ++delivered; } };
    std::thread ([&second] { second.post (1); }).join();
    if (! test_support::waitFor ([&delivered] { return delivered.load() == 1; }))
    {
        std::cerr << "a hand-off made after JUCE started again got no delivery\n";
        return 1;
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp (mode, "waker-restart") == 0)
        return wakerRestart();

    const bool atExit = std::strcmp (mode, "delete-at-exit") == 0;
    if (! atExit && std::strcmp (mode, "delete-in-static") != 0)
    {
        std::cerr << "usage: tessaro_process_lifetime delete-at-exit|delete-in-static|waker-restart\n";
        return 64;
    }

    // Registered before the product makes anything, so it runs after the product's static objects have gone.
    if (atExit)
        std::atexit (deleteLateInstance);

    // A host's message manager lives as long as the host.
    juce::MessageManager::getInstance();
    lateInstance = makePlayingInstance();
    return 0;
}
