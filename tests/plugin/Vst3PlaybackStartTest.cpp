// Playback that starts a still chain, as a host meets it once: a new instance with the largest stores, a stopped
// pre-roll of silence, then play. The chain starts again in the start's block (and ahead of it, while stopped); no
// block after the first may be the first to touch memory (a page the system has to fault in on the audio thread).
#include "plugin/HostedSettings.h"
#include "plugin/ReverbBuilderWatch.h"
#include "plugin/Vst3TestSupport.h"

#include "core/HostTransport.h"

#include <sys/resource.h>

#include <cmath>

namespace tessaro::test
{
namespace
{
    /** Minor page faults the calling thread has taken so far. */
    long threadMinorFaults()
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    }

    /** The kernel moves pages between memory nodes, taking hinting faults on any thread that touches them. */
    bool numaBalancing()
    {
        const auto setting = juce::File ("/proc/sys/kernel/numa_balancing").loadFileAsString().trim();
        return setting.isNotEmpty() && setting != "0";
    }

    struct StartCase
    {
        double rate;
        int blockSize;
        float multiply;
    };
} // namespace

TEST (Vst3PlaybackStart, TheStartAndTheBlocksAfterItTakeNoPageFaults)
{
#if ! JUCE_LINUX
    GTEST_SKIP() << "counts the thread's page faults with RUSAGE_THREAD";
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime faults in its shadow memory on the audio thread";
#endif
    if (numaBalancing())
        GTEST_SKIP() << "the kernel's NUMA balancing unmaps pages now and then, and their next touch counts as a fault";
    for (const auto& c : { StartCase { 48000.0, 2048, 0.0f }, StartCase { 48000.0, 2048, 50.0f },
                           StartCase { 44100.0, 64, 0.0f }, StartCase { 192000.0, 512, 50.0f } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, blocks of " + juce::String (c.blockSize) + ", Multiply " +
                      juce::String (c.multiply));
        ScopedHome home;
        auto plugin = Vst3Bundle::create (c.rate, c.blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (c.rate, c.blockSize);
        apply (*plugin, { { "paramSpaceReverbType", 4.0f },
                          { "paramSpaceReverbAmount", 50.0f },
                          { "paramSpaceDelayType", 4.0f },
                          { "paramSpaceDelayAmount", 50.0f },
                          { "paramMultiplyAmount", c.multiply } });
        render_test::HostTransport transport;
        plugin->setPlayHead (&transport);

        juce::AudioBuffer<float> block (2, c.blockSize);
        juce::MidiBuffer midi;
        const auto run = [&]
        {
            block.clear();
            const long before = threadMinorFaults();
            plugin->processBlock (block, midi);
            return threadMinorFaults() - before;
        };

        // The stopped pre-roll: the reverb engine is built meanwhile, taken over and warmed up. The first block
        // meets the instance's scratch memory first.
        const int preRollBlocks = (int) std::ceil (0.7 * c.rate / c.blockSize);
        run();
        ASSERT_TRUE (waitForReverbBuilder());
        long stoppedFaults = 0;
        for (int i = 0; i < preRollBlocks; ++i)
            stoppedFaults += run();
        EXPECT_EQ (stoppedFaults, 0) << "in the stopped pre-roll";

        transport.playing = true;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (run(), 0) << "playing block " << i;
            transport.moveOn (c.blockSize);
        }
        plugin->setPlayHead (nullptr);
        plugin->releaseResources();
    }
}
} // namespace tessaro::test
