// The plug-in beside a host's threads, as Ardour uses it: instances process on graph threads of their own, in blocks
// whose size changes from one to the next, while the host's thread builds new instances (each loads the factory
// preset), restores projects into them and into playing ones, saves them all and deletes them again, and the plug-in's
// timers run on the VST3 wrapper's own message thread. Nothing may be shared between these threads without
// synchronisation: in the ThreadSanitizer build (build-tsan) this test reports any such access, in the
// AddressSanitizer build any use of freed memory.
#include "plugin/HostedSettings.h"
#include "plugin/Vst3TestSupport.h"

#include "Waiting.h"

#include <atomic>
#include <cmath>
#include <iterator>
#include <thread>

namespace tessaro::test
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int maxBlockSize = 1024;
    constexpr int blockSizes[] = { 512, 64, 1024, 1, 333, 128, 1000, 7, 256 };

    std::vector<float> valuesOf (juce::AudioPluginInstance& instance)
    {
        std::vector<float> values;
        for (auto* p : instance.getParameters())
            values.push_back (p->getValue());
        return values;
    }

    juce::MemoryBlock saveOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return state;
    }

    void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
    {
        instance.setStateInformation (state.getData(), (int) state.getSize());
    }

    /** An instance, prepared at the largest block size, that processes a tone on a thread of its own until it is
        destroyed; each block has the next size of blockSizes. */
    class PlayingInstance
    {
    public:
        explicit PlayingInstance (size_t firstSize) : next (firstSize)
        {
            if (plugin != nullptr)
            {
                plugin->prepareToPlay (sampleRate, maxBlockSize);
                thread = std::thread ([this] { play(); });
            }
        }

        ~PlayingInstance()
        {
            playing.store (false);
            if (thread.joinable())
                thread.join();
        }

        bool loaded() const { return plugin != nullptr; }
        juce::AudioPluginInstance& instance() { return *plugin; }
        long blocks() const { return blocksDone.load(); }
        bool outputStayedFinite() const { return ! nonFinite.load(); }

    private:
        void play()
        {
            juce::AudioBuffer<float> buffer (2, maxBlockSize);
            juce::MidiBuffer midi;
            double phase = 0.0;
            while (playing.load())
            {
                const int n = blockSizes[next++ % std::size (blockSizes)];
                buffer.setSize (2, n, false, false, true);
                for (int i = 0; i < n; ++i)
                {
                    const auto x = (float) (0.25 * std::sin (phase));
                    phase += juce::MathConstants<double>::twoPi * 220.0 / sampleRate;
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, -x);
                }
                plugin->processBlock (buffer, midi);
                if (! Audio::allFinite (buffer))
                    nonFinite.store (true);
                blocksDone.fetch_add (1);
            }
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin = Vst3Bundle::create (sampleRate, maxBlockSize);
        size_t next;
        std::atomic<bool> playing { true };
        std::atomic<long> blocksDone { 0 };
        std::atomic<bool> nonFinite { false };
        std::thread thread;
    };
} // namespace

TEST (Vst3HostThreads, InstancesPlayOnTheirOwnThreadsWhileTheHostBuildsRestoresSavesAndDeletesOthers)
{
    constexpr int numPlaying = 4, rounds = 6, addedPerRound = 4, blocksPerRound = 24;

    ScopedHome home;
    ASSERT_TRUE (home.presetRoot().createDirectory());
    ASSERT_TRUE (juce::File (TESSARO_RESOURCES_DIR "/presets").copyDirectoryTo (home.presetRoot()));

    // The project's instance: the factory start state with Mix 30 %, a Dark Room and the echo on.
    auto project = Vst3Bundle::create (sampleRate, maxBlockSize);
    ASSERT_NE (project, nullptr);
    apply (*project, { { "paramMix", 30.0f },
                       { "paramSpaceReverbType", 2.0f },
                       { "paramSpaceReverbAmount", 40.0f },
                       { "paramSpaceDelayAmount", 25.0f } });
    const auto projectState = saveOf (*project);
    const auto projectComponent = HostedState::componentOf (projectState);
    const auto projectValues = valuesOf (*project);
    project.reset();

    std::vector<std::unique_ptr<PlayingInstance>> playing;
    for (size_t i = 0; i < (size_t) numPlaying; ++i)
    {
        playing.push_back (std::make_unique<PlayingInstance> (i * 2));
        ASSERT_TRUE (playing.back()->loaded());
    }

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        // Tracks added and removed again: built (each starts from the factory preset), restored, prepared, saved,
        // deleted.
        {
            std::vector<std::unique_ptr<juce::AudioPluginInstance>> added;
            for (int i = 0; i < addedPerRound; ++i)
            {
                added.push_back (Vst3Bundle::create (sampleRate, maxBlockSize));
                ASSERT_NE (added.back(), nullptr);
            }
            for (auto& instance : added)
            {
                restore (*instance, projectState);
                instance->prepareToPlay (sampleRate, maxBlockSize);
                EXPECT_EQ (valuesOf (*instance), projectValues);
                EXPECT_EQ (HostedState::componentOf (*instance), projectComponent);
            }
        }

        // The project saved while it plays; one playing instance restored and then moved by the host.
        for (auto& p : playing)
        {
            const auto blob = StateBlob::parse (HostedState::componentOf (p->instance()));
            EXPECT_TRUE (blob.hasMagic);
            const auto xml = blob.xml();
            ASSERT_NE (xml, nullptr);
            EXPECT_EQ (xml->getTagName(), "orvane_tessaro");
        }
        auto& target = playing[(size_t) round % playing.size()]->instance();
        restore (target, projectState);
        EXPECT_EQ (valuesOf (target), projectValues);
        apply (target, { { "paramMix", 20.0f + (float) round } });

        // Every instance plays on for a while; the plug-in's timers and the host's message loop run meanwhile.
        std::vector<long> reached;
        for (auto& p : playing)
            reached.push_back (p->blocks() + blocksPerRound);
        ASSERT_TRUE (test_support::waitFor (
            [&]
            {
                for (size_t i = 0; i < playing.size(); ++i)
                    if (playing[i]->blocks() < reached[i])
                        return false;
                return true;
            }));
    }

    for (auto& p : playing)
        EXPECT_TRUE (p->outputStayedFinite());
}
} // namespace tessaro::test
