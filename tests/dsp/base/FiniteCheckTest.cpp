/*
 * Tests QEL::allFinite, which takes channel pointers, a sample count and a channel count. The
 * first test plants each non-finite value at every position of either channel for block lengths 1
 * to 40. The second checks that samples and channels beyond those asked for are not counted.
 */
#include "dsp/base/FiniteCheck.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

// Blocks of every length around the vector widths, each fault at every position of either channel.
TEST (FiniteCheck, FindsEveryNonFiniteSampleWhereverItSits)
{
    using Limits = std::numeric_limits<float>;
    const float faults[] = { Limits::quiet_NaN(), -Limits::quiet_NaN(), Limits::infinity(), -Limits::infinity() };

    for (int length = 1; length <= 40; ++length)
    {
        // The largest float and a negative subnormal are both finite, so these edge values must
        // pass.
        std::vector<float> left ((size_t) length, Limits::max()), right ((size_t) length, -Limits::denorm_min());
        float* channels[] = { left.data(), right.data() };
        ASSERT_TRUE (QEL::allFinite (channels, length, 2)) << length;

        for (float fault : faults)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                {
                    float& sample = (ch == 0 ? left : right)[(size_t) i];
                    const float kept = sample;
                    sample = fault;
                    EXPECT_FALSE (QEL::allFinite (channels, length, 2)) << length << " ch " << ch << " at " << i;
                    // With one channel only left is read, so the result is true exactly when the
                    // fault sits in right.
                    EXPECT_EQ (QEL::allFinite (channels, length, 1), ch == 1) << length << " at " << i;
                    // Restoring the sample leaves one fault per check.
                    sample = kept;
                }
    }
}

// Only the samples and channels asked for are read.
TEST (FiniteCheck, LooksOnlyAtTheGivenSamplesAndChannels)
{
    std::vector<float> left { 0.5f, -0.0f, 1.0e-40f, std::numeric_limits<float>::infinity() };
    std::vector<float> right { std::numeric_limits<float>::quiet_NaN() };
    float* channels[] = { left.data(), right.data() };
    EXPECT_TRUE (QEL::allFinite (channels, 3, 1));
    EXPECT_FALSE (QEL::allFinite (channels, 4, 1));
    EXPECT_FALSE (QEL::allFinite (channels, 1, 2));
    // Zero samples gives true even though right holds a NaN.
    EXPECT_TRUE (QEL::allFinite (channels, 0, 2));
}
