#include "dsp/dynamics/QELGate.h"

#include "dsp/DynamicsSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
using namespace dynamics_signals;

constexpr double rate = 48000.0;

/** Runs a held key through the gate and returns the gain in dB it applies to a unit sample. */
double heldKeyGainDb (juce::QELGate& gate, float key, int numSamples = 8)
{
    double gainDb = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        float sample = 1.0f;
        gate.processSingleSampleMono (sample, key);
        gainDb = levelToDb (sample);
    }
    return gainDb;
}

TEST (QELGate, HeldKeysSettleOnTheExpanderCurve)
{
    struct Case
    {
        float thresholdDb, ratio, rangeDb;
        double keyDb, gainDb;
    };
    const Case cases[] = {
        { -50.0f, 0.01f, -100.0f, -60.0, -9.9 },   // 10 dB short, 0.99 dB per dB
        { -50.0f, 0.01f, -100.0f, -40.0, 0.0 },    // above the threshold: open
        { -50.0f, 0.5f, -100.0f, -70.0, -10.0 },   // 2:1 expansion
        { -50.0f, 0.0f, -6.0f, -70.0, -6.0 },      // range floor
        { -50.0f, 0.5f, -100.0f, -1000.0, -25.0 }, // silent key reads -100 dB: (-100 + 50) * 0.5
        { 0.0f, 0.0f, -100.0f, -1000.0, -1000.0 }, // a shortfall of 100 dB or more: closed to 0
    };

    for (const auto& c : cases)
    {
        juce::QELGate gate;
        gate.setSampleRate (rate);
        gate.setThresh (c.thresholdDb);
        gate.ratio = c.ratio;
        gate.rangeDb = c.rangeDb;
        gate.setAttackEnabled (false);
        gate.setReleaseEnabled (false);

        const float key = c.keyDb <= -1000.0 ? 0.0f : dbToLevel (c.keyDb);
        const double gainDb = heldKeyGainDb (gate, key);

        if (c.gainDb <= -1000.0)
            EXPECT_TRUE (gainDb < -400.0) << gainDb;
        else
            EXPECT_NEAR (gainDb, c.gainDb, 1.0e-3) << "threshold " << c.thresholdDb << " key " << c.keyDb;
    }
}

TEST (QELGate, OpensFastClosesSlowAndReportsItsGain)
{
    juce::QELGate gate;
    gate.setSampleRate (rate);
    gate.setThresh (-40.0f);
    gate.ratio = 0.0f;
    gate.setRelease (50.0f);

    // Attack 1 ms: after 1 ms of a loud key the gate has covered 1 - 1/e of the way open.
    const double opened = heldKeyGainDb (gate, 0.5f, 48);
    EXPECT_NEAR (std::pow (10.0, opened / 20.0), 1.0 - std::exp (-1.0), 1.0e-3);

    heldKeyGainDb (gate, 0.5f, 4800);
    EXPECT_NEAR (gate.lastGainDb.load(), 0.0f, 1.0e-4);

    // Release 50 ms towards -20 dB (a key 20 dB short).
    const double closing = heldKeyGainDb (gate, dbToLevel (-60.0), 2400);
    const double expected = 0.1 + (1.0 - 0.1) * std::exp (-1.0);
    EXPECT_NEAR (std::pow (10.0, closing / 20.0), expected, 1.0e-3);
    EXPECT_NEAR (gate.lastGainDb.load(), closing, 1.0e-3);
}

TEST (QELGate, SlowReleaseFromAFullyOpenGateStaysFinite)
{
    // A fully open gate sits at 0 dB, so the release test divides by a level of 0 dB.
    juce::QELGate gate;
    gate.setSampleRate (rate);
    gate.setThresh (-40.0f);
    gate.ratio = 0.0f;
    gate.setAttackEnabled (false);
    gate.setSlowReleaseEnabled (true);

    heldKeyGainDb (gate, 0.5f);
    const double gainDb = heldKeyGainDb (gate, dbToLevel (-60.0), 480);

    EXPECT_TRUE (gate.useSlowRelease);
    EXPECT_EQ (gate.getRelease(), 1000.0f);
    EXPECT_TRUE (std::isfinite (gainDb));
    EXPECT_LT (gainDb, -0.05);
    EXPECT_GT (gainDb, -1.0); // 10 ms of a 1 s release
}

TEST (QELGateRms, IgnoresAClickThatOpensAPeakGate)
{
    constexpr int numSamples = 2400;
    std::vector<float> click (numSamples, 0.0f);
    click[100] = 0.5f;

    auto openedByClick = [&] (juce::QELGate& gate)
    {
        gate.setSampleRate (rate);
        gate.setThresh (-14.0f);
        gate.ratio = 0.0f;
        gate.setAttackEnabled (false);
        auto left = click, right = click;
        float loudest = 0.0f;
        for (int i = 0; i < numSamples; ++i)
        {
            float l = 0.01f, r = 0.01f; // a quiet bed that shows the gate's gain
            l += left[(size_t) i];
            r += right[(size_t) i];
            gate.processSingleSampleStereo (l, r);
            if (i > 100)
                loudest = std::max (loudest, l);
        }
        return loudest > 0.005f;
    };

    juce::QELGate peakGate;
    juce::QELGateRms rmsGate;
    EXPECT_TRUE (openedByClick (peakGate));
    EXPECT_FALSE (openedByClick (rmsGate));
}

TEST (QELGateRms, KeysOnTheRmsOfBothChannels)
{
    // A sine of amplitude a on both channels has l^2 + r^2 averaging a^2: the key reads a.
    for (const auto& [amplitudeDb, opens] : { std::pair { -34.0, true }, std::pair { -46.0, false } })
    {
        juce::QELGateRms gate;
        gate.setSampleRate (rate);
        gate.setThresh (-40.0f);
        gate.ratio = 0.0f;

        auto left = sine (440.0, rate, dbToLevel (amplitudeDb), 9600);
        auto right = left;
        for (size_t i = 0; i < left.size(); ++i)
            gate.processSingleSampleStereo (left[i], right[i]);

        const double gainDb = levelToDb (peak (left, 4800)) - amplitudeDb;
        if (opens)
            EXPECT_NEAR (gainDb, 0.0, 0.1);
        else
            EXPECT_LT (gainDb, -5.0);
    }
}

TEST (QELGate, LongSilenceLeavesNoDenormalsOrNaN)
{
    juce::QELGateRms gate;
    gate.setSampleRate (rate);
    gate.setThresh (-50.0f);
    gate.ratio = 0.5f;
    gate.rangeDb = -80.0f;

    auto left = sine (200.0, rate, 0.5f, 96000);
    std::fill (left.begin() + 4800, left.end(), 0.0f);
    auto right = left;
    for (size_t i = 0; i < left.size(); ++i)
        gate.processSingleSampleStereo (left[i], right[i]);

    EXPECT_TRUE (finiteAndNormal (left.data(), (int) left.size()));
    EXPECT_EQ (peak (left, 4800), 0.0);
    EXPECT_TRUE (std::isnormal (gate.envelope));
    EXPECT_TRUE (std::isnormal (gate.meanSquare));
}

// The gate takes a key below floorLevel as the -100 dB floor without the logarithm: every such level
// must read exactly that. Every float just below the bound, then a stride through the rest down to zero.
TEST (QELGate, EveryLevelBelowTheFloorLevelReadsTheFloor)
{
    const auto bound = std::bit_cast<std::uint32_t> (juce::QELAttRelEnvelope::floorLevel);
    int misses = 0;
    for (std::uint32_t bits = bound; bits-- > 0;)
    {
        const float level = std::bit_cast<float> (bits);
        misses += juce::QELAttRelEnvelope::levelToDb (level) == -100.0f ? 0 : 1;
        if (bound - bits > (1u << 20))
            bits -= std::min (bits, 97u);
    }
    EXPECT_EQ (misses, 0);
    EXPECT_GT (juce::QELAttRelEnvelope::levelToDb (1.01e-5f), -100.0f);

    // A gate on a key far below the floor settles on the curve's value there: (-100 + 50) * 0.5.
    juce::QELGate gate;
    gate.setSampleRate (rate);
    gate.setThresh (-50.0f);
    gate.ratio = 0.5f;
    gate.setAttackEnabled (false);
    gate.setReleaseEnabled (false);
    EXPECT_NEAR (heldKeyGainDb (gate, 1.0e-9f), -25.0, 1.0e-3);
    gate.setThresh (-60.0f);
    EXPECT_NEAR (heldKeyGainDb (gate, 1.0e-9f), -20.0, 1.0e-3);
    gate.ratio = 0.0f;
    EXPECT_NEAR (heldKeyGainDb (gate, 1.0e-9f), -40.0, 1.0e-3);
}

// The block loop gates every pair (or mono sample) as the per-sample call does, bit for bit, and reads out
// the lowest gain of the block.
TEST (QELGateRms, BlocksGiveTheSamplesOfThePerSampleCalls)
{
    constexpr int numSamples = 24000;
    std::minstd_rand random (5);
    std::uniform_real_distribution<float> hiss (0.0f, 0.05f);
    std::vector<float> left ((size_t) numSamples), right ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // Phrases of tone and hiss at falling levels, with pauses of exact silence.
        const bool pause = (i / 2000) % 3 == 2;
        const float level = std::pow (10.0f, -(float) (i / 6000) * 1.5f);
        left[(size_t) i] = pause ? 0.0f : level * (0.3f * std::sin ((float) i * 0.07f) + hiss (random));
        right[(size_t) i] = 0.6f * left[(size_t) ((i + 77) % numSamples)];
    }

    struct Case
    {
        const char* name;
        std::function<void (juce::QELGateRms&)> setUp;
    };
    const Case cases[] = {
        { "hard gate", [] (auto&) {} },
        { "hold, slow release and a range floor",
          [] (auto& gate)
          {
              gate.holdMs = 4.0f;
              gate.setSampleRate (rate);
              gate.setSlowReleaseEnabled (true);
              gate.rangeDb = -30.0f;
          } },
        { "instant attack and release, no window",
          [] (auto& gate)
          {
              gate.setAttackEnabled (false);
              gate.setReleaseEnabled (false);
              gate.windowDetector.setEnabled (false);
              gate.ratio = 0.5f;
          } },
    };

    for (const auto& c : cases)
        for (const bool stereo : { true, false })
        {
            juce::QELGateRms perSample, block;
            for (auto* gate : { &perSample, &block })
            {
                gate->setSampleRate (rate);
                gate->setRelease (10.0f);
                gate->ratio = 0.0f;
                gate->setThresh (-37.0f);
                c.setUp (*gate);
            }

            auto expectedLeft = left, expectedRight = right;
            std::vector<float> expectedMinima;
            for (int start = 0; start < numSamples; start += 512)
            {
                float minimum = 0.0f;
                for (int i = start; i < std::min (numSamples, start + 512); ++i)
                {
                    float copy = expectedLeft[(size_t) i];
                    perSample.processSingleSampleStereo (expectedLeft[(size_t) i],
                                                         stereo ? expectedRight[(size_t) i] : copy);
                    minimum = std::min (minimum, perSample.lastGainDb.load());
                }
                expectedMinima.push_back (minimum);
            }

            auto actualLeft = left, actualRight = right;
            std::vector<float> actualMinima;
            for (int start = 0; start < numSamples; start += 512)
                actualMinima.push_back (block.processBlock (actualLeft.data() + start,
                                                            stereo ? actualRight.data() + start : nullptr,
                                                            std::min (512, numSamples - start)));

            EXPECT_EQ (std::memcmp (expectedLeft.data(), actualLeft.data(), left.size() * sizeof (float)), 0)
                << c.name << " " << stereo;
            EXPECT_EQ (std::memcmp (expectedRight.data(), actualRight.data(), right.size() * sizeof (float)), 0)
                << c.name << " " << stereo;
            EXPECT_EQ (expectedMinima, actualMinima) << c.name << " " << stereo;
            EXPECT_EQ (block.lastGainDb.load(), perSample.lastGainDb.load()) << c.name;
            EXPECT_EQ (block.envelope, perSample.envelope) << c.name;
            EXPECT_LT (*std::min_element (actualMinima.begin(), actualMinima.end()), -5.0f); // the gate did close
        }
}
} // namespace
