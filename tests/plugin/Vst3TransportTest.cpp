// What a host's transport does to the plug-in, loaded from its bundle: a pre-roll, a varispeed or positions a sample
// off are playback going on, and a host that re-activates or resets the plug-in before it plays hears a new
// instance's playback. Each render is compared bit for bit with a new instance's render from position 0.
#include "plugin/HostedSettings.h"
#include "plugin/Vst3TestSupport.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <cmath>
#include <cstring>

namespace tessaro::test
{
namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    /** A host's transport: stopped, or playing from a position that moves playRate samples per sample played and
        `slip` more per block. */
    struct Transport : juce::AudioPlayHead
    {
        bool playing = false;
        juce::int64 position = 0;
        double playRate = 1.0;
        int slip = 0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            info.setTimeInSamples (position);
            info.setTimeInSeconds ((double) position / sampleRate);
            info.setBpm (120.0);
            return info;
        }
    };

    /** A hosted instance with its settings and its transport. */
    struct Player
    {
        explicit Player (const std::vector<Setting>& settings, double rate = sampleRate, int block = blockSize)
            : rate (rate), block (block), plugin (Vst3Bundle::create (rate, block))
        {
            plugin->prepareToPlay (rate, block);
            apply (*plugin, settings);
            plugin->setPlayHead (&transport);
        }

        ~Player() { plugin->setPlayHead (nullptr); }

        /** Runs the input through in blocks; a playing transport moves on. */
        juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input)
        {
            juce::AudioBuffer<float> output (2, input.getNumSamples());
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            for (int start = 0; start < input.getNumSamples(); start += block)
            {
                const int n = juce::jmin (block, input.getNumSamples() - start);
                buffer.setSize (2, n, false, false, true);
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, input, ch, start, n);
                plugin->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    output.copyFrom (ch, start, buffer, ch, 0, n);
                if (transport.playing)
                    transport.position += (juce::int64) std::llround (transport.playRate * n) + transport.slip;
            }
            return output;
        }

        juce::AudioBuffer<float> play (const juce::AudioBuffer<float>& input, juce::int64 from = 0)
        {
            transport.playing = true;
            transport.position = from;
            return run (input);
        }

        void idle (double seconds)
        {
            transport.playing = false;
            juce::AudioBuffer<float> quiet (2, (int) (seconds * rate));
            quiet.clear();
            run (quiet);
        }

        double rate;
        int block;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        Transport transport;
    };

    /** What a host does between two renders: re-activates the component alone (the wrapper prepares the plug-in
        again, no reset), or stops and restarts processing (the wrapper resets it). */
    void reactivateOrReset (juce::AudioPluginInstance& plugin, bool viaReset)
    {
        struct ComponentOf : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override
            {
                component = static_cast<Steinberg::Vst::IComponent*> (client.getIComponentPtr());
            }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;
        plugin.getExtensions (visitor);
        auto* component = visitor.component;
        ASSERT_NE (component, nullptr);
        if (! viaReset)
        {
            EXPECT_EQ (component->setActive (false), Steinberg::kResultOk);
            EXPECT_EQ (component->setActive (true), Steinberg::kResultOk);
            return;
        }
        Steinberg::Vst::IAudioProcessor* processor = nullptr;
        ASSERT_EQ (component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, (void**) &processor),
                   Steinberg::kResultOk);
        processor->setProcessing (false);
        processor->setProcessing (true);
        processor->release();
    }

    /** Half a second of silence, then seeded noise for 0.4 s, then 1.2 s for the tails. */
    juce::AudioBuffer<float> silenceThenBurst()
    {
        juce::AudioBuffer<float> input (2, (int) (2.1 * sampleRate));
        input.clear();
        juce::Random random (11);
        for (int i = (int) (0.5 * sampleRate); i < (int) (0.9 * sampleRate); ++i)
            for (int ch = 0; ch < 2; ++ch)
                input.setSample (ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
        return input;
    }

    bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < 2; ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()))
                return false;
        return true;
    }

    struct Chain
    {
        const char* name;
        std::vector<Setting> settings;
    };

    void PrintTo (const Chain& c, std::ostream* os)
    {
        *os << c.name;
    }

    class Vst3Transport : public ::testing::TestWithParam<Chain>
    {
    protected:
        ScopedHome home;
        const juce::AudioBuffer<float> input = silenceThenBurst();

        juce::AudioBuffer<float> fresh()
        {
            Player player (GetParam().settings);
            return player.play (input);
        }
    };

    // Against a new instance that plays the same audio from 0 with a transport moving one block per block: the
    // chain starts once, when playback starts, and runs on from there.
    TEST_P (Vst3Transport, APreRollAVarispeedOrPositionsASampleOffArePlaybackGoingOn)
    {
        const struct
        {
            const char* name;
            juce::int64 from; // a pre-roll starts before the timeline's 0, which the wrapper reads as 0
            double playRate;
            int slip;
        } transports[] = { { "a pre-roll from -0.3 s", -14400, 1.0, 0 },
                           { "playrate 1.5", 0, 1.5, 0 },
                           { "a sample late per block", 0, 1.0, 1 } };
        for (const auto& t : transports)
        {
            Player player (GetParam().settings);
            player.idle (0.2);
            player.transport.playRate = t.playRate;
            player.transport.slip = t.slip;
            const auto played = player.play (input, t.from);

            Player steady (GetParam().settings);
            const auto reference = steady.play (input);
            ASSERT_GT (reference.getMagnitude (0, reference.getNumSamples()), 1.0e-2f);
            EXPECT_TRUE (bitIdentical (played, reference)) << t.name;
        }
    }

    TEST_P (Vst3Transport, PlaybackAfterAReactivationOrAResetIsANewInstances)
    {
        const auto reference = fresh();
        for (const bool viaReset : { false, true })
            for (const double seconds : { 0.5, 1.7 })
            {
                Player player (GetParam().settings);
                player.idle (seconds);
                reactivateOrReset (*player.plugin, viaReset);
                EXPECT_TRUE (bitIdentical (player.play (input), reference))
                    << (viaReset ? "reset" : "re-activated") << " after " << seconds << " s of silence";
            }
    }

    INSTANTIATE_TEST_SUITE_P (Chains, Vst3Transport,
                              ::testing::Values (Chain { "OuterSpaceAndPong",
                                                         { { "paramSpaceReverbType", 4.0f },
                                                           { "paramSpaceReverbAmount", 50.0f },
                                                           { "paramSpaceDelayType", 4.0f },
                                                           { "paramSpaceDelayAmount", 50.0f } } },
                                                 Chain { "DarkRoomTapeAndMultiply",
                                                         { { "paramSpaceReverbType", 2.0f },
                                                           { "paramSpaceDelayType", 2.0f },
                                                           { "paramSpaceDelayAmount", 40.0f },
                                                           { "paramMultiplyAmount", 50.0f } } }),
                              [] (const auto& info) { return std::string (info.param.name); });

    /** An impulse of 1.0 on both sides at `at`, in `length` samples of silence. */
    juce::AudioBuffer<float> impulseAt (int length, int at)
    {
        juce::AudioBuffer<float> input (2, length);
        input.clear();
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, at, 1.0f);
        return input;
    }

    /** The samples of both sides from `from` on. */
    std::vector<float> from (const juce::AudioBuffer<float>& buffer, int from)
    {
        std::vector<float> samples;
        for (int ch = 0; ch < 2; ++ch)
            samples.insert (samples.end(), buffer.getReadPointer (ch, from),
                            buffer.getReadPointer (ch) + buffer.getNumSamples());
        return samples;
    }

    // The Pong echo at 192 kHz, the chain otherwise plain: an impulse that arrives just after the play press, or while
    // the transport stands, echoes left first as with the transport playing throughout. A start changes no routing.
    TEST (Vst3TransportPong, AnImpulseJustAfterThePlayPressOrWhileStoppedEchoesAsWhilePlaying)
    {
        ScopedHome home;
        constexpr double rate = 192000.0;
        constexpr int block = 64;
        const std::vector<Setting> pong { { "paramCompressPower", 0.0f },     { "paramEnhancePower", 0.0f },
                                          { "paramSpaceDelayType", 4.0f },    { "paramSpaceDelaySync", 0.0f },
                                          { "paramSpaceDelayTime", 250.0f },  { "paramSpaceDelayFeedback", 50.0f },
                                          { "paramSpaceDelayAmount", 100.0f } };
        const int still = (int) rate, heard = (int) (0.3 * rate);

        Player playing (pong, rate, block);
        const auto reference = playing.play (impulseAt (still + heard, still));
        const int echo = still + (int) (0.25 * rate);
        ASSERT_GT (reference.getMagnitude (0, echo, heard - (int) (0.25 * rate)), 0.1f) << "the first echo, left";

        for (const int ms : { 0, 1, 3, 7, 12, 21 })
        {
            const int wait = (int) (ms * 0.001 * rate);
            Player pressed (pong, rate, block);
            pressed.idle (1.0);
            const auto afterPress = pressed.play (impulseAt (wait + heard, wait));
            EXPECT_EQ (from (afterPress, wait), from (reference, still)) << ms << " ms after the play press";

            Player stopped (pong, rate, block);
            stopped.idle (1.0);
            const auto whileStopped = stopped.run (impulseAt (wait + heard, wait));
            EXPECT_EQ (from (whileStopped, wait), from (reference, still)) << ms << " ms later, stopped";
        }
    }
} // namespace
} // namespace tessaro::test
