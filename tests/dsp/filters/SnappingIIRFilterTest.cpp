#include "dsp/filters/SnappingIIRFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// A high-pass and a resonant low-pass: an impulse's tail crosses the snapping level after a few hundred
// samples, where a filter that snapped only at the end of a block would leave a different tail.
TEST (SnappingIIRFilter, BlockRunsAsOneSampleCallsOfJuceFilter)
{
    const juce::IIRCoefficients designs[] = { juce::IIRCoefficients::makeHighPass (48000.0, 12000.0),
                                              juce::IIRCoefficients::makeLowPass (48000.0, 300.0, 8.0) };
    std::mt19937 random (3);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::vector<float> input (16384, 0.0f);
    for (size_t n = 0; n < 256; ++n)
        input[n] = noise (random); // a burst, then a long silence for the tail

    for (const auto& design : designs)
    {
        juce::IIRFilter reference;
        reference.setCoefficients (design);
        QEL::SnappingIIRFilter filter;
        filter.setCoefficients (design);

        juce::IIRFilter wholeBlocks;
        wholeBlocks.setCoefficients (design);
        auto expected = input, actual = input, snappedAtBlockEnds = input;
        for (auto& x : expected)
            reference.processSamples (&x, 1);
        for (size_t start = 0; start < snappedAtBlockEnds.size(); start += 512)
            wholeBlocks.processSamples (snappedAtBlockEnds.data() + start, 512);
        ASSERT_NE (snappedAtBlockEnds, expected) << "the fixture reaches the snapping level";
        for (size_t start = 0; start < actual.size(); start += 512)
            filter.processSamples (actual.data() + start, 512);

        for (size_t n = 0; n < input.size(); ++n)
            ASSERT_EQ (actual[n], expected[n]) << "sample " << n;
    }
}
// Two different sections side by side, over blocks of uneven length: each channel's samples and state come out
// bit for bit as its own block call gives them, through the snapped tail too.
TEST (SnappingIIRFilter, PairRunsEachChannelAsItsOwnBlock)
{
    const juce::IIRCoefficients designs[] = { juce::IIRCoefficients::makeHighPass (48000.0, 12000.0),
                                              juce::IIRCoefficients::makeLowPass (48000.0, 300.0, 8.0) };
    std::mt19937 random (5);
    std::normal_distribution<float> noise (0.0f, 0.3f);
    std::vector<float> left (16384, 0.0f), right (16384, 0.0f);
    for (size_t n = 0; n < 300; ++n)
        left[n] = noise (random), right[n] = noise (random);

    QEL::SnappingIIRFilter pairLeft, pairRight, aloneLeft, aloneRight;
    pairLeft.setCoefficients (designs[0]);
    aloneLeft.setCoefficients (designs[0]);
    pairRight.setCoefficients (designs[1]);
    aloneRight.setCoefficients (designs[1]);

    auto expectedLeft = left, expectedRight = right;
    for (size_t start = 0, length = 1; start < left.size(); start += length, length = length * 3 % 997 + 1)
    {
        const int n = (int) std::min (length, left.size() - start);
        QEL::SnappingIIRFilter::processPair (pairLeft, left.data() + start, pairRight, right.data() + start, n);
        aloneLeft.processSamples (expectedLeft.data() + start, n);
        aloneRight.processSamples (expectedRight.data() + start, n);
        ASSERT_EQ (pairLeft.state1(), aloneLeft.state1());
        ASSERT_EQ (pairLeft.state2(), aloneLeft.state2());
        ASSERT_EQ (pairRight.state1(), aloneRight.state1());
        ASSERT_EQ (pairRight.state2(), aloneRight.state2());
    }

    EXPECT_EQ (0, std::memcmp (left.data(), expectedLeft.data(), left.size() * sizeof (float)));
    EXPECT_EQ (0, std::memcmp (right.data(), expectedRight.data(), right.size() * sizeof (float)));
    EXPECT_EQ (expectedLeft.back(), 0.0f); // the tails reached the snapping level
    EXPECT_EQ (expectedRight.back(), 0.0f);
}
} // namespace
