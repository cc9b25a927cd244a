// A host that prepares the plug-in first and then restores a project or sends its parameter values (the VST3
// wrapper prepares on activation; the values may come with the first process call) hears the settings from the
// very first block, as if they had been set before the prepare: nothing glides or crossfades there from the
// values the chain held before. A change once a block has gone through still glides as ever.
//
// Fixture: one instance is given the settings and then prepared; others are prepared and then given the same
// settings, by parameter or by restoring a state, before their first block. Each renders the same signal, tone
// over noise, in blocks of one size; the outputs are compared bit for bit.
#include "core/PluginProcessor.h"

#include "BitIdentical.h"
#include "RenderFixture.h"
#include "TestSandbox.h"
#include "plugin/HeaviestSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using render_test::Settings;

constexpr double rate = 48000.0;
/** Where a change while playing arrives: 0.1 s in, past the chain's latency, at the end of a block. */
constexpr int changeAt = 4800;

/** 0.3 s of a 220 Hz tone over seeded noise, both at about -12 dBFS, the right channel a little different. */
juce::AudioBuffer<float> toneOverNoise()
{
    const int length = (int) (0.3 * rate);
    auto buffer = render_test::noiseBurst (11, 0, length, (int) (0.002 * rate), length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const double phase = juce::MathConstants<double>::twoPi * 220.0 * (i + 7 * ch) / rate;
            buffer.setSample (ch, i, 0.5f * buffer.getSample (ch, i) + (float) (0.25 * std::sin (phase)));
        }
    return buffer;
}

/** How the settings reach the instance. */
enum class Arrival
{
    beforePrepare,   // a project restored before the host prepares
    parametersAfter, // the host's parameter values, after the prepare and before the first block
    stateAfter,      // a project restored after the prepare and before the first block
    whilePlaying     // a change once blocks have gone through, at changeAt
};

/** A fresh instance (defaults, no factory bank) that gets `settings` as `arrival` says, prepared for `blockSize`. */
struct Instance
{
    Instance (const Settings& settings, Arrival arrival, int blockSize, const juce::MemoryBlock& state = {})
        : settings (settings), arrival (arrival), blockSize (blockSize)
    {
        if (arrival == Arrival::beforePrepare)
            render_test::applySettings (processor, settings);
        processor.prepareToPlay (rate, blockSize);
        if (arrival == Arrival::parametersAfter)
            render_test::applySettings (processor, settings);
        if (arrival == Arrival::stateAfter)
            processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    /** The input through the instance, in place, in blocks of the prepared size. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> output (input);
        render_test::processInBlocks (processor, output, blockSize,
                                      [this] (int end)
                                      {
                                          if (end == changeAt && arrival == Arrival::whilePlaying)
                                              render_test::applySettings (processor, settings);
                                      });
        return output;
    }

    test_support::Sandbox sandbox;
    OrvaneTessaroAudioProcessor processor;
    Settings settings;
    Arrival arrival;
    int blockSize;
};

/** The host's save of an instance given the settings. */
juce::MemoryBlock stateWith (const Settings& settings)
{
    test_support::Sandbox sandbox;
    OrvaneTessaroAudioProcessor processor;
    render_test::applySettings (processor, settings);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

using test_support::firstDifference;

/** The root of the summed squared difference of two renders over `length` samples from `start`. */
double distance (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int length)
{
    double sum = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = start; i < std::min (start + length, a.getNumSamples()); ++i)
        {
            const double d = (double) a.getSample (ch, i) - (double) b.getSample (ch, i);
            sum += d * d;
        }
    return std::sqrt (sum);
}

struct Case
{
    const char* name;
    Settings settings;
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << c.name;
}

Settings heaviestMixedAndRerouted()
{
    auto settings = tessaro::test::heaviestSettings();
    settings.insert (settings.end(), { { "paramMix", 80.0f },
                                       { "paramEQPre", 1.0f },
                                       { "paramGainPreFx", 1.0f },
                                       { "paramEnhancePreComp", 1.0f },
                                       { "paramMultiplySpread", 160.0f },
                                       { "paramMultiplyOffset", 40.0f },
                                       { "paramEQAdLib", 1.0f },
                                       { "paramSpaceDelayFeedback", 70.0f },
                                       { "paramSpaceDelaySync", 0.0f },
                                       { "paramSpaceDelayTime", 120.0f } });
    return settings;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all {
        { "HeaviestMixedAndRerouted", heaviestMixedAndRerouted() },
        { "EveryModuleOtherwise",
          { { "paramMix", 55.0f },
            { "paramCompressInput", 6.0f },
            { "paramCompressCompression", 80.0f },
            { "paramCompressOutput", -4.0f },
            { "paramCompressSlow", 1.0f },
            { "paramCompressAuto", 0.0f },
            { "paramEnhanceDeEss", 80.0f },
            { "paramEnhanceDeNoise", 60.0f },
            { "paramEnhanceAir", 90.0f },
            { "paramEQHighFreq", 7000.0f },
            { "paramEQHighGain", -15.0f },
            { "paramEQHighQ", 2.0f },
            { "paramEQMidFreq", 2500.0f },
            { "paramEQMidGain", 9.0f },
            { "paramEQMidQ", 4.0f },
            { "paramEQLowFreq", 60.0f },
            { "paramEQLowGain", -15.0f },
            { "paramEQLowQ", 3.0f },
            { "paramMultiplyAmount", 80.0f },
            { "paramMultiplySpread", 40.0f },
            { "paramMultiplyOffset", 70.0f },
            { "paramMultiplyLow", 20.0f },
            { "paramSpaceReverbType", 1.0f },
            { "paramSpaceReverbTime", 20.0f },
            { "paramSpaceReverbAmount", 70.0f },
            { "paramSpaceDelayType", 4.0f },
            { "paramSpaceDelayNote", 6.0f },
            { "paramSpaceDelayAmount", 60.0f },
            { "paramSpaceDelayFeedback", 30.0f },
            { "paramGainType", 4.0f },
            { "paramGainDrive", 70.0f },
            { "paramGainMix", 60.0f },
            { "paramGainGain", -5.0f },
            { "paramGainPreFx", 1.0f } } },
        { "ModulesSwitchedOff",
          { { "paramCompressPower", 0.0f },
            { "paramEnhancePower", 0.0f },
            { "paramEQPower", 0.0f },
            { "paramMultiplyPower", 0.0f },
            { "paramSpacePower", 0.0f },
            { "paramGainPower", 0.0f },
            { "paramGainLimit", 1.0f },
            { "paramMix", 30.0f } } },
        { "ChainBypassed", { { "paramBypass", 1.0f }, { "paramGainGain", 6.0f }, { "paramMix", 40.0f } } },
    };
    return all;
}

class PluginProcessorFirstBlock : public ::testing::TestWithParam<Case>
{
protected:
    const juce::AudioBuffer<float> input = toneOverNoise();
};

// Settings that reach the chain after its prepare and before its first block are met there at once, by parameter
// and by a restored state, whatever the block size.
TEST_P (PluginProcessorFirstBlock, SettingsAfterThePrepareSoundAsSetBeforeIt)
{
    const auto& settings = GetParam().settings;
    const auto state = stateWith (settings);
    for (const int blockSize : { 1, 64, 2048 })
    {
        SCOPED_TRACE (blockSize);
        const auto reference = Instance (settings, Arrival::beforePrepare, blockSize).render (input);
        EXPECT_EQ (firstDifference (Instance (settings, Arrival::parametersAfter, blockSize).render (input), reference),
                   -1)
            << "parameters after the prepare";
        EXPECT_EQ (
            firstDifference (Instance (settings, Arrival::stateAfter, blockSize, state).render (input), reference), -1)
            << "state restored after the prepare";
    }
}

INSTANTIATE_TEST_SUITE_P (Settings, PluginProcessorFirstBlock, ::testing::ValuesIn (cases()),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Once a block has gone through, each setting still glides (or crossfades) to a new value: the block after the
// change differs from a render that met the value at once, and the two agree up to the change.
struct Change
{
    const char* name;
    Settings settings;
};

void PrintTo (const Change& c, std::ostream* os)
{
    *os << c.name;
}

class PluginProcessorLaterChange : public ::testing::TestWithParam<Change>
{
};

TEST_P (PluginProcessorLaterChange, GlidesOnceABlockHasGoneThrough)
{
    constexpr int blockSize = 64;
    const auto input = toneOverNoise();
    const auto& settings = GetParam().settings;
    const auto settled = Instance (settings, Arrival::beforePrepare, blockSize).render (input);
    const auto later = Instance (settings, Arrival::whilePlaying, blockSize).render (input);
    const auto unchanged = Instance ({}, Arrival::beforePrepare, blockSize).render (input);

    const int changed = firstDifference (later, unchanged);
    EXPECT_GE (changed, changeAt) << "nothing changes before the change";
    ASSERT_GE (firstDifference (later, settled), 0) << "the change is heard";

    // Where the settled render differs from the unchanged one at once, the change starts from the old sound: its
    // first samples lie much nearer the unchanged render than the settled one.
    constexpr int window = 8;
    const double settledStep = distance (settled, unchanged, changeAt, window);
    if (settledStep > 1.0e-3)
    {
        EXPECT_LT (distance (later, unchanged, changeAt, window), 0.25 * settledStep) << "a step at the change";
    }
}

const std::vector<Change>& changes()
{
    static const std::vector<Change> all {
        { "Mix", { { "paramMix", 30.0f } } },
        { "Bypass", { { "paramBypass", 1.0f } } },
        { "Order", { { "paramGainPreFx", 1.0f }, { "paramGainGain", 6.0f } } },
        { "CompressPower", { { "paramCompressPower", 0.0f } } },
        { "CompressInput", { { "paramCompressInput", 8.0f } } },
        { "CompressOutput", { { "paramCompressAuto", 0.0f }, { "paramCompressOutput", -8.0f } } },
        { "Compression", { { "paramCompressCompression", 80.0f } } },
        { "DeEss", { { "paramEnhanceDeEss", 90.0f } } },
        { "DeNoise", { { "paramEnhanceDeNoise", 90.0f } } },
        { "Air", { { "paramEnhanceAir", 90.0f } } },
        { "EQMidGain", { { "paramEQMidGain", 12.0f } } },
        { "EQAdLib", { { "paramEQAdLib", 1.0f } } },
        { "MultiplyAmount", { { "paramMultiplyAmount", 80.0f } } },
        { "MultiplySpread", { { "paramMultiplyAmount", 50.0f }, { "paramMultiplySpread", 10.0f } } },
        { "MultiplyLow", { { "paramMultiplyAmount", 50.0f }, { "paramMultiplyLow", 80.0f } } },
        { "DelayAmount", { { "paramSpaceDelayType", 3.0f }, { "paramSpaceDelayAmount", 60.0f } } },
        { "ReverbAmount", { { "paramSpaceReverbType", 1.0f }, { "paramSpaceReverbAmount", 60.0f } } },
        { "GainType", { { "paramGainType", 4.0f }, { "paramGainDrive", 60.0f } } },
        { "GainGain", { { "paramGainGain", -10.0f } } },
        { "GainMix", { { "paramGainType", 2.0f }, { "paramGainMix", 20.0f } } },
        { "Limit", { { "paramGainLimit", 1.0f }, { "paramGainGain", 12.0f } } },
    };
    return all;
}

INSTANTIATE_TEST_SUITE_P (Settings, PluginProcessorLaterChange, ::testing::ValuesIn (changes()),
                          [] (const auto& info) { return std::string (info.param.name); });
} // namespace
