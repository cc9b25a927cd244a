// What a host renders never depends on where its blocks end: one input cut into blocks of any size, or of
// sizes that change from block to block, comes out the same to the bit, for every setting (the Multiply's
// voices included) and with controls automated at given samples (the EQ's glides).
//
// Fixture: a fresh instance per render, prepared for the largest block, renders a noise burst and its tail
// from position 0; the render in 512-sample blocks is the reference.
#include "core/PluginProcessor.h"

#include "HostTransport.h"
#include "RenderFixture.h"
#include "TestSandbox.h"
#include "plugin/HeaviestSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using render_test::Settings;

constexpr double rate = 48000.0;
constexpr int maxBlock = 2048;

using Transport = render_test::HostTransport;

/** Seeded noise at -6 dBFS for 0.6 s with 5 ms edges from `start` on, then 0.9 s of silence. */
juce::AudioBuffer<float> burst (int start = 0)
{
    const int length = (int) (0.6 * rate);
    return render_test::noiseBurst (23, start, length, (int) (0.005 * rate), start + length + (int) (0.9 * rate));
}

struct Setup
{
    const char* name;
    bool factoryBank;
    Settings settings;
    int preparedBlock = maxBlock; // a host may pass blocks longer than it prepared for
};

void PrintTo (const Setup& setup, std::ostream* os)
{
    *os << setup.name;
}

/** Parameters a host automates at one sample of the render. */
struct Change
{
    int sample;
    Settings settings;
};

/** Renders the input from position 0 through a fresh instance, in blocks whose sizes cycle through `sizes`; a
    block is cut short where a change falls, so every change reaches the processor at its own sample, as the
    first sample of a block. */
juce::AudioBuffer<float> render (const Setup& setup, const juce::AudioBuffer<float>& input,
                                 const std::vector<int>& sizes, const std::vector<Change>& changes = {})
{
    test_support::Sandbox sandbox;
    if (setup.factoryBank)
        render_test::installFactoryBank();

    OrvaneTessaroAudioProcessor processor;
    render_test::applySettings (processor, setup.settings);
    processor.prepareToPlay (rate, setup.preparedBlock);
    Transport transport;
    transport.playing = true;
    processor.setPlayHead (&transport);

    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    size_t next = 0;
    auto change = changes.begin();
    for (int start = 0; start < output.getNumSamples();)
    {
        for (; change != changes.end() && change->sample == start; ++change)
            render_test::applySettings (processor, change->settings);
        const int end = change != changes.end() ? change->sample : output.getNumSamples();
        const int count = std::min (sizes[next++ % sizes.size()], end - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, count);
        processor.processBlock (block, midi);
        transport.position += count;
        start += count;
    }
    processor.setPlayHead (nullptr);
    return output;
}

/** The first sample at which the renders differ in either channel, or -1. */
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            if (std::memcmp (a.getReadPointer (ch, i), b.getReadPointer (ch, i), sizeof (float)) != 0)
                return i;
    return -1;
}

class PluginProcessorBlockGrid : public ::testing::TestWithParam<Setup>
{
};

TEST_P (PluginProcessorBlockGrid, EveryBlockPartitionRendersTheSame)
{
    const auto input = burst();
    const auto reference = render (GetParam(), input, { 512 });
    ASSERT_GT (reference.getMagnitude (0, reference.getNumSamples()), 0.01f);

    const std::vector<std::vector<int>> partitions { { 1 },   { 37 },   { 64 },   { 256 },
                                                     { 480 }, { 1024 }, { 2048 }, { 37, 2048, 1, 480, 64, 333, 1000 } };
    for (const auto& sizes : partitions)
    {
        const auto output = render (GetParam(), input, sizes);
        EXPECT_EQ (firstDifference (output, reference), -1)
            << "blocks of " << sizes.front() << " (" << sizes.size() << " sizes)";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Settings, PluginProcessorBlockGrid,
    ::testing::Values (
        Setup { "FactoryStart", true, {} }, Setup { "Heaviest", false, tessaro::test::heaviestSettings() },
        Setup { "MultiplyAmountAndLow", false, { { "paramMultiplyAmount", 50.0f }, { "paramMultiplyLow", 50.0f } } },
        Setup { "MultiplyPreparedSmaller",
                false,
                { { "paramMultiplyAmount", 50.0f }, { "paramMultiplyLow", 50.0f } },
                300 }),
    [] (const auto& info) { return std::string (info.param.name); });

/** A render whose EQ settings change at given samples, while the noise plays. */
struct Automation
{
    const char* name;
    Settings start;
    std::vector<Change> changes;
    int burstStart = 0; // silence before it
    bool heard = true;  // false: the changes leave nothing to hear, as a module that stayed off
};

void PrintTo (const Automation& automation, std::ostream* os)
{
    *os << automation.name;
}

class PluginProcessorBlockGridAutomation : public ::testing::TestWithParam<Automation>
{
};

// Each glide starts at the change's sample in every partition; its design steps, blend weight and the
// filters' hand-over between their moving and still forms must not follow the block ends.
TEST_P (PluginProcessorBlockGridAutomation, AChangeAtOneSampleRendersTheSameInEveryPartition)
{
    const auto input = burst (GetParam().burstStart);
    const ::Setup setup { GetParam().name, false, GetParam().start };
    const auto reference = render (setup, input, { 512 }, GetParam().changes);
    const auto unchanged = render (setup, input, { 512 });
    if (GetParam().heard)
        ASSERT_NE (firstDifference (reference, unchanged), -1) << "the change is heard";
    else
        EXPECT_EQ (firstDifference (reference, unchanged), -1) << "nothing is left to hear";

    const std::vector<std::vector<int>> partitions {
        { 1 }, { 37 }, { 64 }, { 2048 }, { 37, 2048, 1, 480, 64, 333, 1000 }
    };
    for (const auto& sizes : partitions)
    {
        const auto output = render (setup, input, sizes, GetParam().changes);
        EXPECT_EQ (firstDifference (output, reference), -1)
            << "blocks of " << sizes.front() << " (" << sizes.size() << " sizes)";
    }
}

// The changes fall off the 16-sample design grid (12345 = 771 * 16 + 9) and, for the second change, inside a
// glide that is still running.
const Settings eqOn { { "paramEQPower", 1.0f } };

INSTANTIATE_TEST_SUITE_P (
    EQ, PluginProcessorBlockGridAutomation,
    ::testing::Values (
        Automation { "HighGainUp", eqOn, { { 12345, { { "paramEQHighGain", 9.0f } } } } },
        Automation { "LowGainIntoThePass", eqOn, { { 12345, { { "paramEQLowGain", -15.0f } } } } },
        Automation {
            "HighFrequencyAndQ", eqOn, { { 12345, { { "paramEQHighFreq", 2000.0f }, { "paramEQHighQ", 3.0f } } } } },
        Automation { "LowFrequencyAndQ",
                     { { "paramEQPower", 1.0f }, { "paramEQLowGain", 6.0f } },
                     { { 12345, { { "paramEQLowFreq", 400.0f }, { "paramEQLowQ", 0.3f } } } } },
        Automation { "HighGainTwiceInOneGlide",
                     eqOn,
                     { { 12345, { { "paramEQHighGain", 9.0f } } }, { 12650, { { "paramEQHighGain", -12.0f } } } } },
        Automation {
            "MidBand",
            eqOn,
            { { 12345, { { "paramEQMidGain", 6.0f }, { "paramEQMidFreq", 3000.0f }, { "paramEQMidQ", 2.0f } } } } },
        Automation { "HighGainWhileOffThenOn",
                     { { "paramEQPower", 0.0f } },
                     { { 12345, { { "paramEQHighGain", 9.0f } } }, { 14001, { { "paramEQPower", 1.0f } } } } },
        // The band's ringing has ended, unheard, before the module fades in: the module is transparent again, as
        // one that stayed off.
        Automation { "HighGainBackToFlatWhileOffThenOn",
                     { { "paramEQPower", 0.0f }, { "paramEQHighGain", 9.0f } },
                     { { 12345, { { "paramEQHighGain", 0.0f } } }, { 14001, { { "paramEQPower", 1.0f } } } },
                     0,
                     false },
        // Switched off over silence, the module rests from the block after its fade (wherever that block
        // starts); the glide that wakes it, heard as the module fades in, must still fall on the grid from the
        // stream's start.
        Automation { "GlideAfterARestWhileOffThenOn",
                     eqOn,
                     { { 1000, { { "paramEQPower", 0.0f } } },
                       { 20001, { { "paramEQHighGain", 9.0f } } },
                       { 20101, { { "paramEQPower", 1.0f } } } },
                     20000 },
        // A band that goes back to flat while the module is off rings on unheard from the sample its glide ends
        // on its grid (the mid band's from the sample its gain arrives at 1), so the ringing, heard when the
        // module fades in soon after, is the same in every partition.
        Automation { "LowGainBackToFlatWhileOffThenOnSoon",
                     { { "paramEQPower", 0.0f },
                       { "paramEQLowFreq", 40.0f },
                       { "paramEQLowQ", 2.0f },
                       { "paramEQLowGain", 9.0f } },
                     { { 12345, { { "paramEQLowGain", 0.0f } } }, { 13700, { { "paramEQPower", 1.0f } } } } },
        Automation { "HighGainBackToFlatWhileOffThenOnSoon",
                     { { "paramEQPower", 0.0f },
                       { "paramEQHighFreq", 700.0f },
                       { "paramEQHighQ", 3.0f },
                       { "paramEQHighGain", 9.0f } },
                     { { 12345, { { "paramEQHighGain", 0.0f } } }, { 13700, { { "paramEQPower", 1.0f } } } } },
        Automation { "MidGainBackToFlatWhileOffThenOnSoon",
                     { { "paramEQPower", 0.0f },
                       { "paramEQMidFreq", 150.0f },
                       { "paramEQMidQ", 3.0f },
                       { "paramEQMidGain", 9.0f } },
                     { { 12345, { { "paramEQMidGain", 0.0f } } }, { 15000, { { "paramEQPower", 1.0f } } } } },
        // One band flat and ringing, another still boosted: both run unheard, the flat one until its ringing ends.
        Automation { "LowBackToFlatWhileHighStaysBoostedThenOn",
                     { { "paramEQPower", 0.0f },
                       { "paramEQLowFreq", 40.0f },
                       { "paramEQLowQ", 2.0f },
                       { "paramEQLowGain", 9.0f },
                       { "paramEQHighGain", 6.0f } },
                     { { 12345, { { "paramEQLowGain", 0.0f } } }, { 15001, { { "paramEQPower", 1.0f } } } } },
        // The fade out ends inside a block (13001 + 960 samples) with the bands flat, the low one still ringing:
        // unheard from there, the module rests once the ringing has ended.
        Automation { "FadeOutEndingMidBlockThenOnSoon",
                     { { "paramEQPower", 1.0f },
                       { "paramEQLowFreq", 40.0f },
                       { "paramEQLowQ", 2.0f },
                       { "paramEQLowGain", 9.0f } },
                     { { 12001, { { "paramEQLowGain", 0.0f } } },
                       { 13001, { { "paramEQPower", 0.0f } } },
                       { 14500, { { "paramEQPower", 1.0f } } } } },
        // The AdLib voice fades in with the module on, its fade ending inside a block (12345 + 960).
        Automation { "AdLibInWhileOn", eqOn, { { 12345, { { "paramEQAdLib", 1.0f } } } } },
        // The AdLib voice fades out while the module is off: its filters rest from the sample the fade ends, and
        // are heard again as it fades back in.
        Automation { "AdLibOutWhileOffThenOnAndIn",
                     { { "paramEQPower", 0.0f }, { "paramEQAdLib", 1.0f } },
                     { { 12345, { { "paramEQAdLib", 0.0f } } },
                       { 13700, { { "paramEQPower", 1.0f }, { "paramEQAdLib", 1.0f } } } } }),
    [] (const auto& info) { return std::string (info.param.name); });
} // namespace
