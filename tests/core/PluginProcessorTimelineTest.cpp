// What a host plays from a point of its timeline comes out the same however long, and with what, the plug-in ran
// before: playback that starts or jumps while the chain is still restarts every modulator and random sequence.
//
// Fixture: one instance renders a noise burst from position 0 straight after it is set up; another first runs
// a history with the transport stopped (silence only, or a burst of its own and then silence), then renders the
// same burst from position 0. Their outputs are compared bit for bit.
#include "core/PluginProcessor.h"

#include "BitIdentical.h"
#include "HostTransport.h"
#include "RenderFixture.h"
#include "TestSandbox.h"
#include "plugin/HeaviestSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using render_test::Settings;

constexpr double rate = 48000.0;
constexpr int maxBlock = 512;

using Transport = render_test::HostTransport;

/** Seeded white noise at -6 dBFS for `seconds`, with 5 ms edges, then `tail` seconds of silence. */
juce::AudioBuffer<float> burst (int seed, double seconds, double tail)
{
    const int length = (int) (seconds * rate);
    return render_test::noiseBurst (seed, 0, length, (int) (0.005 * rate), length + (int) (tail * rate));
}

/** Where a source sits: both channels, or one of them alone (a mono source panned hard there, the other at +0). */
enum class Side
{
    both,
    left,
    right
};

const char* nameOf (Side side)
{
    return side == Side::both ? "both channels" : side == Side::left ? "left only" : "right only";
}

/** The buffer with the channel a source of the side leaves out set to +0. */
juce::AudioBuffer<float> placed (juce::AudioBuffer<float> buffer, Side side)
{
    if (side != Side::both)
        buffer.clear (side == Side::left ? 1 : 0, 0, buffer.getNumSamples());
    return buffer;
}

juce::AudioBuffer<float> silence (double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
    buffer.clear();
    return buffer;
}

/** An instance set up as a host leaves it: its settings applied (a restored project), then prepared. */
struct Instance
{
    explicit Instance (bool factoryBank, const Settings& settings, double sampleRate = rate)
    {
        if (factoryBank)
            render_test::installFactoryBank();
        processor = std::make_unique<OrvaneTessaroAudioProcessor>();
        render_test::applySettings (*processor, settings);
        processor->prepareToPlay (sampleRate, maxBlock);
        processor->setPlayHead (&transport);
    }

    ~Instance() { processor->setPlayHead (nullptr); }

    /** Runs the buffer through in place, in blocks whose sizes cycle through `sizes`; a playing transport moves on. */
    void run (juce::AudioBuffer<float>& buffer, const std::vector<int>& sizes = { maxBlock })
    {
        juce::MidiBuffer midi;
        size_t next = 0;
        for (int start = 0; start < buffer.getNumSamples();)
        {
            const int count = std::min (sizes[next++ % sizes.size()], buffer.getNumSamples() - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, count);
            processor->processBlock (block, midi);
            if (transport.playing)
                transport.moveOn (count);
            start += count;
        }
    }

    /** Plays the input from `position`, returning what came out. */
    juce::AudioBuffer<float> play (const juce::AudioBuffer<float>& input, juce::int64 position = 0,
                                   const std::vector<int>& sizes = { maxBlock })
    {
        transport.playing = true;
        transport.position = position;
        juce::AudioBuffer<float> output (input);
        run (output, sizes);
        return output;
    }

    /** Runs the buffer with the transport stopped. */
    void idle (juce::AudioBuffer<float> buffer)
    {
        transport.playing = false;
        run (buffer);
    }

    /** Runs the input through with the transport stopped, returning what came out. */
    juce::AudioBuffer<float> stopped (const juce::AudioBuffer<float>& input)
    {
        transport.playing = false;
        juce::AudioBuffer<float> output (input);
        run (output);
        return output;
    }

    test_support::Sandbox sandbox;
    Transport transport;
    std::unique_ptr<OrvaneTessaroAudioProcessor> processor;
};

using test_support::bitIdentical;
using test_support::firstDifference;

struct Setup
{
    const char* name;
    bool factoryBank;
    Settings settings;
    double tailSeconds = 30.0; // the tail of a burst falls below -120 dBFS within it
};

void PrintTo (const Setup& setup, std::ostream* os)
{
    *os << setup.name;
}

const std::vector<Setup>& setups()
{
    static const std::vector<Setup> all {
        { "Defaults", false, {} },
        { "FactoryStart", true, {} },
        { "Heaviest", false, tessaro::test::heaviestSettings(), 120.0 },
        { "DarkRoomAndTape",
          true,
          { { "paramSpaceReverbType", 2.0f }, { "paramSpaceDelayType", 2.0f }, { "paramSpaceDelayAmount", 40.0f } } },
        { "OuterSpace", false, { { "paramSpaceReverbType", 4.0f }, { "paramSpaceReverbAmount", 50.0f } }, 120.0 },
        { "BrightRoomAndLofi",
          false,
          { { "paramSpaceReverbType", 1.0f }, { "paramSpaceDelayType", 1.0f }, { "paramSpaceDelayAmount", 50.0f } } },
        { "ModernDelay", false, { { "paramSpaceDelayType", 3.0f }, { "paramSpaceDelayAmount", 50.0f } } },
        { "PongDelay", false, { { "paramSpaceDelayType", 4.0f }, { "paramSpaceDelayAmount", 50.0f } } },
        { "EqAdLibAndRingingBands",
          false,
          { { "paramEQAdLib", 1.0f },
            { "paramEQLowFreq", 40.0f },
            { "paramEQLowQ", 4.0f },
            { "paramEQLowGain", 9.0f },
            { "paramEQMidFreq", 2500.0f },
            { "paramEQMidQ", 5.0f },
            { "paramEQMidGain", 9.0f },
            { "paramEQHighGain", -15.0f } } },
        { "WideMultiply",
          false,
          { { "paramMultiplyAmount", 50.0f },
            { "paramMultiplySpread", 160.0f },
            { "paramMultiplyOffset", 40.0f },
            { "paramMultiplyLow", 30.0f } } },
        { "Cathedral",
          false,
          { { "paramSpaceReverbType", 3.0f },
            { "paramSpaceReverbAmount", 50.0f },
            { "paramSpaceReverbTime", 30.0f } } },
        { "BrokenTubeAndSlowManualCompress",
          false,
          { { "paramGainType", 4.0f },
            { "paramGainDrive", 60.0f },
            { "paramGainMix", 70.0f },
            { "paramGainGain", -2.0f },
            { "paramCompressCompression", 50.0f },
            { "paramCompressSlow", 1.0f },
            { "paramCompressAuto", 0.0f },
            { "paramCompressOutput", 3.0f } } },
        { "CleanTubeAndDeNoise",
          false,
          { { "paramGainType", 2.0f },
            { "paramGainDrive", 50.0f },
            { "paramGainLimit", 1.0f },
            { "paramEnhanceDeNoise", 40.0f },
            { "paramEnhanceDeEss", 60.0f } } },
    };
    return all;
}

class PluginProcessorTimeline : public ::testing::TestWithParam<Setup>
{
protected:
    juce::AudioBuffer<float> fresh()
    {
        Instance instance (GetParam().factoryBank, GetParam().settings);
        return instance.play (input);
    }

    double stillAfter() const { return GetParam().tailSeconds + tessaro::dsp::TimelineRestart::settleSeconds; }

    const juce::AudioBuffer<float> input = burst (7, 0.4, 1.6);
};

// A host that runs the plug-in for a while, transport stopped, before it plays or exports, and then cuts the
// timeline into blocks of other sizes.
TEST_P (PluginProcessorTimeline, PlaybackAfterSilenceSoundsAsFromANewInstance)
{
    const auto reference = fresh();
    for (const double seconds : { 0.77, 3.0 })
    {
        Instance instance (GetParam().factoryBank, GetParam().settings);
        instance.idle (silence (seconds));
        EXPECT_TRUE (bitIdentical (instance.play (input), reference)) << seconds << " s of silence before";
    }

    Instance instance (GetParam().factoryBank, GetParam().settings);
    instance.idle (silence (1.0));
    EXPECT_TRUE (bitIdentical (instance.play (input, 0, { 37, 512, 1, 480, 64, 333 }), reference)) << "other blocks";
}

// Sound went through long before: once its tails have fallen below hearing for the settle time, playback starts
// afresh, its stores emptied. A source in the right channel alone (the left exact silence) is sound as much as one
// in both: what the chain holds of it is not carried into the playback.
TEST_P (PluginProcessorTimeline, PlaybackLongAfterSoundSoundsAsFromANewInstance)
{
    const auto reference = fresh();
    for (const auto side : { Side::both, Side::right })
    {
        Instance instance (GetParam().factoryBank, GetParam().settings);
        instance.idle (placed (burst (3, 0.3, 0.0), side));
        instance.idle (silence (stillAfter()));
        EXPECT_EQ (firstDifference (instance.play (input), reference), -1)
            << "a sound in " << nameOf (side) << " before";
    }
}

// A jump back while the chain is still plays the same again; so does a jump to the same point from elsewhere.
TEST_P (PluginProcessorTimeline, AJumpBackWhileStillPlaysTheSameAgain)
{
    Instance instance (GetParam().factoryBank, GetParam().settings);
    const auto first = instance.play (input);
    instance.play (silence (stillAfter()), input.getNumSamples());
    EXPECT_TRUE (bitIdentical (instance.play (input, 0), first));
}

// A host that prepares the plug-in again (re-activates it) or resets it before it plays: after any stretch of
// silence, the playback is a new instance's, from the very first block after it.
TEST_P (PluginProcessorTimeline, PlaybackAfterAPrepareOrAResetSoundsAsFromANewInstance)
{
    const auto reference = fresh();
    for (const bool viaReset : { false, true })
        for (const double seconds : { 0.5, 1.7 })
        {
            Instance instance (GetParam().factoryBank, GetParam().settings);
            instance.idle (silence (seconds));
            viaReset ? instance.processor->reset() : instance.processor->prepareToPlay (rate, maxBlock);
            EXPECT_TRUE (bitIdentical (instance.play (input), reference))
                << (viaReset ? "reset" : "prepared again") << " after " << seconds << " s of silence";
        }
}

// A transport that does not move by one block per block is playback going on: the chain starts once, when playback
// starts, and then runs through the silence before the burst as a new instance playing it from 0 does.
TEST_P (PluginProcessorTimeline, ATransportOffItsBlocksStartsTheChainOnce)
{
    auto silenceThenInput = silence (0.6);
    silenceThenInput.setSize (2, silenceThenInput.getNumSamples() + input.getNumSamples(), true);
    for (int ch = 0; ch < 2; ++ch)
        silenceThenInput.copyFrom (ch, (int) (0.6 * rate), input, ch, 0, input.getNumSamples());

    const auto reference = [&]
    {
        Instance instance (GetParam().factoryBank, GetParam().settings);
        return instance.play (silenceThenInput);
    }();

    const struct
    {
        const char* name;
        double playRate;
        int slip;
    } transports[] = {
        { "held at 0", 0.0, 0 }, { "playrate 1.5", 1.5, 0 }, { "a sample late", 1.0, 1 }, { "a sample early", 1.0, -1 }
    };
    for (const auto& t : transports)
    {
        Instance instance (GetParam().factoryBank, GetParam().settings);
        instance.idle (silence (0.3));
        instance.transport.playRate = t.playRate;
        instance.transport.slip = t.slip;
        EXPECT_TRUE (bitIdentical (instance.play (silenceThenInput), reference)) << t.name;
        EXPECT_EQ (instance.processor->getChainRestarts(), 1) << t.name;
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, PluginProcessorTimeline, ::testing::ValuesIn (setups()),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// What still sounds is never cut: playback that starts while a tail rings carries it on.
TEST (PluginProcessorTimelineTail, PlaybackDuringATailKeepsIt)
{
    const Settings tape { { "paramSpaceDelayType", 2.0f },
                          { "paramSpaceDelayAmount", 50.0f },
                          { "paramSpaceDelayFeedback", 60.0f } };
    Instance instance (false, tape);
    instance.idle (burst (3, 0.3, 0.0));
    const auto heard = instance.play (silence (0.5));
    EXPECT_GT (heard.getMagnitude (0, heard.getNumSamples()), 1.0e-3f);
}

// A source in one channel alone (the other exact silence) is heard as one in both. Playback that starts while its
// tail rings (in that channel only: the reverb keeps the two apart), however long after the sound, or while the
// sound has only just begun, still inside the chain's latency after more than the settle time of silence, neither
// starts the chain again nor puts its modulators back: the sound goes on as with the transport stopped, to the bit.
TEST (PluginProcessorTimelineTail, PlaybackAfterASourceInOneChannelCarriesItOn)
{
    const Settings outerSpace { { "paramSpaceReverbType", 4.0f }, { "paramSpaceReverbAmount", 50.0f } };
    const double settle = tessaro::dsp::TimelineRestart::settleSeconds;
    const struct
    {
        const char* name;
        double soundAt, playAt; // seconds; the sound is 0.3 s of noise
    } cases[] = {
        { "its tail rings", 0.0, 0.8 },
        { "its tail rings past the settle time", 0.0, settle + 1.3 },
        { "it has just begun, after silence", settle + 0.5, settle + 0.52 },
    };
    const double played = 0.5;
    for (const auto& c : cases)
        for (const auto side : { Side::right, Side::left, Side::both })
        {
            SCOPED_TRACE (std::string (nameOf (side)) + ", playback while " + c.name);
            const int soundAt = (int) (c.soundAt * rate), playAt = (int) (c.playAt * rate);
            const int total = playAt + (int) (played * rate);
            const auto input =
                placed (render_test::noiseBurst (3, soundAt, (int) (0.3 * rate), (int) (0.005 * rate), total), side);
            const auto stopped = Instance (false, outerSpace).stopped (input);

            Instance instance (false, outerSpace);
            juce::AudioBuffer<float> before (2, playAt), after (2, total - playAt);
            for (int ch = 0; ch < 2; ++ch)
            {
                before.copyFrom (ch, 0, input, ch, 0, playAt);
                after.copyFrom (ch, 0, input, ch, playAt, total - playAt);
            }
            instance.idle (before);
            const auto heard = instance.play (after);
            EXPECT_EQ (instance.processor->getChainRestarts(), 0);

            juce::AudioBuffer<float> expected (2, heard.getNumSamples());
            for (int ch = 0; ch < 2; ++ch)
                expected.copyFrom (ch, 0, stopped, ch, playAt, heard.getNumSamples());
            EXPECT_EQ (firstDifference (heard, expected), -1);
            const int sounding = side == Side::left ? 0 : 1;
            EXPECT_GT (heard.getMagnitude (sounding, 0, heard.getNumSamples()), 1.0e-4f) << "the sound is heard";
        }
}

// A host that re-activates the plug-in while a reverb rings: the tail is kept through the prepare, and playback
// that starts then carries it on.
TEST (PluginProcessorTimelineTail, ATailKeptThroughAPrepareIsNotCut)
{
    Instance instance (false, { { "paramSpaceReverbType", 4.0f }, { "paramSpaceReverbAmount", 50.0f } });
    instance.idle (burst (3, 0.3, 0.0));
    instance.processor->prepareToPlay (rate, maxBlock);
    instance.idle (silence (0.2));
    const auto heard = instance.play (silence (0.5));
    EXPECT_GT (heard.getMagnitude (0, heard.getNumSamples()), 1.0e-3f);
}

// Noise at -135 dBFS RMS (a quiet converter, dither) that the chain raises by 60 dB is heard: the chain is never
// started again under it, so it sounds the same with the transport playing, stopped, or started after a while.
TEST (PluginProcessorTimelineQuiet, AQuietInputTheChainRaisesSoundsTheSameWhateverTheTransport)
{
    const Settings raising { { "paramCompressInput", 20.0f },
                             { "paramCompressCompression", 100.0f },
                             { "paramCompressOutput", 20.0f },
                             { "paramCompressAuto", 0.0f },
                             { "paramGainGain", 20.0f } };
    for (const double sampleRate : { 48000.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        const int length = (int) (1.5 * sampleRate), half = length / 3;
        juce::AudioBuffer<float> input (2, length);
        juce::Random random (5);
        const float peak = std::pow (10.0f, -135.0f / 20.0f) * std::sqrt (3.0f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                input.setSample (ch, i, peak * (2.0f * random.nextFloat() - 1.0f));

        const auto reference = Instance (false, raising, sampleRate).play (input);
        const float rmsDb = juce::Decibels::gainToDecibels (reference.getRMSLevel (0, length - half, half));
        EXPECT_GT (rmsDb, -85.0f) << "raised by about 60 dB";

        EXPECT_TRUE (bitIdentical (Instance (false, raising, sampleRate).stopped (input), reference)) << "stopped";

        Instance pressed (false, raising, sampleRate);
        juce::AudioBuffer<float> first (2, half), rest (2, length - half);
        for (int ch = 0; ch < 2; ++ch)
        {
            first.copyFrom (ch, 0, input, ch, 0, half);
            rest.copyFrom (ch, 0, input, ch, half, length - half);
        }
        const auto heardFirst = pressed.stopped (first);
        const auto heardRest = pressed.play (rest);
        juce::AudioBuffer<float> joined (2, length);
        for (int ch = 0; ch < 2; ++ch)
        {
            joined.copyFrom (ch, 0, heardFirst, ch, 0, half);
            joined.copyFrom (ch, half, heardRest, ch, 0, length - half);
        }
        EXPECT_TRUE (bitIdentical (joined, reference)) << "played after a third of it stopped";
        EXPECT_EQ (pressed.processor->getChainRestarts(), 0);
    }
}
} // namespace
