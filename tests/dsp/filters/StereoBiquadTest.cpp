/*
 * Checks the stereo biquad and the stereo filter processor against JUCE's own filters, bit for
 * bit. Every run feeds noise followed by silence in uneven blocks and snaps the state to zero
 * after each block, as the reference filters do, so the tails crossing the snapping threshold must
 * match as well. The biquad is compared with both the legacy IIRFilter and dsp::IIR::Filter; the
 * processor is compared with dsp::IIR::Filter across a sequence of designs of different orders
 * applied to one holder.
 */
#include "dsp/filters/StereoBiquad.h"
#include "dsp/eq/QELStereoFilterProcessor.h"

#include "dsp/BlockSignals.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

/** Noise, then silence long enough for the state to decay through the snapping threshold. */
std::vector<float> burstThenSilence (juce::int64 seed)
{
    auto signal = blocksignals::noise (3000, 0.5f, seed + 1);
    // 3000 samples of noise, then zeros up to 48000 samples, which is one second at the test rate.
    signal.resize (48000, 0.0f);
    return signal;
}

/** Uneven block lengths, so block ends (where the state is snapped) fall anywhere. */
template <typename Run> void inUnevenBlocks (int numSamples, Run&& run)
{
    // The lengths cycle through 917 samples: blocks start at 0, 1, 8, 72, 405 and then 917.
    const int lengths[] = { 1, 7, 64, 333, 512 };
    for (int start = 0, k = 0; start < numSamples; ++k)
    {
        // The last block is clipped to whatever remains.
        const int n = std::min (lengths[k % 5], numSamples - start);
        run (start, n);
        start += n;
    }
}
} // namespace

TEST (StereoBiquad, GivesTheSamplesOfBothJuceFilters)
{
    using DspCoefficients = juce::dsp::IIR::Coefficients<float>;
    const juce::IIRCoefficients designs[] = {
        juce::IIRCoefficients::makeHighShelf (rate, 600.0, 0.5, 4.0f),
        juce::IIRCoefficients::makeLowPass (rate, 40.0), // slow: a long tail through the snapping threshold
        juce::IIRCoefficients::makeHighPass (rate, 12000.0),
    };

    for (const auto& design : designs)
    {
        const auto left = burstThenSilence (1), right = burstThenSilence (2);
        auto ours = std::array { left, right };
        auto legacy = ours, modern = ours;

        QEL::StereoBiquad biquad;
        // The legacy coefficients hold five normalised values, b0, b1, b2, a1, a2, which is why
        // the dsp filter below is built with a0 = 1.
        biquad.setCoefficients (design.coefficients);
        juce::IIRFilter legacyFilters[2];
        juce::dsp::IIR::Filter<float> modernFilters[2];
        const auto* c = design.coefficients;
        for (int ch = 0; ch < 2; ++ch)
        {
            legacyFilters[ch].setCoefficients (design);
            modernFilters[ch].coefficients = new DspCoefficients (c[0], c[1], c[2], 1.0f, c[3], c[4]);
        }

        inUnevenBlocks ((int) left.size(),
                        [&] (int start, int n)
                        {
                            float* channels[] = { ours[0].data() + start, ours[1].data() + start };
                            biquad.process (channels, 2, n);
                            // Snapped after every block, matching the modern reference's
                            // snapToZero below.
                            biquad.snapToZero();

                            for (int ch = 0; ch < 2; ++ch)
                            {
                                legacyFilters[ch].processSamples (legacy[(size_t) ch].data() + start, n);
                                for (int i = start; i < start + n; ++i)
                                    modern[(size_t) ch][(size_t) i] =
                                        modernFilters[ch].processSample (modern[(size_t) ch][(size_t) i]);
                                modernFilters[ch].snapToZero();
                            }
                        });

        EXPECT_EQ (ours, legacy);
        EXPECT_EQ (ours, modern);
        // The left channel's last sample must have decayed to exactly zero.
        EXPECT_EQ (ours[0].back(), 0.0f); // the tail ends in exact zeros
    }
}

TEST (QELStereoFilterProcessor, EveryFilterOrderGivesTheJuceFiltersSamples)
{
    // A second-order design runs through the pair, any other through JUCE's filters; a change of order clears
    // the state, as JUCE's filter does, and a change of design within an order keeps it.
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    // The order changes three times (2 to 1, 1 to 2, 2 to 1); the first two designs differ only
    // within second order.
    const Coefficients::Ptr designs[] = {
        Coefficients::makeLowPass (rate, 3000.0f),           Coefficients::makeLowPass (rate, 1500.0f),
        Coefficients::makeFirstOrderHighPass (rate, 500.0f), Coefficients::makeHighPass (rate, 200.0f),
        Coefficients::makeFirstOrderLowPass (rate, 900.0f),
    };

    // One holder and one pair of reference filters are kept for all designs, so state carries from
    // design to design.
    juce::QELStereoFilterProcessor holder;
    holder.prepare ({ rate, 512, 2 });
    juce::dsp::IIR::Filter<float> reference[2];

    for (size_t d = 0; d < std::size (designs); ++d)
    {
        holder.setCoefficients (designs[d]);
        // The left seed changes per design; the right channel always uses seed 7.
        auto ours = std::array { burstThenSilence ((juce::int64) d), burstThenSilence (7) };
        auto theirs = ours;

        for (auto& filter : reference)
            filter.coefficients = designs[d];

        inUnevenBlocks ((int) ours[0].size(),
                        [&] (int start, int n)
                        {
                            float* channels[] = { ours[0].data() + start, ours[1].data() + start };
                            holder.process (channels, channels, n, 2, 2);
                            for (int ch = 0; ch < 2; ++ch)
                            {
                                for (int i = start; i < start + n; ++i)
                                    theirs[(size_t) ch][(size_t) i] =
                                        reference[ch].processSample (theirs[(size_t) ch][(size_t) i]);
                                reference[ch].snapToZero();
                            }
                        });

        EXPECT_EQ (ours, theirs) << "design " << d;
    }
}
