/*
 * Tests the class-A valve stage and the class-B valve pair as block processors. It checks fixed
 * values of their static curves, silence in giving silence out, and odd-harmonic distortion
 * climbing with level while DC stays small. Mono runs must leave the second channel's filter state
 * untouched, and stereo runs must match two single-channel runs bit for bit. Signals are float
 * vectors processed in place by run, in blocks of at most 480 samples at 48 kHz. They are measured
 * by single-frequency correlation over their second half, so start-up transients are left out.
 */
#include "dsp/saturation/ClassAValve.h"
#include "dsp/saturation/ClassBValvePair.h"

#include "dsp/FilterMeasure.h"

#include <gtest/gtest.h>

#include <cstring>

using QEL::ClassAValve;
using QEL::ClassAValveParameters;
using QEL::ClassBValvePair;
using QEL::ClassBValveParameters;

namespace
{
// At 48 kHz a block of 480 is 10 ms, so the one-second tones fill exactly 100 blocks.
constexpr double fs = 48000.0;
constexpr int blockSize = 480;

/** The two class-A records and the pair's record the vocal chain uses. */
ClassAValveParameters chainClassA (bool asymmetric)
{
    ClassAValveParameters p;
    p.conductionThreshold = asymmetric ? 1.0 : 1.5;
    p.dcShiftAmount = asymmetric ? 2.0 : 1.0;
    p.saturation = 2.0;
    p.inputGain = 1.0;
    p.outputGain = 0.8;
    p.invertOutput = false;
    p.asymmetricClip = asymmetric;
    return p;
}

ClassBValveParameters chainClassB (std::uint32_t waveshaper)
{
    ClassBValveParameters p;
    p.waveshaper = waveshaper;
    p.inputGain = 1.0;
    p.outputGain = 0.8;
    return p;
}

// Processes the vector in place as a single channel, passing the same pointer as input and output;
// the final block is shorter when the length is not a multiple of 480.
void run (juce::QELProcessorBase& block, std::vector<float>& signal)
{
    for (size_t start = 0; start < signal.size(); start += blockSize)
    {
        float* channel = signal.data() + start;
        block.process (&channel, &channel, (int) std::min<size_t> (blockSize, signal.size() - start), 1, 1);
    }
}

std::vector<float> sine (double hz, float amplitude, int numSamples)
{
    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (2.0 * FilterMeasure::pi * hz * i / fs);
    return out;
}

/** Magnitude of the component at hz over the samples from..end (a whole number of periods). */
double componentAt (const std::vector<float>& x, double hz, size_t from)
{
    // Correlates with a cosine and a sine at hz and scales by 2/N to get the tone's amplitude. For
    // 200 Hz over the last 24000 samples of a one-second signal that is exactly 100 periods, and
    // every harmonic fits whole periods too, so they do not leak into each other.
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < x.size(); ++i)
    {
        re += x[i] * std::cos (2.0 * FilterMeasure::pi * hz * (double) i / fs);
        im += x[i] * std::sin (2.0 * FilterMeasure::pi * hz * (double) i / fs);
    }
    return 2.0 * std::hypot (re, im) / (double) (x.size() - from);
}

/** Odd-harmonic distortion of a 200 Hz tone: energy of harmonics 3 to 9 over the fundamental's, in dB.
    (A curve with different slopes for the two swings adds even harmonics at every level; the odd ones
    come from the bending and grow with the drive.) */
double distortionDb (const std::vector<float>& out)
{
    // Measures only the second half, after the filters and DC tracking have settled, and sums
    // harmonics 3, 5, 7 and 9 as powers.
    const size_t from = out.size() / 2;
    double harmonics = 0.0;
    for (int k = 3; k <= 9; k += 2)
        harmonics += std::pow (componentAt (out, 200.0 * k, from), 2.0);
    return 10.0 * std::log10 (harmonics / std::pow (componentAt (out, 200.0, from), 2.0));
}

double meanOfLastHalf (const std::vector<float>& x)
{
    double sum = 0.0;
    for (size_t i = x.size() / 2; i < x.size(); ++i)
        sum += x[i];
    // Divides by the number of samples actually summed, which for an odd size is one more than
    // size / 2.
    return sum / (double) (x.size() - x.size() / 2);
}

double peakOfLastHalf (const std::vector<float>& x)
{
    double peak = 0.0;
    for (size_t i = x.size() / 2; i < x.size(); ++i)
        peak = std::max (peak, (double) std::abs (x[i]));
    return peak;
}
} // namespace

TEST (ClassAValve, GridConductionAndClipperAreContinuous)
{
    // Below the 1.5 threshold an input of 1 is scaled by about 0.992; far above it, at 100, the
    // output falls to about 0.447 of the input; a negative input passes unchanged.
    EXPECT_NEAR (ClassAValve::gridConduction (1.0, 1.5), 0.9924837, 1e-7);
    EXPECT_NEAR (ClassAValve::gridConduction (100.0, 1.5) / 100.0, 0.4473253, 1e-7);
    EXPECT_EQ (ClassAValve::gridConduction (-2.0, 1.5), -2.0);

    const ClassAValveParameters defaults;
    const struct
    {
        double d, h;
    } cases[] = { { 4.0, 4.0 },        { 4.0 - 1e-9, 4.0 }, { 4.5, 4.0 },   { 2.75, 3.21875 },     { 1.5, 1.5 },
                  { 1.5 + 1e-9, 1.5 }, { 0.7, 0.7 },        { -1.5, -1.5 }, { -1.5 + 1e-9, -1.5 }, { -3.0, -1.5 } };
    // Each knee at 4, 1.5 and −1.5 is probed a hair to one side to show the default curve has no
    // jump there. The output matches the input at 0.7 and ±1.5 and holds at 4 for 4.5. It holds at
    // −1.5 for −3, and 2.75 lands on 3.21875 in the bend.
    for (const auto& c : cases)
        EXPECT_NEAR (ClassAValve::clip (c.d, defaults), c.h, 1e-8) << c.d;

    // With the asymmetric clip off, ±1 must pass through unchanged to within 1e-15.
    auto symmetric = defaults;
    symmetric.asymmetricClip = false;
    EXPECT_NEAR (ClassAValve::clip (1.0, symmetric), 1.0, 1e-15);
    EXPECT_NEAR (ClassAValve::clip (-1.0, symmetric), -1.0, 1e-15);
}

TEST (ClassAValve, SilenceStaysSilent)
{
    ClassAValve stage;
    stage.prepareToPlay (fs, blockSize);
    std::vector<float> silence (4800, 0.0f);
    run (stage, silence);
    for (float x : silence)
        ASSERT_EQ (x, 0.0f);
    // The tracked DC offset must also stay exactly zero, so silence builds no shift.
    EXPECT_EQ (stage.parameters.dcOffset, 0.0);
}

TEST (ClassAValve, DistortionRisesWithDriveAndDcStaysNearZero)
{
    for (bool asymmetric : { true, false })
    {
        double previousDb = -200.0;
        for (float amplitude : { 0.2f, 1.0f, 5.0f })
        {
            // A new stage for each level, so no filter or tracker state carries over from the
            // previous tone.
            ClassAValve stage;
            stage.setParameters (chainClassA (asymmetric));
            stage.prepareToPlay (fs, blockSize);
            auto signal = sine (200.0, amplitude, (int) fs);
            run (stage, signal);

            const double db = distortionDb (signal);
            // Each fivefold step in level must add more than 3 dB of odd-harmonic distortion, and
            // the mean of the settled half must stay under 1% of its peak.
            EXPECT_GT (db, previousDb + 3.0) << asymmetric << " " << amplitude;
            previousDb = db;
            EXPECT_LT (std::abs (meanOfLastHalf (signal)), 0.01 * peakOfLastHalf (signal))
                << asymmetric << " " << amplitude;
        }
        // At the loudest level, 5.0, the odd harmonics must reach more than −30 dB relative to the
        // fundamental.
        EXPECT_GT (previousDb, -30.0) << asymmetric;
    }
}

TEST (ClassAValve, QuietInputPassesNearlyLinearlyWithTheDefaultsInverted)
{
    ClassAValve stage;
    stage.prepareToPlay (fs, blockSize);
    auto signal = sine (1000.0, 0.01f, 9600);
    const auto input = signal;
    run (stage, signal);
    // Input gain 1.5 and grid factor 0.9924837 below threshold; the clipper's slope is 1 on positive swings and
    // 2/tanh(2) on negative ones, so the fundamental gets their mean; filters flat at 1 kHz; output inverted.
    const double expectedGain = 1.5 * 0.9924837 * (1.0 + 2.0 / std::tanh (2.0)) / 2.0;
    // Numerically 1.5 × 0.9924837 × (1 + 2.0746) / 2 ≈ 2.289; the ratio of the 1 kHz components
    // must lie within 0.02 of it.
    EXPECT_NEAR (componentAt (signal, 1000.0, 4800) / componentAt (input, 1000.0, 4800), expectedGain, 0.02);
    // 1 kHz has a 48-sample period and 4800 is a whole number of them, so sample 4812 is at the
    // input's positive crest, where inversion must put the output below zero.
    EXPECT_LT (signal[4800 + 12] * input[4800 + 12], 0.0f); // a quarter period: opposite signs
}

TEST (ClassAValve, OneChannelUsesOnlyTheFirstChannelsFilters)
{
    ClassAValve stage;
    stage.setParameters (chainClassA (true));
    stage.prepareToPlay (fs, blockSize);
    auto signal = sine (200.0, 1.0f, 4800);
    run (stage, signal);
    // Run in mono, the first channel's DC tracker moves off zero while the second channel's
    // tracker and low-pass history stay at zero.
    EXPECT_NE (stage.dcTrackers[0].z1, 0.0);
    EXPECT_EQ (stage.dcTrackers[1].z1, 0.0);
    EXPECT_EQ (stage.lowPasses[1].biquad.state[QEL::CustomBiquad::x1], 0.0);
}

TEST (ClassBValvePair, SilenceStaysSilentWithEitherWaveshaper)
{
    // Both waveshaper choices, 0 and 1, must map a run of silence to exact zeros.
    for (std::uint32_t waveshaper : { 0u, 1u })
    {
        ClassBValvePair pair;
        pair.setParameters (chainClassB (waveshaper));
        pair.prepareToPlay (fs, blockSize);
        std::vector<float> silence (4800, 0.0f);
        run (pair, silence);
        for (float x : silence)
            ASSERT_EQ (x, 0.0f) << waveshaper;
    }
}

TEST (ClassBValvePair, DistortionRisesWithDriveAndDcStaysNearZero)
{
    for (std::uint32_t waveshaper : { 0u, 1u })
    {
        double previousDb = -200.0;
        // Waveshaper 1 is driven over levels 20 times lower than waveshaper 0, from 0.01 to 0.2.
        // Each level gets a fresh pair, and the same 3 dB climb and DC bound apply.
        const auto amplitudes =
            waveshaper == 1 ? std::vector<float> { 0.01f, 0.05f, 0.2f } : std::vector<float> { 0.2f, 1.0f, 5.0f };
        for (float amplitude : amplitudes)
        {
            ClassBValvePair pair;
            pair.setParameters (chainClassB (waveshaper));
            pair.prepareToPlay (fs, blockSize);
            auto signal = sine (200.0, amplitude, (int) fs);
            run (pair, signal);

            const double db = distortionDb (signal);
            EXPECT_GT (db, previousDb + 3.0) << waveshaper << " " << amplitude;
            previousDb = db;
            EXPECT_LT (std::abs (meanOfLastHalf (signal)), 0.01 * peakOfLastHalf (signal))
                << waveshaper << " " << amplitude;
        }
    }
}

TEST (ClassBValvePair, PolettiLanesBendOppositeSwingsHard)
{
    const ClassBValveParameters p;
    // For +100 the second lane pins at the hard limit. The first keeps at least 80% of the
    // soft-limited value 100·d / (1 + 100·d / softLimit), with d the Poletti drive, and stays
    // above 20.
    const auto [u0Positive, u1Positive] = QEL::ClassBValvePolettiWaveshaper::lanes (100.0, p);
    EXPECT_NEAR (u1Positive, p.hardLimit, 0.01);
    EXPECT_GT (u0Positive, 0.8 * 100.0 * p.polettiDrive / (1.0 + 100.0 * p.polettiDrive / p.softLimit) - 1e-9);
    EXPECT_GT (u0Positive, 20.0);

    // For −100 the roles swap: the first lane pins at the negative hard limit and the second falls
    // below −20.
    const auto [u0Negative, u1Negative] = QEL::ClassBValvePolettiWaveshaper::lanes (-100.0, p);
    EXPECT_NEAR (u0Negative, -p.hardLimit, 0.01);
    EXPECT_LT (u1Negative, -20.0);
}

TEST (ClassBValvePair, PirkleTrackersReportTheHalvesAndOneChannelUsesChannelZero)
{
    ClassBValvePair pair;
    pair.setParameters (chainClassB (0));
    pair.prepareToPlay (fs, blockSize);
    // Amplitude 4 for a full second drives both halves far into grid conduction before the
    // trackers are read.
    auto signal = sine (200.0, 4.0f, 48000);
    run (pair, signal);

    // Grid conduction squashes the peaks of each half, so both tracked halves sit below zero.
    const auto& used = pair.pirkleWaveshapers[0].parameters;
    EXPECT_LT (used.dcLevelPositive, -0.1);
    EXPECT_LT (used.dcLevelNegative, -0.1);
    // Mono use leaves the second waveshaper's tracked level and the second high-pass history at
    // zero.
    EXPECT_EQ (pair.pirkleWaveshapers[1].parameters.dcLevelPositive, 0.0);
    EXPECT_EQ (pair.highPasses[1].biquad.state[QEL::CustomBiquad::x1], 0.0);
}

/** Runs a stereo stage against two copies fed one channel each, over blocks of changing length, and checks the
    stereo outputs equal the single-channel ones bit for bit. */
template <typename Stage, typename Setup> void expectStereoMatchesEachChannelAlone (Setup setup)
{
    // Loud uneven material on two different channels: grid conduction above the threshold, a tracked shift,
    // stretches of silence, and blocks of changing length so the filter states must carry over between calls.
    juce::Random random (7);
    // Half a second at 48 kHz is 24000 samples. The left channel is a 150 Hz tone of amplitude 3
    // with light noise. The right is noise, silenced in every third 2000-sample stretch.
    std::vector<float> left ((size_t) fs / 2), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 3.0f * (float) std::sin (2.0 * FilterMeasure::pi * 150.0 * (double) i / fs) +
                  0.5f * (random.nextFloat() - 0.5f);
        right[i] = (i / 2000) % 3 == 0 ? 0.0f : 0.8f * (random.nextFloat() * 2.0f - 1.0f);
    }

    // Three separate instances, set up and prepared alike; the two mono ones each see only their
    // own channel.
    Stage stereo, leftAlone, rightAlone;
    for (auto* stage : { &stereo, &leftAlone, &rightAlone })
    {
        setup (*stage);
        stage->prepareToPlay (fs, blockSize);
    }

    auto expectedLeft = left, expectedRight = right;
    // Block lengths cycle through 1, 480, 37, 256, 480 and 3, never more than the prepared 480, so
    // state must carry across uneven boundaries.
    const int lengths[] = { 1, 480, 37, 256, 480, 3 };
    size_t start = 0;
    for (int b = 0; start < left.size(); ++b)
    {
        // The last block is cut to whatever remains of the 24000 samples.
        const int n = (int) std::min<size_t> ((size_t) lengths[b % 6], left.size() - start);
        float* both[] = { left.data() + start, right.data() + start };
        // The stereo stage works in place on both channels at once, while each mono stage works in
        // place on its own copy of one channel.
        stereo.process (both, both, n, 2, 2);
        for (auto [stage, signal] :
             { std::pair { &leftAlone, &expectedLeft }, std::pair { &rightAlone, &expectedRight } })
        {
            float* one = signal->data() + start;
            stage->process (&one, &one, n, 1, 1);
        }
        start += (size_t) n;
    }

    // memcmp compares raw bytes, so even a last-bit difference between the stereo and mono outputs
    // fails.
    EXPECT_EQ (std::memcmp (left.data(), expectedLeft.data(), left.size() * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (right.data(), expectedRight.data(), right.size() * sizeof (float)), 0);
}

TEST (ClassBValvePair, StereoPirkleMatchesEachChannelAloneBitForBit)
{
    // The pair is checked in stereo with waveshaper 0.
    expectStereoMatchesEachChannelAlone<ClassBValvePair> ([] (ClassBValvePair& pair)
                                                          { pair.setParameters (chainClassB (0)); });
}

TEST (ClassAValve, StereoMatchesEachChannelAloneBitForBitForBothRecords)
{
    for (bool asymmetric : { false, true })
    {
        SCOPED_TRACE (asymmetric);
        // Both the symmetric and the asymmetric class-A records are checked.
        expectStereoMatchesEachChannelAlone<ClassAValve> ([asymmetric] (ClassAValve& valve)
                                                          { valve.setParameters (chainClassA (asymmetric)); });
    }
}
