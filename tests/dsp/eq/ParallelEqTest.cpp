/*
 * Tests the parallel equalizer, whose expected outputs here are three copies of the input
 * (clarity-shelved, focus-shelved and dry) each weighted 0.33 and summed. It also tests the stereo
 * filter holder. A helper plays a quarter-second stereo sine through any processor in fixed-size
 * blocks and compares RMS over the second half, after the filters have settled. Settings are
 * written before prepare, and each case builds a fresh processor. The last test demands bit-exact
 * agreement with juce::IIRFilter copies, so the mixing order and the block splitting both matter.
 */
#include "dsp/eq/QELRevazezaderParallelEqualizerProcessor.h"
#include "dsp/eq/QELStereoFilterProcessor.h"

#include "dsp/FilterMeasure.h"

#include <gtest/gtest.h>

using juce::QELRevazezaderParallelEqualizerProcessor;

namespace
{
constexpr double fs = 48000.0;
// 480 samples at 48 kHz is 10 ms, the block size the equalizer is prepared for and the helper
// feeds.
constexpr int blockSize = 480;

/** Gain in dB of a stereo sine at hz through a block, run in blocks of blockSize. */
double stereoGainDb (juce::QELProcessorBase& block, double hz)
{
    // 12000 samples, 0.25 s; measuring only from sample 6000 leaves 125 ms for shelf transients to
    // die out.
    const int n = (int) fs / 4;
    juce::AudioBuffer<float> buffer (2, n);
    for (int i = 0; i < n; ++i)
        for (int channel = 0; channel < 2; ++channel)
            buffer.setSample (channel, i, 0.5f * (float) std::sin (2.0 * FilterMeasure::pi * hz * i / fs));
    // Both channels hold the same sine, so channel 1 stands for both in the measurement.
    const double in = buffer.getRMSLevel (1, n / 2, n / 2);

    // 12000 is 25 whole blocks; std::min keeps other lengths from reading past the buffer.
    for (int start = 0; start < n; start += blockSize)
    {
        // The same pointers serve as input and output, so the buffer is processed in place and
        // re-measured.
        float* pointers[2] = { buffer.getWritePointer (0, start), buffer.getWritePointer (1, start) };
        block.process (pointers, pointers, std::min (blockSize, n - start), 2, 2);
    }
    // A gain of 0.99 reads as about -0.087 dB.
    return FilterMeasure::toDb (buffer.getRMSLevel (1, n / 2, n / 2) / in);
}

void prepare (QELRevazezaderParallelEqualizerProcessor& enhancer)
{
    enhancer.prepare ({ fs, (juce::uint32) blockSize, 2 });
}
} // namespace

// With every shelf at unity the three copies are equal, so each frequency comes out at 3·0.33 =
// 0.99.
TEST (ParallelEqualizer, UnityGainsScaleEveryFrequencyBy099)
{
    QELRevazezaderParallelEqualizerProcessor enhancer;
    prepare (enhancer);
    for (double hz : { 50.0, 600.0, 1200.0, 5000.0, 18000.0 })
        EXPECT_NEAR (stereoGainDb (enhancer, hz), FilterMeasure::toDb (0.99), 1e-3) << hz;
}

TEST (ParallelEqualizer, FocusBoostLiftsTheHighsOfItsCopy)
{
    QELRevazezaderParallelEqualizerProcessor enhancer;
    enhancer.focus.gain = 4.0f;
    prepare (enhancer);

    // At 20 Hz the focus shelf is flat, giving (1 + 1 + 1)·0.33; at 20 kHz its copy is lifted
    // fourfold, giving (1 + 4 + 1)·0.33 = 1.98.
    EXPECT_NEAR (stereoGainDb (enhancer, 20.0), FilterMeasure::toDb (0.99), 0.05);
    EXPECT_NEAR (stereoGainDb (enhancer, 20000.0), FilterMeasure::toDb (1.98), 0.1);
}

TEST (ParallelEqualizer, ClarityShelvesFollowModeAndChoices)
{
    // Clarity gain 4: above its shelf the output rises toward (1 + 1 + 4)·0.33 = 1.98 (+5.9 dB); below it, and
    // where no shelf is chosen, it stays at 0.99.
    const double flatDb = FilterMeasure::toDb (0.99), fullDb = FilterMeasure::toDb (1.98);
    // Each row gives the clarity settings, a probe frequency and the accepted dB range. Rows
    // bounded by flatDb ± 1e-3 expect the clarity copy to pass unchanged for those settings.
    const struct
    {
        int mode, presenceChoice, airChoice;
        double hz, minDb, maxDb;
    } cases[] = {
        { 0, 0, 0, 10000.0, fullDb - 0.5, fullDb },         { 0, 0, 0, 30.0, flatDb - 0.05, flatDb + 0.05 },
        { 0, 1, 0, 6000.0, fullDb - 0.5, fullDb },          { 0, 1, 0, 1200.0, flatDb + 2.0, fullDb },
        { 0, 0, 0, 1200.0, flatDb + 0.5, flatDb + 3.0 },    { 2, 0, 1, 23000.0, flatDb + 3.0, fullDb },
        { 2, 0, 1, 1000.0, flatDb - 0.05, flatDb + 0.05 },  { 2, 0, 0, 10000.0, flatDb - 1e-3, flatDb + 1e-3 },
        { 1, 0, 1, 10000.0, flatDb - 1e-3, flatDb + 1e-3 },
    };

    for (const auto& c : cases)
    {
        QELRevazezaderParallelEqualizerProcessor enhancer;
        enhancer.clarity.gain = 4.0f;
        enhancer.clarity.mode = c.mode;
        enhancer.clarity.presenceChoice = c.presenceChoice;
        enhancer.clarity.airChoice = c.airChoice;
        prepare (enhancer);
        const double db = stereoGainDb (enhancer, c.hz);
        EXPECT_GE (db, c.minDb) << c.mode << "/" << c.presenceChoice << "/" << c.airChoice << " at " << c.hz;
        EXPECT_LE (db, c.maxDb) << c.mode << "/" << c.presenceChoice << "/" << c.airChoice << " at " << c.hz;
    }
}

// EXPECT_NEAR fails on NaN, so a non-finite result from a zero shelf gain is caught as well.
TEST (ParallelEqualizer, ZeroGainFocusCutsItsCopyWithoutNaN)
{
    QELRevazezaderParallelEqualizerProcessor enhancer;
    enhancer.focus.gain = 0.0f;
    prepare (enhancer);
    // The focus copy's highs vanish: (1 + 0 + 1)·0.33.
    EXPECT_NEAR (stereoGainDb (enhancer, 20000.0), FilterMeasure::toDb (0.66), 0.1);
}

TEST (QELStereoFilterProcessor, PassesUntilCoefficientsAreInstalledAndKeepsStateOverPrepare)
{
    juce::QELStereoFilterProcessor holder;
    holder.prepare ({ fs, (juce::uint32) blockSize, 2 });
    // Before any coefficients are installed the holder leaves the signal as it is, to within 1e-6
    // dB.
    EXPECT_NEAR (stereoGainDb (holder, 3000.0), 0.0, 1e-6);

    // makeLowPass without a Q uses 1/√2, so the corner at 8 kHz should sit 3.01 dB down.
    holder.setCoefficients (juce::dsp::IIR::Coefficients<float>::makeLowPass (fs, 8000.0f));
    EXPECT_NEAR (stereoGainDb (holder, 8000.0), -3.01, 0.05);
    EXPECT_LT (stereoGainDb (holder, 20000.0), -20.0);

    // Prepare keeps the state (an impulse's tail goes on), reset clears it.
    float sample = 1.0f;
    // One impulse on channel 0 leaves nonzero state in the filter.
    holder.processImpl (&sample, 0);
    // prepareToPlay must keep that state, so the next zero input still yields part of the
    // impulse's tail.
    holder.prepareToPlay (fs, blockSize);
    float tail = 0.0f;
    holder.processImpl (&tail, 0);
    EXPECT_NE (tail, 0.0f);
    // reset clears the state, so silence in gives exact silence out.
    holder.reset();
    float afterReset = 0.0f;
    holder.processImpl (&afterReset, 0);
    EXPECT_EQ (afterReset, 0.0f);
}

TEST (ParallelEqualizer, StereoGivesTheSamplesOfJuceShelvesMixedAsDesigned)
{
    // Against juce::IIRFilter copies mixed as 0.33·clarity + (0.33·focus + 0.33·input), in blocks up to three
    // times the prepared size (the shelves are snapped after each prepared-size piece), into silence.
    const struct
    {
        int mode, presenceChoice, airChoice;
        double clarityHz; // 0: the clarity copy passes unchanged
    } cases[] = { { 0, 0, 0, 1200.0 }, { 0, 1, 0, 600.0 }, { 2, 0, 1, 18000.0 }, { 1, 0, 0, 0.0 } };

    for (const auto& c : cases)
    {
        QELRevazezaderParallelEqualizerProcessor enhancer;
        enhancer.focus.gain = 3.0f;
        enhancer.clarity.gain = 0.25f;
        enhancer.clarity.mode = c.mode;
        enhancer.clarity.presenceChoice = c.presenceChoice;
        enhancer.clarity.airChoice = c.airChoice;
        prepare (enhancer);

        // Reference shelves: focus at 600 Hz, Q 0.5, gain 3; clarity at the case's frequency, Q
        // 0.3, gain 0.25, matching the gains set above.
        juce::IIRFilter focus[2], clarity[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            focus[ch].setCoefficients (juce::IIRCoefficients::makeHighShelf (fs, 600.0, 0.5, 3.0f));
            if (c.clarityHz > 0.0)
                clarity[ch].setCoefficients (juce::IIRCoefficients::makeHighShelf (fs, c.clarityHz, 0.3, 0.25f));
        }

        const int n = 20000;
        juce::AudioBuffer<float> ours (2, n);
        // A fixed seed makes the noise repeatable. 3000 samples of noise followed by silence also
        // check that the tails decay identically.
        juce::Random random (7);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ours.setSample (ch, i, i < 3000 ? random.nextFloat() - 0.5f : 0.0f);
        juce::AudioBuffer<float> expected (ours);

        for (int start = 0, k = 0; start < n; ++k)
        {
            // Block sizes cycle through 1, 1440, 77, 480 and 1000, covering single samples, odd
            // lengths and blocks up to three times the prepared size. std::min trims the last
            // block.
            const int count = std::min ((int[]) { 1, 1440, 77, 480, 1000 }[k % 5], n - start);
            float* pointers[] = { ours.getWritePointer (0, start), ours.getWritePointer (1, start) };
            enhancer.process (pointers, pointers, count, 2, 2);

            // Each host block is split into prepared-size pieces counted from its own start, so
            // 1000 becomes 480, 480, 40 and 77 stays whole, following where the shelves are
            // snapped.
            for (int piece = start; piece < start + count; piece += blockSize)
            {
                const int length = std::min (blockSize, start + count - piece);
                for (int ch = 0; ch < 2; ++ch)
                {
                    float* x = expected.getWritePointer (ch, piece);
                    std::vector<float> f (x, x + length), cl (x, x + length);
                    focus[ch].processSamples (f.data(), length);
                    clarity[ch].processSamples (cl.data(), length);
                    for (int i = 0; i < length; ++i)
                        x[i] = 0.33f * cl[(size_t) i] + (0.33f * f[(size_t) i] + 0.33f * x[i]);
                }
            }
            start += count;
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (ours.getSample (ch, i), expected.getSample (ch, i)) << c.mode << " " << ch << " " << i;
    }
}
