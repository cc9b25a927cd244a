#include "modules/GainProcessor.h"
#include "ChainTestSupport.h"
#include "StillStart.h"

#include <gtest/gtest.h>

#include <functional>

using tessaro::dsp::GainProcessor;
using tessaro::dsp::SaturationProcessor;
using namespace chain_test;

namespace
{
constexpr double rate = 44100.0;

std::unique_ptr<GainProcessor> preparedGain()
{
    auto g = std::make_unique<GainProcessor>();
    g->prepare ({ rate, 256, 2 });
    return g;
}

float peakFrom (const juce::AudioBuffer<float>& buffer, int from)
{
    return buffer.getMagnitude (0, from, buffer.getNumSamples() - from);
}
} // namespace

TEST (GainModule, TypeOffOrMixZeroPassesTheSignalWhateverTheDrive)
{
    struct Case
    {
        int type;
        float drive, mix;
    };
    for (const auto c :
         { Case { SaturationProcessor::off, 100.0f, 100.0f }, Case { SaturationProcessor::off, 50.0f, 30.0f },
           Case { SaturationProcessor::vintageTape, 100.0f, 0.0f } })
    {
        auto g = preparedGain();
        g->setType (c.type);
        g->setDrive (c.drive);
        g->setSaturationMix (c.mix);
        juce::AudioBuffer<float> settle (2, 8192);
        settle.clear();
        runInBlocks (*g, settle, 256);

        const auto input = sine (220.0, rate, 4096, 0.9f);
        auto buffer = input;
        runInBlocks (*g, buffer, 256);
        const int latency = g->getLatencyInSamples(); // the limiter's look-ahead, Limit on or off
        for (int i = latency; i < buffer.getNumSamples(); ++i)
            ASSERT_NEAR (buffer.getSample (0, i), input.getSample (0, i - latency), 1.0e-6f) << c.type << " " << i;
    }
}

TEST (GainModule, OutputGainScalesTheSignal)
{
    auto g = preparedGain();
    g->setOutputGain (6.0f);
    EXPECT_NEAR (sineGainDb (*g, 1000.0, rate), 6.0f, 0.01f);
}

TEST (GainModule, VintageTapeAtFullDriveClipsLoudSignalsAndKeepsQuietOnes)
{
    struct Case
    {
        float amplitude;
        float expectedPeak, tolerance;
    };
    for (const auto c : { Case { 1.0f, 0.1571f, 0.0f }, Case { 0.001f, 0.001f, 0.0001f } })
    {
        auto g = preparedGain();
        g->setType (SaturationProcessor::vintageTape);
        g->setDrive (100.0f);
        juce::AudioBuffer<float> settle (2, 8192);
        settle.clear();
        runInBlocks (*g, settle, 256);

        auto buffer = sine (220.0, rate, 8192, c.amplitude);
        runInBlocks (*g, buffer, 256);
        if (c.tolerance == 0.0f)
        {
            EXPECT_LE (peakFrom (buffer, 0), c.expectedPeak);
            EXPECT_GT (peakFrom (buffer, 0), 0.14f); // atan (10) / 10
        }
        else
        {
            EXPECT_NEAR (peakFrom (buffer, 4096), c.expectedPeak, c.tolerance);
        }
    }
}

TEST (GainModule, ATypeChangeCrossfadesAndKeepsTheDriveStagesOn)
{
    auto g = preparedGain();
    g->setType (SaturationProcessor::vintageTape);
    g->setDrive (100.0f);
    auto buffer = sine (220.0, rate, 8192, 1.0f);
    runInBlocks (*g, buffer, 256);

    g->setType (SaturationProcessor::cleanTube);
    EXPECT_TRUE (g->saturation.driveIn.active.load());
    EXPECT_FALSE (g->saturation.tape.active.load());

    auto next = sine (220.0, rate, 512, 1.0f);
    runInBlocks (*g, next, 64);
    float largestStep = 0.0f;
    for (int i = 1; i < next.getNumSamples(); ++i)
        largestStep = std::max (largestStep, std::abs (next.getSample (0, i) - next.getSample (0, i - 1)));
    EXPECT_LT (largestStep, 0.2f) << "no jump at the switch";
}

TEST (GainModule, TheLimiterDelaysByItsLookAheadAndHoldsPeaksDown)
{
    struct Case
    {
        double rate;
        int latency;
    };
    for (const auto c : { Case { 44100.0, 220 }, Case { 48000.0, 239 }, Case { 96000.0, 479 } })
    {
        GainProcessor g;
        g.prepare ({ c.rate, 256, 2 });
        g.setLimit (true);
        EXPECT_EQ (g.getLatencyInSamples(), c.latency);

        juce::AudioBuffer<float> settle (2, 4096);
        settle.clear();
        runInBlocks (g, settle, 256);

        // A 0.5 impulse stays under the 0 dB threshold: it comes out untouched, only delayed.
        auto buffer = impulse (4096, 1000);
        buffer.setSample (0, 1000, 0.5f);
        buffer.setSample (1, 1000, 0.5f);
        runInBlocks (g, buffer, 256);
        EXPECT_EQ (peakIndex (buffer), 1000 + c.latency) << c.rate;
        EXPECT_EQ (buffer.getSample (0, 1000 + c.latency), 0.5f) << c.rate;
        EXPECT_EQ (buffer.getMagnitude (0, 0, 4096), 0.5f) << "nothing else passes " << c.rate;

        // 20 dB over full scale: the brick wall at 0 dBFS (threshold 0 dB, slope -1, instant attack) holds
        // every peak at full scale, neither above nor below it.
        auto loud = sine (200.0, c.rate, 8192, 10.0f);
        runInBlocks (g, loud, 256);
        EXPECT_NEAR (loud.getMagnitude (0, 4096, 4096), 1.0f, 1.0e-3f) << c.rate;

        g.setLimit (false);
        EXPECT_EQ (g.getLatencyInSamples(), c.latency) << "off keeps the look-ahead, so the host never re-aligns";
    }
}

TEST (GainModule, EveryTypeStaysFiniteAndAudibleAtTheLowestRate)
{
    for (int type = SaturationProcessor::vintageTape; type <= SaturationProcessor::brokenTube; ++type)
    {
        GainProcessor g;
        g.prepare ({ 22050.0, 256, 2 });
        g.setType (type);
        g.setDrive (100.0f);
        auto buffer = sine (440.0, 22050.0, 22050, 0.5f);
        runInBlocks (g, buffer, 256);
        EXPECT_TRUE (allFinite (buffer)) << "type " << type;
        EXPECT_GT (peakFrom (buffer, 11025), 0.05f) << "type " << type;
        EXPECT_LT (peakFrom (buffer, 11025), 2.0f) << "type " << type;
    }
}

// Type, drive and output steps while a tone plays glide along raised cosines: no click above either setting.
TEST (GainModule, StepsOfTypeDriveAndGainAreClickFree)
{
    using Module = tessaro::dsp::GainProcessor;
    const struct
    {
        const char* name;
        std::function<void (Module&, bool)> set;
    } cases[] = {
        { "type", [] (Module& g, bool b) { g.setDrive (40.0f), g.setType (b ? 4 : 0); } },
        { "drive", [] (Module& g, bool b) { g.setType (1), g.setDrive (b ? 100.0f : 0.0f); } },
        { "gain", [] (Module& g, bool b) { g.setOutputGain (b ? 20.0f : -20.0f); } },
    };

    for (const auto& c : cases)
    {
        const auto make = []
        {
            auto g = std::make_unique<Module>();
            g->prepare ({ 44100.0, 512, 2 });
            return g;
        };
        EXPECT_LE (chain_test::stepClickDb (make, c.set), 6.0) << c.name;
    }
}

TEST (GainModule, SwitchedOnAfterARestItCarriesOnWithoutOldAudio)
{
    // With neutral settings the module is its look-ahead delay, on, off and in between: after a rest
    // through other audio, the switch back on must pass the input on exactly, at every block size, whether
    // the limiter (a quiet signal stays under it) is heard or not.
    struct Case
    {
        bool limit;
        int blockSize;
    };
    for (const auto c : { Case { false, 256 }, Case { true, 256 }, Case { true, 64 }, Case { false, 100 } })
    {
        auto g = preparedGain();
        g->setLimit (c.limit);
        auto before = sine (330.0, rate, 8192, 10.0f); // loud: fills the limiter with audio never to return
        runInBlocks (*g, before, c.blockSize);

        g->setBypassSmooth (false);
        const auto input = sine (220.0, rate, 16384, 0.4f);
        auto buffer = input;
        const int half = 8192 / c.blockSize * c.blockSize;
        juce::AudioBuffer<float> restPart (buffer.getArrayOfWritePointers(), 2, half);
        runInBlocks (*g, restPart, c.blockSize);
        g->setBypassSmooth (true);
        juce::AudioBuffer<float> onPart (buffer.getArrayOfWritePointers(), 2, half, 16384 - half);
        runInBlocks (*g, onPart, c.blockSize);

        // From the end of the switch-off crossfade, in which the limiter still eased the loud audio's peaks.
        const int latency = g->getLatencyInSamples();
        for (int i = latency + 1024; i < 16384; ++i)
            ASSERT_NEAR (buffer.getSample (0, i), input.getSample (0, i - latency), 1.0e-6f)
                << "limit " << c.limit << ", block " << c.blockSize << ", sample " << i;
    }
}

// After loud material through the limiter, a restarted module renders what a new one does, to the bit: nothing of
// the old audio or its gains is left in the look-ahead.
TEST (GainModule, AfterLoudMaterialARestartRendersAsANewOne)
{
    for (const int blockSize : { 32, 100, 2048 })
        for (const double sampleRate : { 48000.0, 192000.0 })
        {
            SCOPED_TRACE (std::to_string (blockSize) + " at " + std::to_string ((int) sampleRate));
            const auto make = [&]
            {
                auto g = std::make_unique<GainProcessor>();
                g->setLimit (true);
                g->prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
                return g;
            };
            const auto input = sine (220.0, sampleRate, 8192, 3.0f);
            auto expected = input;
            runInBlocks (*make(), expected, blockSize);

            auto used = make();
            auto loud = sine (330.0, sampleRate, 6000, 10.0f);
            runInBlocks (*used, loud, blockSize);
            used->restart();
            auto actual = input;
            runInBlocks (*used, actual, blockSize);
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (actual.getSample (0, i), expected.getSample (0, i)) << i;
        }
}

// Off after loud material, reset by the host while off (its dry path then reads as silence) and switched on: the
// module plays what a new one does that rested through the same blocks and switched on at the same one, to the
// bit. Its catch-up replays the dry path's history into the limiter; not a sample from before the reset may be in
// it (with blocks of the prepared size that replay reads the whole dry path, its oldest place included).
TEST (GainModule, SwitchedOnAfterARestAndAResetItPlaysAsANewModule)
{
    struct Case
    {
        int preparedBlock, blockSize, offBlocks; // blocks still off after the reset
    };
    for (const auto c : { Case { 256, 256, 0 }, Case { 256, 256, 1 }, Case { 64, 64, 0 }, Case { 64, 64, 3 },
                          Case { 100, 100, 0 }, Case { 256, 64, 0 }, Case { 256, 100, 2 } })
    {
        SCOPED_TRACE ("prepared for " + std::to_string (c.preparedBlock) + ", blocks of " +
                      std::to_string (c.blockSize) + ", on after " + std::to_string (c.offBlocks));
        const auto make = [&] (bool on)
        {
            auto g = std::make_unique<GainProcessor>();
            g->setLimit (true);
            g->setBypass (on);
            g->prepare ({ rate, (juce::uint32) c.preparedBlock, 2 });
            return g;
        };
        // Off through offBlocks blocks, then on: a quiet tone the limiter leaves alone unless it heard old audio.
        const auto playAfterReset = [&] (GainProcessor& g)
        {
            auto buffer = sine (220.0, rate, 16384, 0.4f);
            for (int start = 0, block = 0; start < buffer.getNumSamples(); start += c.blockSize, ++block)
            {
                if (block == c.offBlocks)
                    g.setBypassSmooth (true);
                const int n = std::min (c.blockSize, buffer.getNumSamples() - start);
                float* channels[2] = { buffer.getWritePointer (0, start), buffer.getWritePointer (1, start) };
                g.process (channels, channels, n, 2, 2);
            }
            return buffer;
        };

        const auto expected = playAfterReset (*make (false));

        auto used = make (true);
        auto loud = sine (330.0, rate, 8192, 10.0f);
        runInBlocks (*used, loud, c.blockSize);
        used->setBypassSmooth (false);
        auto rest = sine (330.0, rate, 8192, 10.0f); // the dry path fills with loud audio while the stages rest
        runInBlocks (*used, rest, c.blockSize);
        used->reset();
        const auto actual = playAfterReset (*used);

        // Counted over both channels: how much of the render, and how loud, the old audio changed.
        int differing = 0, first = -1;
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                if (actual.getSample (ch, i) != expected.getSample (ch, i))
                {
                    first = differing++ == 0 ? i : first;
                    largest = std::max (largest, std::abs (actual.getSample (ch, i) - expected.getSample (ch, i)));
                }
        EXPECT_EQ (differing, 0) << "from sample " << first << ", by up to " << largest;
    }
}

// Still for seconds, the module meets a sound as a new one does, started again just before it or not: the types'
// crossfades, the drive, blend and output ramps and the limiter stand where silence leaves them.
TEST (GainModule, AStillModuleStartedOrNotMeetsASoundAsANewOne)
{
    struct Case
    {
        int type;
        float mix;
        bool limit;
    };
    for (const auto c : { Case { 0, 100.0f, true }, Case { 1, 100.0f, true }, Case { 2, 60.0f, false },
                          Case { 3, 100.0f, true }, Case { 4, 40.0f, true } })
    {
        SCOPED_TRACE ("type " + std::to_string (c.type) + ", mix " + std::to_string ((int) c.mix) +
                      (c.limit ? ", limit" : ""));
        const std::function<std::unique_ptr<GainProcessor>()> make = [c]
        {
            auto g = std::make_unique<GainProcessor>();
            g->setType (c.type);
            g->setDrive (70.0f);
            g->setSaturationMix (c.mix);
            g->setOutputGain (6.0f);
            g->setLimit (c.limit);
            g->prepare ({ still_start::rate, (juce::uint32) still_start::blockSize, 2 });
            return g;
        };
        still_start::expectStillStartsAsNew<GainProcessor> (make, [] (GainProcessor& g) { g.restart(); });
        still_start::expectStillStartsAsNew<GainProcessor> (make, [] (GainProcessor& g) { g.restartModulators(); });
        // A host reset while still, then the start of a chain that took nothing but silence since it last started.
        still_start::expectStillStartsAsNew<GainProcessor> (make,
                                                            [] (GainProcessor& g)
                                                            {
                                                                g.reset();
                                                                g.restartModulators();
                                                            });
    }
}

// Type, drive, blend and output gain moved while the module stood still and ran no block: started again, it meets
// a sound at the new settings, as a new module does, with no glide from the old ones.
TEST (GainModule, AStartMeetsSettingsMovedWhileStillAtTheirTargets)
{
    const auto maker = [] (int type, float drive, float mix, float gain)
    {
        return std::function<std::unique_ptr<GainProcessor>()> (
            [=]
            {
                auto g = std::make_unique<GainProcessor>();
                g->setType (type);
                g->setDrive (drive);
                g->setSaturationMix (mix);
                g->setOutputGain (gain);
                g->setLimit (true);
                g->prepare ({ still_start::rate, (juce::uint32) still_start::blockSize, 2 });
                return g;
            });
    };
    still_start::expectStartMeetsTheNewSettings<GainProcessor> (
        maker (2, 20.0f, 50.0f, 0.0f),
        [] (GainProcessor& g)
        {
            g.setType (3);
            g.setDrive (70.0f);
            g.setSaturationMix (100.0f);
            g.setOutputGain (6.0f);
        },
        maker (3, 70.0f, 100.0f, 6.0f), [] (GainProcessor& g) { g.restart(); });
}
