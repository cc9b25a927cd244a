#include "dsp/base/VectorPow10.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>
#include <xmmintrin.h>

namespace
{
std::uint32_t bitsOf (float f)
{
    std::uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

float floatOf (std::uint32_t b)
{
    float f;
    std::memcpy (&f, &b, sizeof f);
    return f;
}

/** Every float whose bits are a multiple of the stride, then the edges: zeros, subnormals, the powers where
    the result overflows, turns subnormal and underflows, powers around 0 and 1, infinities and NaNs. */
std::vector<float> stridedAndEdgeInputs (std::uint32_t stride)
{
    std::vector<float> inputs;
    for (std::uint64_t b = 0; b < (std::uint64_t (1) << 32); b += stride)
        inputs.push_back (floatOf ((std::uint32_t) b));

    for (float centre : { 38.5318394f, 38.5318413f, -37.9297f, -44.8534f, -45.1544f, 1.0f, -1.0f, 0.05f })
        for (std::uint32_t d = 0; d < 33; ++d)
            inputs.push_back (floatOf (bitsOf (centre) - 16 + d));

    for (float f : { 0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                     std::numeric_limits<float>::min(), std::numeric_limits<float>::max(),
                     -std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                     -std::numeric_limits<float>::quiet_NaN(), floatOf (0x7f800001u), floatOf (0xff800001u) })
        inputs.push_back (f);
    return inputs;
}

/** Counts the inputs whose replica bits differ from the library's, printing the first few. */
template <typename Block> int mismatches (const std::vector<float>& inputs, Block block)
{
    std::vector<float> out (inputs.size());
    block (inputs.data(), out.data(), (int) inputs.size());
    volatile float ten = 10.0f; // keeps the compiler from folding or rewriting the library call
    int bad = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const float expected = std::pow ((float) ten, inputs[i]);
        if (bitsOf (expected) != bitsOf (out[i]) && ++bad <= 5)
            ADD_FAILURE() << std::hex << "y bits " << bitsOf (inputs[i]) << ": libm " << bitsOf (expected)
                          << ", replica " << bitsOf (out[i]);
    }
    return bad;
}
} // namespace

TEST (VectorPow10, MatchesLibraryBitsOverStridedFloatsAndEdges)
{
    EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 9), QEL::pow10Block), 0);
}

TEST (VectorPow10, BothVariantsMatchTheLibrary)
{
    // The library's two powf variants round to the same floats; each replica must too, so a machine
    // without FMA gets the same bits as this one.
    EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 11), QEL::vectorPow10::blockPlain), 0);
    if (QEL::pow10UsesFused)
    {
        EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 11), QEL::vectorPow10::blockFused), 0);
    }
}

TEST (VectorPow10, MatchesLibraryBitsWithDenormalsFlushed)
{
    // The audio thread runs with flush-to-zero and denormals-are-zero: subnormal powers read as zero and
    // subnormal results come out as zero.
    const unsigned int saved = _mm_getcsr();
    _mm_setcsr (saved | 0x8040u);
    const int bad = mismatches (stridedAndEdgeInputs (1u << 11), QEL::pow10Block);
    _mm_setcsr (saved);
    EXPECT_EQ (bad, 0);
}

TEST (VectorPow10, RaggedBlocksCoverEveryValue)
{
    for (int n = 0; n <= 13; ++n)
    {
        std::vector<float> values (16, 7.0f);
        for (int i = 0; i < n; ++i)
            values[(size_t) i] = -0.37f * (float) (i + 1);
        QEL::pow10Block (values.data(), values.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (bitsOf (values[(size_t) i]), bitsOf (std::pow (10.0f, -0.37f * (float) (i + 1))))
                << n << " " << i;
        EXPECT_EQ (values[(size_t) n], 7.0f) << "wrote past the block of " << n;
    }
}
