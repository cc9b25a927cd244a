#include "core/PageMemory.h"
#include "dsp/delay/QELSuperDelayProcessor.h"
#include "dsp/reverb/SkyChoraleReverbProcessor.h"
#include "dsp/reverb/SkyCloudReverbProcessor.h"
#include "dsp/reverb/SkyPlateReverbProcessor.h"
#include "dsp/reverb/SkyRoomReverbProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using QEL::QELReverbProcessor;
using QEL::SkyEngineReverbProcessor;

namespace
{
struct ModeCase
{
    const char* name;
    std::function<std::unique_ptr<SkyEngineReverbProcessor>()> make;
};

const ModeCase modes[] = {
    { "room", [] { return std::make_unique<QEL::SkyRoomReverbProcessor>(); } },
    { "plate", [] { return std::make_unique<QEL::SkyPlateReverbProcessor>(); } },
    { "cathedral", [] { return std::make_unique<QEL::SkyChoraleReverbProcessor>(); } },
    { "cloud", [] { return std::make_unique<QEL::SkyCloudReverbProcessor>(); } },
};

/** A long, full tail with a pre-delay, so the stores hold loud material far back when the mode restarts. */
std::unique_ptr<SkyEngineReverbProcessor> longTail (const ModeCase& mode, double rate, int blockSize)
{
    auto engine = mode.make();
    engine->setMix (100.0f);
    engine->setDecay (90.0f);
    engine->setPreDelay (3.0f);
    engine->setMod (60.0f);
    engine->prepareToPlay (rate, blockSize);
    return engine;
}

/** Full-scale noise for `loud` samples, then a quiet phrase of noise bursts; both channels in one row. */
std::vector<float> render (juce::QELProcessorBase& processor, int loud, int length, int blockSize, unsigned seed)
{
    std::minstd_rand random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<float> out;

    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        for (int i = 0; i < n; ++i)
        {
            const int t = start + i;
            const float level = t < loud ? 1.0f : ((t / 3000) % 3 == 0 ? 0.2f : 0.0f);
            block.setSample (0, i, level * noise (random));
            block.setSample (1, i, level * noise (random));
        }
        processor.process (block.getArrayOfWritePointers(), block.getArrayOfWritePointers(), n, 2, 2);
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), block.getReadPointer (ch), block.getReadPointer (ch) + n);
    }
    return out;
}

/** Index of the first sample where two renders differ (bit for bit), or -1. */
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return (long) i;
    return -1;
}
} // namespace

// After loud material, a restarted mode renders what a new one does, to the bit: the stores it no longer clears
// read as zeros wherever the new one's would, at block sizes that do and do not divide the modulation segments.
TEST (ReverbRestart, AfterLoudMaterialEveryModeRendersAsANewOne)
{
    struct Setting
    {
        double rate;
        int blockSize;
    };
    for (const auto& mode : modes)
        for (const Setting setting :
             { Setting { 48000.0, 32 }, Setting { 48000.0, 100 }, Setting { 48000.0, 2048 }, Setting { 96000.0, 64 } })
        {
            SCOPED_TRACE (std::string (mode.name) + " at " + std::to_string ((int) setting.rate) + " in blocks of " +
                          std::to_string (setting.blockSize));
            const int length = (int) setting.rate;
            auto fresh = longTail (mode, setting.rate, setting.blockSize);
            const auto expected = render (*fresh, 0, length, setting.blockSize, 3);

            auto used = longTail (mode, setting.rate, setting.blockSize);
            render (*used, (int) (0.6 * setting.rate), (int) (0.7 * setting.rate), setting.blockSize, 5);
            used->reset();
            EXPECT_EQ (firstDifference (expected, render (*used, 0, length, setting.blockSize, 3)), -1);
        }
}

// A reset touches none of the engine's stores, whatever their size: with every page of them given back to the
// system, resetting brings none back (zeroing them would bring back tens of megabytes at 192 kHz).
TEST (ReverbRestart, AResetTouchesNoneOfTheEnginesStores)
{
    for (int preset = 0; preset < 4; ++preset)
    {
        SCOPED_TRACE (preset);
        QELReverbProcessor engine ((QELReverbProcessor::Preset) preset);
        engine.setMixTarget (100.0f);
        engine.prepareToPlay (192000.0, 512);
        render (engine, 19200, 19200, 512, 1);

        for (const auto& mapping : engine.memory.getMappings())
            QEL::PageMemory::discard (mapping.begin, mapping.bytes);
        ASSERT_EQ (engine.memory.getResidentBytes(), 0u);

        engine.reset();
        EXPECT_EQ (engine.memory.getResidentBytes(), 0u);
    }
}

// The echo restarted after loud material renders what a new one does, to the bit, at any block size.
TEST (ReverbRestart, AfterLoudMaterialTheEchoRendersAsANewOne)
{
    constexpr double rate = 48000.0;
    const auto makeEcho = []
    {
        auto echo = std::make_unique<juce::QELSuperDelayProcessor>();
        echo->dryGain = 0.0f;
        echo->wetGain = 1.0f;
        echo->noteIndex = 0;
        echo->freeTimeSeconds = 0.23f;
        echo->feedback = 0.7f;
        echo->requestedType = juce::QELSuperDelayProcessor::pingPong;
        echo->rotationAngle = 1.5707964f;
        echo->prepare ({ rate, 2048, 2 });
        return echo;
    };

    for (const int blockSize : { 32, 100, 512, 2048 })
    {
        SCOPED_TRACE (blockSize);
        const int length = (int) (1.5 * rate);
        auto fresh = makeEcho();
        const auto expected = render (*fresh, 0, length, blockSize, 3);

        auto used = makeEcho();
        render (*used, (int) (0.8 * rate), (int) rate, blockSize, 5);
        used->restart();
        EXPECT_EQ (firstDifference (expected, render (*used, 0, length, blockSize, 3)), -1);
    }
}

// The depths of the line and early diffusion modulations moved after the mode was prepared: a restart stands them
// at the new depths, as a new mode built with them has them, instead of gliding there from the prepared ones.
TEST (ReverbRestart, ARestartStandsTheModulationDepthAtItsSetting)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    for (const auto& mode : modes)
    {
        SCOPED_TRACE (mode.name);
        auto fresh = mode.make();
        fresh->setMix (100.0f);
        fresh->reverb.setMainDelayModAmount (90.0f);
        fresh->reverb.applyParameter (CloudSeed::EarlyDiffusionModAmount, 0.3);
        fresh->prepareToPlay (rate, blockSize);
        const auto expected = render (*fresh, 0, (int) rate, blockSize, 3);

        auto moved = mode.make();
        moved->setMix (100.0f);
        moved->reverb.setMainDelayModAmount (10.0f);
        moved->prepareToPlay (rate, blockSize);
        render (*moved, (int) (0.2 * rate), (int) (0.3 * rate), blockSize, 5);
        moved->reverb.setMainDelayModAmount (90.0f);
        moved->reverb.applyParameter (CloudSeed::EarlyDiffusionModAmount, 0.3);
        moved->reset();
        EXPECT_EQ (firstDifference (expected, render (*moved, 0, (int) rate, blockSize, 3)), -1);
    }
}

// A mode that has taken nothing but silence since it was prepared or reset needs only its modulations started
// again: it then renders what a reset one does, and a new one, to the bit, at any block size.
TEST (ReverbRestart, AfterSilenceRestartingTheModulatorsAloneRendersAsANewMode)
{
    struct Setting
    {
        int silentBlocks, blockSize;
    };
    for (const auto& mode : modes)
        for (const Setting setting :
             { Setting { 0, 512 }, Setting { 1, 100 }, Setting { 700, 64 }, Setting { 90, 2048 } })
        {
            SCOPED_TRACE (std::string (mode.name) + ": " + std::to_string (setting.silentBlocks) +
                          " silent blocks of " + std::to_string (setting.blockSize));
            constexpr double rate = 48000.0;
            const int length = (int) rate;
            auto fresh = longTail (mode, rate, setting.blockSize);
            const auto expected = render (*fresh, 0, length, setting.blockSize, 3);

            for (const bool afterLoud : { false, true })
            {
                auto still = longTail (mode, rate, setting.blockSize);
                if (afterLoud)
                {
                    render (*still, (int) (0.3 * rate), (int) (0.3 * rate), setting.blockSize, 5);
                    still->reset();
                }
                juce::AudioBuffer<float> silence (2, setting.blockSize);
                for (int block = 0; block < setting.silentBlocks; ++block)
                {
                    silence.clear();
                    still->process (silence.getArrayOfWritePointers(), silence.getArrayOfWritePointers(),
                                    setting.blockSize, 2, 2);
                }
                still->restartModulators();
                EXPECT_EQ (firstDifference (expected, render (*still, 0, length, setting.blockSize, 3)), -1)
                    << (afterLoud ? "reset after loud material, then silence" : "silence since it was prepared");
            }
        }
}
