/*
 * Tests for juce::QELCompressor and juce::QELEnvelopeDetector that pin the static gain curve,
 * attack, release, hold, the amount ramp, range, make-up, bypass, channel handling, key filters
 * and numeric behaviour after long silence. Most tests use heldKeyGainDb, which feeds unit samples
 * with a constant key, so each output sample equals the gain applied. Every test builds fresh
 * compressors, so no state passes between tests. The last test requires the block entry points to
 * match repeated per-sample calls bit for bit, signed zeros included, for several settings and
 * block sizes.
 */
#include "dsp/dynamics/QELCompressor.h"

#include "dsp/DynamicsSignals.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>

namespace
{
using namespace dynamics_signals;

// At this rate 441 samples are 10 ms, 4410 are 100 ms and 2205 are 50 ms, figures the timing tests
// below rely on.
constexpr double rate = 44100.0;

/** Sets a compressor to 44.1 kHz with an envelope that follows its target at once. */
void makeInstant (juce::QELCompressor& compressor)
{
    compressor.setSampleRate (rate);
    // With attack and release off, the gain after a few held samples sits on the static curve,
    // which lets tests compare it with exact dB values.
    compressor.setAttackEnabled (false);
    compressor.setReleaseEnabled (false);
}

/** Runs a held key through the compressor and returns the gain in dB it applies to a unit sample. */
float heldKeyGainDb (juce::QELCompressor& compressor, float keyDb, int numSamples = 8)
{
    float gainDb = 0.0f;
    // Only the last sample's gain is returned; the earlier samples just advance the envelope, hold
    // counter and ramps.
    for (int i = 0; i < numSamples; ++i)
    {
        float sample = 1.0f;
        // Each pass restarts from 1.0f, so the output is the linear gain itself, which levelToDb
        // turns into dB.
        compressor.processSingleSampleMono (sample, dbToLevel (keyDb));
        gainDb = (float) levelToDb (sample);
    }
    return gainDb;
}

//==============================================================================
TEST (QELEnvelopeDetector, CoefficientIsOnePoleOfTheTimeConstant)
{
    struct Case
    {
        float ms;
        double sampleRate;
        float coef;
    };
    // Expected coefficient is exp(-1000 / (ms * sampleRate)): 10 ms at 44100 Hz gives exp(-1000 /
    // 441000), about 0.99773. A time constant of 0 ms must give 0.
    const Case cases[] = {
        { 10.0f, 44100.0, (float) std::exp (-1000.0 / 441000.0) },
        { 100.0f, 48000.0, (float) std::exp (-1000.0 / 4800000.0) },
        { 0.0f, 48000.0, 0.0f }, // no smoothing
    };

    for (const auto& c : cases)
    {
        juce::QELEnvelopeDetector detector;
        detector.setSampleRate (c.sampleRate);
        detector.setTc (c.ms);
        EXPECT_FLOAT_EQ (detector.coef.load(), c.coef) << c.ms << " ms at " << c.sampleRate;
    }

    // A detector built with a 10 ms time constant must still give a coefficient of 0 when the
    // sample rate is 0.
    juce::QELEnvelopeDetector detector (10.0f);
    detector.setSampleRate (0.0);
    EXPECT_EQ (detector.coef.load(), 0.0f);
}

TEST (QELCompressor, StaticCurveOfHardAndSoftKnees)
{
    struct Case
    {
        float kneeDb, ratio, thresholdDb, keyDb, gainDb;
    };
    // The reduction is the overshoot times (ratio - 1): 10 dB over at 0.25 gives 10 * -0.75 =
    // -7.5. In a 10 dB soft knee it is (overshoot + 5)^2 / 20 times (ratio - 1): at the threshold
    // 25 / 20 = 1.25, at -15 dB 100 / 20 = 5. The knee spans threshold ± 5 dB, so -25.1 dB lies
    // just below it.
    const Case cases[] = {
        { 0.0f, 0.25f, -20.0f, -10.0f, -7.5f },  // 10 dB over at 4:1
        { 0.0f, 0.25f, -20.0f, -25.0f, 0.0f },   // below the threshold
        { 0.0f, 1.0f, -20.0f, 0.0f, 0.0f },      // ratio 1 never compresses
        { 10.0f, 0.0f, -20.0f, -20.0f, -1.25f }, // in the knee: (0 + 5)^2 / 20
        { 10.0f, 0.0f, -20.0f, -15.0f, -5.0f },  // top of the knee
        { 10.0f, 0.0f, -20.0f, -25.1f, 0.0f },   // below the knee
        { 10.0f, 0.5f, -20.0f, 0.0f, -10.0f },   // above the knee
    };

    for (const auto& c : cases)
    {
        juce::QELCompressor compressor;
        makeInstant (compressor);
        compressor.knee = c.kneeDb;
        compressor.setRatio (c.ratio);
        compressor.setThresh (c.thresholdDb);
        EXPECT_NEAR (heldKeyGainDb (compressor, c.keyDb), c.gainDb, 1.0e-4)
            << "knee " << c.kneeDb << " ratio " << c.ratio << " key " << c.keyDb;
    }
}

// Attack is off but release keeps its setting, so a falling key releases gradually.
TEST (QELCompressor, MeterReadsTheReductionAndZeroAtOnceBelowAHardThreshold)
{
    juce::QELCompressor compressor;
    compressor.setSampleRate (rate);
    compressor.setThresh (-20.0f);
    compressor.setRatio (0.25f);
    compressor.setAttackEnabled (false);

    // At key -10 dB and threshold -20 dB with ratio 0.25 the instant attack gives -7.5 dB, and the
    // meter must report it.
    heldKeyGainDb (compressor, -10.0f);
    EXPECT_NEAR (compressor.getLastGRDB(), -7.5f, 1.0e-4);

    // The key drops below the threshold: the meter reads 0 while the release still reduces the audio.
    const float gainDb = heldKeyGainDb (compressor, -40.0f, 100);
    // The meter must read 0 dB while the audio is still releasing, 100 samples (about 2.3 ms)
    // after the key fell below the threshold.
    EXPECT_EQ (compressor.getLastGRDB(), 0.0f);
    EXPECT_LT (gainDb, -3.0f);
}

// Key -10 dB against threshold -30 dB with ratio 0 targets -20 dB of reduction.
TEST (QELCompressor, AttackAndReleaseFollowTheirTimeConstants)
{
    juce::QELCompressor compressor;
    compressor.setSampleRate (rate);
    compressor.setThresh (-30.0f);
    compressor.setRatio (0.0f);
    compressor.setAttack (10.0f);
    compressor.setRelease (100.0f);

    // 20 dB over: after one attack time the reduction has covered 1 - 1/e of the step.
    const float afterAttack = heldKeyGainDb (compressor, -10.0f, 441);
    // 441 samples are one 10 ms attack time: -20 * (1 - 1/e), about -12.64 dB.
    EXPECT_NEAR (afterAttack, -20.0f * (1.0f - std::exp (-1.0f)), 0.01);

    // One second at the loud key lets the reduction settle at -20 dB before the release is
    // measured.
    heldKeyGainDb (compressor, -10.0f, 44100);
    const float afterRelease = heldKeyGainDb (compressor, -60.0f, 4410);
    // After 4410 samples, one 100 ms release time, the reduction has decayed to -20 / e, about
    // -7.36 dB.
    EXPECT_NEAR (afterRelease, -20.0f * std::exp (-1.0f), 0.01);
}

TEST (QELCompressor, HoldKeepsTheReductionAfterEveryAttackStep)
{
    juce::QELCompressor compressor;
    // holdMs is set before setSampleRate, after which holdSamples must be 50 ms * 48 samples per
    // ms = 2400.
    compressor.holdMs = 50.0f;
    compressor.setSampleRate (48000.0);
    compressor.setThresh (-30.0f);
    compressor.setRatio (0.0f);
    compressor.setAttackEnabled (false);
    compressor.setReleaseEnabled (false);
    EXPECT_EQ (compressor.holdSamples, 2400);

    // A single loud sample sets -20 dB at once, since attack is off.
    heldKeyGainDb (compressor, -10.0f, 1);
    // Hold keeps the full reduction for 2400 quiet samples.
    EXPECT_NEAR (heldKeyGainDb (compressor, -60.0f, 2400), -20.0f, 1.0e-4);
    // On sample 2401 the hold has run out, and with release off the gain jumps back to 0 dB.
    EXPECT_NEAR (heldKeyGainDb (compressor, -60.0f, 1), 0.0f, 1.0e-4);
}

TEST (QELCompressor, AmountScalesTheReductionAndMovesOver50Ms)
{
    juce::QELCompressor compressor;
    makeInstant (compressor);
    compressor.setThresh (-20.0f);
    compressor.setRatio (0.0f);
    // The amount ramp takes 50 ms: 2205 steps at 44.1 kHz and, as checked below, 2400 at 48 kHz.
    EXPECT_EQ (compressor.amountRamp.getRampSteps(), 2205);

    // At the default amount the reduction would be -10 dB (10 dB over, ratio 0); a target of 50
    // must land on -5 dB.
    compressor.amountRamp.setTargetValue (50.0f);
    // Halfway through the ramp the gain must lie between the old -10 dB and the new -5 dB, here
    // bounded to the range -10 to -7.
    const float midway = heldKeyGainDb (compressor, -10.0f, 1102);
    EXPECT_GT (midway, -10.0f);
    EXPECT_LT (midway, -7.0f);
    // 1102 + 1103 = 2205 samples completes the ramp, after which the reduction is -5 dB and amount
    // reads 50.
    EXPECT_NEAR (heldKeyGainDb (compressor, -10.0f, 1103), -5.0f, 1.0e-4);
    EXPECT_EQ (compressor.amount, 50.0f);

    juce::QELCompressor at48k;
    at48k.setSampleRate (48000.0);
    EXPECT_EQ (at48k.amountRamp.getRampSteps(), 2400);
}

TEST (QELCompressor, RangeFloorsTheReduction)
{
    struct Case
    {
        float rangeDb, gainDb;
    };
    // The key is 40 dB over with ratio 0, which asks for -40 dB: a -6 dB range floors it at -6,
    // while a -100 dB range leaves -40.
    const Case cases[] = { { -6.0f, -6.0f }, { -100.0f, -40.0f } };

    for (const auto& c : cases)
    {
        juce::QELCompressor compressor;
        makeInstant (compressor);
        compressor.setThresh (-40.0f);
        compressor.setRatio (0.0f);
        compressor.rangeDb = c.rangeDb;
        EXPECT_NEAR (heldKeyGainDb (compressor, 0.0f), c.gainDb, 1.0e-3) << c.rangeDb;
    }

    juce::QELCompressor compressor;

    makeInstant (compressor);
    // setRange sets both fields: 0.5 must give rangeDb of exactly -12 and a ratio of 0.505.
    compressor.setRange (0.5f);
    EXPECT_EQ (compressor.rangeDb.load(), -12.0f);
    EXPECT_FLOAT_EQ (compressor.getRatio(), 0.505f);
}

TEST (QELCompressor, MakeUpFollowsRatioThresholdAndAmount)
{
    juce::QELCompressor compressor;
    makeInstant (compressor);
    compressor.setThresh (-40.0f);
    compressor.setRatio (0.02f);
    compressor.autoMakeup = true;
    // The key is below the threshold, so the whole gain is make-up: 19.6 dB is half of 40 * (1 -
    // 0.02).
    EXPECT_NEAR (heldKeyGainDb (compressor, -60.0f), 19.6f, 1.0e-3);

    compressor.makeupScale = 0.5f;
    // makeupScale of 0.5 halves the make-up to 9.8 dB.
    EXPECT_NEAR (heldKeyGainDb (compressor, -60.0f), 9.8f, 1.0e-3);

    compressor.makeupFromThreshold = true;
    // With makeupFromThreshold the make-up is the threshold's full 40 dB, even with makeupScale
    // still 0.5.
    EXPECT_NEAR (heldKeyGainDb (compressor, -60.0f), 40.0f, 1.0e-3);
}

TEST (QELCompressor, SilentKeyAndBypassLeaveTheAudioAlone)
{
    juce::QELCompressor compressor;
    makeInstant (compressor);
    compressor.setThresh (-80.0f);
    compressor.setRatio (0.0f);
    // A -200 dB key stays below the -80 dB threshold, so the gain must be exactly unity.
    EXPECT_NEAR (heldKeyGainDb (compressor, -200.0f), 0.0f, 1.0e-6);

    heldKeyGainDb (compressor, -10.0f);
    // The meter holds the -10 dB reduction from the loud key; bypass must leave both the samples
    // and this reading unchanged.
    const float meter = compressor.getLastGRDB();
    compressor.bypassed = true;
    float left = 0.5f, right = -0.25f;
    compressor.processSingleSampleStereo (left, right, 1.0f, 1.0f);
    EXPECT_EQ (left, 0.5f);
    EXPECT_EQ (right, -0.25f);
    EXPECT_EQ (compressor.getLastGRDB(), meter);
}

TEST (QELCompressor, BlockLinksAStereoPairAndOtherwiseProcessesChannelZeroOnly)
{
    constexpr int numSamples = 64;

    for (int channels : { 1, 2, 3 })
    {
        juce::QELCompressor compressor;
        makeInstant (compressor);
        compressor.setThresh (-20.0f);
        compressor.setRatio (0.0f);

        // Channel 0 holds 0 dB against a -20 dB threshold, so the target is -20 dB; the other
        // channels hold a quiet 0.01.
        std::vector<std::vector<float>> audio ((size_t) channels, std::vector<float> (numSamples, 0.01f));
        std::fill (audio[0].begin(), audio[0].end(), 1.0f); // loud left, quiet others
        std::vector<float*> pointers;
        for (auto& channel : audio)
            pointers.push_back (channel.data());

        // Input and output pointers are the same, so the block is processed in place.
        compressor.process (pointers.data(), pointers.data(), numSamples, channels, channels);

        EXPECT_NEAR (levelToDb (audio[0].back()), -20.0, 1.0e-3) << channels;
        if (channels == 2)
        {
            // Dividing by the 0.01 input gives the gain: with two channels the quiet right follows
            // the left's -20 dB.
            EXPECT_NEAR (levelToDb (audio[1].back() / 0.01), -20.0, 1.0e-3); // linked
        }
        if (channels == 3)
        {
            // With three channels only channel 0 is processed, so channel 1 keeps its input bit
            // for bit.
            EXPECT_EQ (audio[1].back(), 0.01f); // untouched
        }
    }
}

TEST (QELCompressor, KeyHighPassIgnoresLowRumble)
{
    auto reductionOf50HzDb = [] (float highPassHz)
    {
        juce::QELCompressor compressor;
        compressor.setSampleRate (rate);
        compressor.setThresh (-40.0f);
        compressor.setRatio (0.0f);
        compressor.setSCHP (highPassHz);
        // Half a second of 50 Hz at amplitude 0.5 (about -6 dB) is well above the -40 dB threshold
        // unless the key filter removes it.
        auto audio = sine (50.0, rate, 0.5f, 22050);
        for (auto& sample : audio)
            compressor.processSingleSampleMono (sample);
        // Only the second half is measured, so attack transients and filter start-up are excluded.
        return levelToDb (peak (audio, 11025) / 0.5);
    };

    EXPECT_LT (reductionOf50HzDb (0.0f), -15.0);
    // A 1 kHz key high-pass takes the 50 Hz key below the threshold, leaving under 1 dB of
    // reduction.
    EXPECT_GT (reductionOf50HzDb (1000.0f), -1.0);
}

TEST (QELCompressor, EmphasisShelvesTiltTheKey)
{
    struct Case
    {
        int mode;
        double hz, gainDb;
    };
    const Case cases[] = {
        { 0, 20.0, 0.0 }, { 1, 20.0, -12.0 }, { 1, 15000.0, 12.0 }, { 2, 20.0, -12.0 }, { 2, 15000.0, 12.0 },
    };

    for (const auto& c : cases)
    {
        juce::QELCompressor compressor;
        compressor.setSampleRate (rate);
        compressor.emphasisMode = c.mode;
        auto key = sine (c.hz, rate, 0.1f, 44100);
        for (auto& sample : key)
        {
            float right = sample;
            // processSidechainFilters works on the key in place; only the left copy is measured.
            compressor.processSidechainFilters (sample, right);
        }
        // Peaks are taken from the second half second, after the filters have settled.
        EXPECT_NEAR (levelToDb (peak (key, 22050) / 0.1), c.gainDb, 0.5) << c.mode << " at " << c.hz;
    }
}

TEST (QELCompressor, LongSilenceAfterNoiseLeavesNoDenormalsOrNaN)
{
    juce::QELCompressor compressor;
    compressor.setSampleRate (48000.0);
    compressor.setThresh (-30.0f);
    compressor.setRatio (0.1f);
    compressor.setSCHP (80.0f);
    compressor.setSCLP (12000.0f);
    compressor.emphasisMode = 1;

    juce::Random random (7);
    std::vector<float> left (96000, 0.0f), right (96000, 0.0f);
    // 0.1 s of seeded noise at 48 kHz, followed by 1.9 s of exact silence.
    for (int i = 0; i < 4800; ++i)
    {
        left[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
        right[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
    }
    for (size_t i = 0; i < left.size(); ++i)
        compressor.processSingleSampleStereo (left[i], right[i]);

    EXPECT_TRUE (finiteAndNormal (left.data(), (int) left.size()));
    // After the noise the outputs must be exact zeros, and the envelope must still be a normal
    // float.
    EXPECT_EQ (peak (left, 4800), 0.0);
    EXPECT_EQ (peak (right, 4800), 0.0);
    EXPECT_TRUE (std::isnormal (compressor.envelope));
}

//==============================================================================
/** A vocal-like test signal: a 3 kHz tone whose level swells from silence to full scale and back, over noise
    bursts, with stretches of exact silence. */
std::vector<float> swellingSignal (int numSamples)
{
    std::vector<float> audio ((size_t) numSamples);
    juce::Random random (7);
    for (int i = 0; i < numSamples; ++i)
    {
        // sin^2 peaks every 6000 samples, going from silence to full scale and back.
        const double swell = std::pow (std::sin (juce::MathConstants<double>::pi * i / 6000.0), 2.0);
        // Samples 9000 to 11999, 24000 to 26999 and so on in each 15000 are silent.
        const bool silent = (i / 3000) % 5 == 3;
        const double tone = std::sin (juce::MathConstants<double>::twoPi * 3000.0 * i / rate);
        // Noise is added over the first 1500 of every 4500 samples; seed 7 makes every call return
        // the same signal.
        const double noise = (i / 1500) % 3 == 0 ? 0.3 * (random.nextFloat() * 2.0f - 1.0f) : 0.0;
        // The silence alternates the signs of zero, which every gain must keep.
        audio[(size_t) i] = silent ? (i % 2 == 0 ? 0.0f : -0.0f) : (float) (swell * tone + noise);
    }
    return audio;
}

/** True when two samples are the same float, sign of zero included. */
bool sameBits (float a, float b)
{
    // Comparing bit patterns makes 0.0f and -0.0f differ, so a gain that flips the sign of zero is
    // counted as a mismatch.
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

TEST (QELCompressor, BlocksGiveTheSamplesOfThePerSampleCalls)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::QELCompressor&)> setUp;
        bool driven; // amount targets and thresholds per sample
    };
    const Case cases[] = {
        { "fast hard knee with make-up",
          [] (auto& c)
          {
              c.setAttack (0.01f);
              c.setThresh (-40.0f);
              c.setRatio (0.02f);
              c.autoMakeup.store (true);
          },
          false },
        { "soft knee, range, hold and slow release",
          [] (auto& c)
          {
              c.holdMs = 5.0f;
              // setSampleRate is called again after holdMs so that the hold is converted to
              // samples.
              c.setSampleRate (rate);
              c.knee.store (12.0f);
              c.setThresh (-24.0f);
              c.setRange (0.5f);
              c.setSlowReleaseEnabled (true);
              c.autoMakeup.store (true);
              c.makeupFromThreshold.store (true);
          },
          false },
        { "key filters, emphasis and attack lag",
          [] (auto& c)
          {
              c.setSCHP (200.0f);
              c.setSCLP (5000.0f);
              c.emphasisMode = 2;
              c.limitAttackLag = true;
              c.setThresh (-30.0f);
              c.setRatio (0.25f);
          },
          false },
        { "amount and threshold driven per sample",
          [] (auto& c)
          {
              c.setAttack (5.0f);
              c.setRelease (10.0f);
              c.setRatio (0.01f);
              c.rangeDb.store (-80.0f);
              c.autoMakeup.store (true);
          },
          true },
        { "adaptive and crest-factor releases",
          [] (auto& c)
          {
              c.setThresh (-30.0f);
              c.autoRelease = true;
              c.adaptiveRelease = true;
          },
          false },
    };

    constexpr int numSamples = 30000;
    const auto input = swellingSignal (numSamples);
    std::vector<float> amountTargets ((size_t) numSamples), thresholds ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // Amount targets swap between 100 and 0 every 700 samples, and the threshold falls from 0
        // to -80 dB over 20000 samples and then holds.
        amountTargets[(size_t) i] = (i / 700) % 2 == 0 ? 100.0f : 0.0f;
        thresholds[(size_t) i] = -80.0f * (float) std::min (1.0, i / 20000.0);
    }

    for (const auto& c : cases)
    {
        // 37 and 512 do not divide 30000, so each run ends on a partial block; size 1 checks
        // per-call state.
        for (int blockSize : { 1, 37, 64, 512 })
        {
            juce::QELCompressor perSample, block;
            for (auto* compressor : { &perSample, &block })
            {
                compressor->setSampleRate (rate);
                c.setUp (*compressor);
            }

            auto expected = input;
            for (int i = 0; i < numSamples; ++i)
            {
                // The per-sample path sets the amount target and threshold before each sample,
                // which the array form of processMonoBlock must reproduce.
                if (c.driven)
                {
                    perSample.amountRamp.setTargetValue (amountTargets[(size_t) i]);
                    perSample.setThresh (thresholds[(size_t) i]);
                }
                perSample.processSingleSampleMono (expected[(size_t) i]);
            }

            auto actual = input;
            for (int start = 0; start < numSamples; start += blockSize)
            {
                // The final block is shortened to the samples left.
                const int n = std::min (blockSize, numSamples - start);
                if (c.driven)
                    block.processMonoBlock (actual.data() + start, amountTargets.data() + start,
                                            thresholds.data() + start, n);
                else
                    block.processMonoBlock (actual.data() + start, n);
            }

            int mismatches = 0;
            for (size_t i = 0; i < expected.size(); ++i)
                mismatches += sameBits (expected[i], actual[i]) ? 0 : 1;
            EXPECT_EQ (mismatches, 0) << c.name << ", blocks of " << blockSize;
            // The meter and the envelope after the last block must also agree, not only the audio.
            EXPECT_EQ (block.getLastGRDB(), perSample.getLastGRDB()) << c.name;
            EXPECT_EQ (block.envelope, perSample.envelope) << c.name;

            // The driven case has no stereo block form here, so it skips the stereo comparison.
            if (c.driven)
                continue;

            // A stereo pair, the right channel a quieter echo of the left.
            juce::QELCompressor pairs, stereoBlock;
            for (auto* compressor : { &pairs, &stereoBlock })
            {
                compressor->setSampleRate (rate);
                c.setUp (*compressor);
            }
            std::vector<float> right ((size_t) numSamples);
            for (int i = 0; i < numSamples; ++i)
                right[(size_t) i] = 0.7f * input[(size_t) ((i + 333) % numSamples)];

            auto expectedLeft = input, expectedRight = right;
            for (size_t i = 0; i < expectedLeft.size(); ++i)
                pairs.processSingleSampleStereo (expectedLeft[i], expectedRight[i]);

            auto actualLeft = input, actualRight = right;
            for (int start = 0; start < numSamples; start += blockSize)
            {
                const int n = std::min (blockSize, numSamples - start);
                stereoBlock.processStereoBlock (actualLeft.data() + start, actualRight.data() + start, n);
            }

            mismatches = 0;
            for (size_t i = 0; i < expectedLeft.size(); ++i)
                mismatches +=
                    sameBits (expectedLeft[i], actualLeft[i]) && sameBits (expectedRight[i], actualRight[i]) ? 0 : 1;
            EXPECT_EQ (mismatches, 0) << c.name << ", stereo blocks of " << blockSize;
            EXPECT_EQ (stereoBlock.getLastGRDB(), pairs.getLastGRDB()) << c.name;
        }
    }
}
} // namespace
