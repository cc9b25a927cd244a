/*
 * Tests the state-variable filter wrapper and the high/low cut pair built on it, always driving
 * them through in-place process calls on buffers from blocksignals. The single-filter tests check
 * the low-pass response, that silence after noise ends in exact zeros, and that the block loop and
 * the chained two-filter loop match per-sample and separate-block runs bit for bit. The pair tests
 * cover the default pass-through, which cut-offs switch a side on, the fade-in, cut-offs above
 * Nyquist, and that the one-loop pair matches its sides run separately. The last test pins when
 * the steady-on short path is taken.
 */
#include "dsp/filters/SVCutFilterProcessor.h"

#include "dsp/BlockSignals.h"

#include <gtest/gtest.h>

namespace
{
// Shared by the helpers and most tests; the two above-Nyquist tests prepare their own rates
// instead.
constexpr double rate = 44100.0;

template <typename Block> void prepareStereo (Block& block)
{
    // Prepared for up to 256 samples and two channels, so the later one-channel calls fit inside
    // the spec.
    block.prepare ({ rate, 256, 2 });
}

template <typename Block> double sineGainDb (Block& block, double frequency)
{
    // The callback runs the block in place on the single channel it is handed, so filter state
    // carries from one measurement block to the next.
    return blocksignals::sineGainDb (frequency, rate,
                                     [&] (float* const* ch, int n) { block.process (ch, ch, n, 1, 1); });
}
} // namespace

TEST (SVFProcessor, LowPassIsThreeDecibelsDownAtCutoffAndFallsTwelvePerOctave)
{
    QEL::SVFProcessor<float> svf;
    prepareStereo (svf);
    svf.filter.setCutoffFrequency (1000.0f);

    EXPECT_NEAR (sineGainDb (svf, 100.0), 0.0, 0.05);
    // At the cut-off a Butterworth low-pass passes 1/sqrt(2) of the amplitude: 20 * log10 (0.7071)
    // = -3.01 dB.
    EXPECT_NEAR (sineGainDb (svf, 1000.0), -3.01, 0.05);
    EXPECT_NEAR (sineGainDb (svf, 8000.0), -38.15, 0.1); // prewarped Butterworth: 1 / sqrt (1 + 8.99^4)
}

TEST (SVFProcessor, SilenceAfterSignalEndsInExactZeros)
{
    QEL::SVFProcessor<float> svf;
    prepareStereo (svf);
    svf.filter.setCutoffFrequency (20.0f); // slow: each silent block leaves about 2 % of the state

    std::vector<float> left = blocksignals::noise (2048, 0.5f, 1), right = blocksignals::noise (2048, 0.5f, 2);
    float* channels[] = { left.data(), right.data() };
    // Fills both channels' states with noise so the silent blocks that follow have a tail to
    // decay.
    svf.process (channels, channels, 2048, 2, 2);

    // Left alone the states would still be near 1e-15 after eight blocks; snapped, they are gone by then.
    for (int block = 0; block < 8; ++block)
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        svf.process (channels, channels, 2048, 2, 2);
    }

    // Exact equality, not a tolerance: denormal-sized leftovers would fail here.
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE (left[i] == 0.0f && right[i] == 0.0f) << i;
    // One state per prepared channel, so two entries each.
    EXPECT_EQ (svf.filter.s1, std::vector<float> (2, 0.0f));
    EXPECT_EQ (svf.filter.s2, std::vector<float> (2, 0.0f));
}

template <typename SampleType> void expectBlockMatchesSampleSteps()
{
    // The block loop runs both channels side by side; each sample must still be the per-sample step's.
    using Type = juce::dsp::StateVariableTPTFilterType;
    // With one channel the right buffer must come back untouched, equal to its copy, since neither
    // filter is asked to process it.
    for (auto type : { Type::lowpass, Type::bandpass, Type::highpass })
        for (int channels : { 1, 2 })
        {
            QEL::StateVariableTPTFilter<SampleType> block, steps;
            for (auto* filter : { &block, &steps })
            {
                // Both filters get identical settings, so any difference can only come from the
                // block loop.
                filter->prepare ({ rate, 256, 2 });
                filter->setType (type);
                filter->setCutoffFrequency ((SampleType) 1234.5);
                filter->setResonance ((SampleType) 3.0);
            }

            std::vector<float> left = blocksignals::noise (1000, 0.5f, 1), right = blocksignals::noise (1000, 0.5f, 2);
            auto expectedLeft = left, expectedRight = right;
            float* pointers[] = { left.data(), right.data() };
            block.processBlock (pointers, channels, 1000);
            for (size_t i = 0; i < 1000; ++i)
            {
                // The reference steps channel 0 and then channel 1 for each sample, one call at a
                // time.
                expectedLeft[i] = (float) steps.processSample (0, (SampleType) expectedLeft[i]);
                if (channels == 2)
                    expectedRight[i] = (float) steps.processSample (1, (SampleType) expectedRight[i]);
            }

            EXPECT_EQ (left, expectedLeft) << (int) type << " " << channels;
            EXPECT_EQ (right, expectedRight) << (int) type << " " << channels;
            // The states must match exactly too, so the next block would start the same way.
            EXPECT_EQ (block.s1, steps.s1);
            EXPECT_EQ (block.s2, steps.s2);
        }
}

TEST (SVFProcessor, BlockGivesTheSamplesOfThePerSampleStep)
{
    expectBlockMatchesSampleSteps<float>();
    expectBlockMatchesSampleSteps<double>();
}

template <typename SampleType> void expectChainedBlockMatchesTwoBlocks()
{
    // One loop through two filters must give what the first's block, then the second's, gives.
    using Type = juce::dsp::StateVariableTPTFilterType;
    for (auto type : { Type::lowpass, Type::bandpass, Type::highpass })
        for (int channels : { 1, 2 })
        {
            // firstAlone and secondAlone are the reference: two plain block calls over the same
            // buffer.
            QEL::StateVariableTPTFilter<SampleType> first, second, firstAlone, secondAlone;
            for (auto* filter : { &first, &second, &firstAlone, &secondAlone })
            {
                filter->prepare ({ rate, 256, 2 });
                filter->setResonance ((SampleType) 3.0);
            }
            for (auto* filter : { &first, &firstAlone })
            {
                filter->setType (type);
                filter->setCutoffFrequency ((SampleType) 234.5);
            }
            // The second filter's type is never set, so it keeps the filter's default type in both
            // runs.
            for (auto* filter : { &second, &secondAlone })
                filter->setCutoffFrequency ((SampleType) 5432.1);

            std::vector<float> left = blocksignals::noise (1000, 0.5f, 1), right = blocksignals::noise (1000, 0.5f, 2);
            auto expectedLeft = left, expectedRight = right;
            float* pointers[] = { left.data(), right.data() };
            float* expectedPointers[] = { expectedLeft.data(), expectedRight.data() };
            // One call runs both filters; the reference below runs the first over the whole block,
            // then the second over its output.
            first.processBlockThen (second, pointers, channels, 1000);
            firstAlone.processBlock (expectedPointers, channels, 1000);
            secondAlone.processBlock (expectedPointers, channels, 1000);

            EXPECT_EQ (left, expectedLeft) << (int) type << " " << channels;
            EXPECT_EQ (right, expectedRight) << (int) type << " " << channels;
            // Only the first filter's s1 and the second's s2 are compared.
            EXPECT_EQ (first.s1, firstAlone.s1);
            EXPECT_EQ (second.s2, secondAlone.s2);
        }
}

TEST (SVFProcessor, ChainedBlockGivesTheSamplesOfTwoBlocks)
{
    expectChainedBlockMatchesTwoBlocks<float>();
    expectChainedBlockMatchesTwoBlocks<double>();
}

TEST (SVCutFilterProcessor, NewPairPassesTheSignalUnchanged)
{
    QEL::SVCutFilterProcessor<float> pair;
    prepareStereo (pair);
    // The defaults sit exactly on the band edges, where the next test shows a side stays off.
    EXPECT_EQ (pair.highPassCutoff.load(), 20.0f);
    EXPECT_EQ (pair.lowPassCutoff.load(), 20000.0f);

    const auto in = blocksignals::noise (1024);
    const auto out =
        blocksignals::processInBlocks (in, 256, [&] (float* const* ch, int n) { pair.process (ch, ch, n, 1, 1); });
    // Exact equality: with both sides off the signal passes bit for bit, across four 256-sample
    // blocks.
    EXPECT_EQ (out, in);
}

TEST (SVCutFilterProcessor, EachSideRunsOnlyInsideTheAudioBand)
{
    // A side runs only strictly inside 20 Hz to 20 kHz: 20.01 Hz and 19999 Hz switch it on, while
    // 20, 5, 20000 and 22000 Hz leave it off.
    const struct
    {
        bool highPassSide;
        float hz;
        bool on;
    } cases[] = {
        { true, 20.0f, false },     { true, 20.01f, true },    { true, 5.0f, false },
        { false, 20000.0f, false }, { false, 19999.0f, true }, { false, 22000.0f, false },
    };

    for (const auto& c : cases)
    {
        QEL::SVCutFilterProcessor<float> pair;
        prepareStereo (pair);
        if (c.highPassSide)
            pair.setHighPassCutoff (c.hz);
        else
            pair.setLowPassCutoff (c.hz);

        EXPECT_EQ ((c.highPassSide ? pair.highPass : pair.lowPass).active.load(), c.on) << c.hz;
        // Setting one side never switches the other one on.
        EXPECT_EQ ((c.highPassSide ? pair.lowPass : pair.highPass).active.load(), false) << c.hz;
    }
}

TEST (SVCutFilterProcessor, SwitchingASideOnFadesItInThenCuts)
{
    QEL::SVCutFilterProcessor<float> pair;
    prepareStereo (pair);
    // A first block: a side switched on before it is met there at once.
    blocksignals::processInBlocks (blocksignals::sine (100.0, rate, 256), 256,
                                   [&] (float* const* ch, int n) { pair.process (ch, ch, n, 1, 1); });
    // Both sides are switched on only after a first block, so the fade applies.
    pair.setHighPassCutoff (1000.0f);
    pair.setLowPassCutoff (4000.0f);

    // 440-sample fade: the first block still carries most of the unfiltered low tone.
    const auto low = blocksignals::sine (100.0, rate, 256);
    const auto firstBlock =
        blocksignals::processInBlocks (low, 256, [&] (float* const* ch, int n) { pair.process (ch, ch, n, 1, 1); });
    // The 440-sample fade outlasts this 256-sample block, so more than 30 % of the 100 Hz tone's
    // RMS still comes through.
    EXPECT_GT (blocksignals::rms (firstBlock), 0.3 * blocksignals::rms (low));
    EXPECT_TRUE (pair.highPass.isRamping());

    // After the fade, 100 Hz lies log2 (10) = 3.3 octaves under the 1 kHz high cut; at 12 dB per
    // octave that is about -40 dB.
    EXPECT_LT (sineGainDb (pair, 100.0), -39.0);
    // 2 kHz sits between the cuts and loses only about 0.9 dB to the two skirts.
    EXPECT_NEAR (sineGainDb (pair, 2000.0), -0.9, 0.5);
    // 16 kHz lies two octaves over the 4 kHz low cut: about -24 dB.
    EXPECT_LT (sineGainDb (pair, 16000.0), -23.0);
}

TEST (SVCutFilterProcessor, CutoffAboveNyquistStaysStable)
{
    QEL::SVCutFilterProcessor<float> pair;
    // One channel at 32 kHz puts Nyquist at 16 kHz.
    pair.prepare ({ 32000.0, 256, 1 });
    pair.setLowPassCutoff (19000.0f); // above 16 kHz, where the filter's prewarp turns negative

    const auto out = blocksignals::processInBlocks (blocksignals::noise (32000), 256,
                                                    [&] (float* const* ch, int n) { pair.process (ch, ch, n, 1, 1); });
    // Any blow-up would show as a non-finite sample or one beyond the bound of 2.
    for (const float s : out)
        ASSERT_TRUE (std::isfinite (s) && std::abs (s) < 2.0f);
}

// The multiplier asks for a 14 kHz low cut at every rate; at 22.05 kHz that lies above the Nyquist
// frequency. Whatever the cut-off is limited to, a voice followed by silence must fall silent.
TEST (SVCutFilterProcessor, CutoffAboveNyquistFallsSilentAfterTheSignal)
{
    // At this rate Nyquist is 11025 Hz, below the 14 kHz requested.
    constexpr double lowRate = 22050.0;
    for (const juce::int64 seed : { 1, 2, 3 })
    {
        QEL::SVCutFilterProcessor<float> pair;
        pair.prepare ({ lowRate, 256, 1 });
        pair.setLowPassCutoff (14000.0f);

        auto signal = blocksignals::noise ((int) lowRate, 0.3f, seed);
        // One second of noise, then five seconds of zeros.
        signal.resize ((size_t) (6 * lowRate), 0.0f);
        const auto out = blocksignals::processInBlocks (
            std::move (signal), 256, [&] (float* const* ch, int n) { pair.process (ch, ch, n, 1, 1); });

        float tailPeak = 0.0f;
        // Only the last second counts, after four seconds of silence for the tail to decay.
        for (size_t i = (size_t) (5 * lowRate); i < out.size(); ++i)
            tailPeak = std::max (tailPeak, std::abs (out[i]));
        // The tail must be exactly zero, not merely small.
        EXPECT_EQ (tailPeak, 0.0f) << "seed " << seed;
    }
}

namespace
{
/** The pair's high and low side run as two separate blocks, one after the other. */
template <typename SampleType> struct SeparateSides
{
    QEL::SVFProcessor<SampleType> highPass, lowPass;

    SeparateSides (const juce::dsp::ProcessSpec& spec, float highHz, float lowHz)
    {
        using Type = juce::dsp::StateVariableTPTFilterType;
        // Only the high side's type is set; the low side keeps the filter's default type.
        highPass.filter.setType (Type::highpass);
        for (auto* side : { &highPass, &lowPass })
        {
            // Bypass smoothing is switched off around prepare and on again after it, and the
            // bit-for-bit comparison depends on these sides starting in the same switch state as
            // the pair's.
            side->setBypassSmooth (false);
            side->prepare (spec);
            side->setBypassSmooth (true);
        }
        highPass.filter.setCutoffFrequency ((SampleType) highHz);
        lowPass.filter.setCutoffFrequency ((SampleType) lowHz);
    }

    void process (float* const* channels, int numSamples, int numChannels)
    {
        // High side first, then low, each in place; the pair is compared against exactly this
        // order.
        highPass.process (channels, channels, numSamples, numChannels, numChannels);
        lowPass.process (channels, channels, numSamples, numChannels, numChannels);
    }
};

template <typename SampleType> void expectPairMatchesSeparateSides (int numChannels)
{
    // The prepared block size of 256 is exceeded on purpose by the 300-sample block below.
    const juce::dsp::ProcessSpec spec { rate, 256, (juce::uint32) numChannels };
    QEL::SVCutFilterProcessor<SampleType> pair;
    pair.prepare (spec);
    pair.setHighPassCutoff (150.0f);
    pair.setLowPassCutoff (14000.0f);
    SeparateSides<SampleType> separate (spec, 150.0f, 14000.0f);

    // Fading in, steadily on (the one-loop path), a block larger than prepared, a side fading out and resting
    // off, then back on.
    const int blockSizes[] = { 64, 256, 256, 256, 64, 300, 256, 256, 256, 256, 128, 256, 256, 256 };
    // 4096 samples, more than the 3116 that the block sizes use up.
    std::vector<float> pairLeft = blocksignals::noise (256 * 16, 0.5f, 3),
                       pairRight = blocksignals::noise (256 * 16, 0.5f, 4);
    auto separateLeft = pairLeft, separateRight = pairRight;
    int start = 0;

    for (size_t block = 0; block < std::size (blockSizes); ++block)
    {
        // Blocks 6 to 9 switch the low side off, fading it out and then leaving it resting; block
        // 10 switches it back on.
        if (block == 6)
        {
            pair.lowPass.setBypassSmooth (false);
            separate.lowPass.setBypassSmooth (false);
        }
        if (block == 10)
        {
            pair.lowPass.setBypassSmooth (true);
            separate.lowPass.setBypassSmooth (true);
        }

        const int n = blockSizes[block];
        // Both pointers are always built; only the first numChannels are used.
        float* pairChannels[] = { pairLeft.data() + start, pairRight.data() + start };
        float* separateChannels[] = { separateLeft.data() + start, separateRight.data() + start };
        pair.process (pairChannels, pairChannels, n, numChannels, numChannels);
        separate.process (separateChannels, n, numChannels);
        start += n;
    }

    EXPECT_EQ (pairLeft, separateLeft) << numChannels;
    EXPECT_EQ (pairRight, separateRight) << numChannels;
    // Only the high side's s1 and the low side's s2 are compared.
    EXPECT_EQ (pair.highPass.filter.s1, separate.highPass.filter.s1);
    EXPECT_EQ (pair.lowPass.filter.s2, separate.lowPass.filter.s2);
}
} // namespace

// While both sides are steadily on the pair runs them in one loop; every sample must be the one the two
// sides give as separate blocks, and so through fades, rests and oversized blocks.
TEST (SVCutFilterProcessor, PairGivesTheSamplesOfItsSidesRunSeparately)
{
    for (int numChannels : { 1, 2 })
    {
        expectPairMatchesSeparateSides<float> (numChannels);
        expectPairMatchesSeparateSides<double> (numChannels);
    }
}

// The short path of the block entry is taken exactly when the block asks it is.
TEST (ProcessorBase, SteadyOnOnlyWhenOnNotFadingWithoutDryPathAndWithinTheBlockSize)
{
    QEL::SVFProcessor<float> svf;
    svf.prepare ({ rate, 256, 2 });
    EXPECT_FALSE (svf.isSteadyOnFor (256, 2, 2)); // the first block after prepare meets the settings

    std::vector<float> left (256), right (256);
    float* channels[] = { left.data(), right.data() };
    // After one block the settings are met, and the short path holds for any block up to the
    // prepared 256 but not for 257.
    svf.process (channels, channels, 64, 2, 2);
    EXPECT_TRUE (svf.isSteadyOnFor (256, 2, 2));
    EXPECT_FALSE (svf.isSteadyOnFor (257, 2, 2));

    svf.setBypassSmooth (false);
    EXPECT_FALSE (svf.isSteadyOnFor (64, 2, 2)); // a switch is pending

    svf.process (channels, channels, 64, 2, 2);
    EXPECT_FALSE (svf.isSteadyOnFor (64, 2, 2)); // fading out

    // After setBypass (true) and one more block the short path is reported again.
    svf.setBypass (true);
    svf.process (channels, channels, 64, 2, 2);
    EXPECT_TRUE (svf.isSteadyOnFor (64, 2, 2));

    svf.setDryPathLatency (10);
    svf.process (channels, channels, 64, 2, 2);
    EXPECT_FALSE (svf.isSteadyOnFor (64, 2, 2)); // the dry path runs
}
