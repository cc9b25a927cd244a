#include "dsp/base/VectorLog10.h"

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

/** Every positive float whose bits are a multiple of the stride, a coarser sweep of the negative ones, and
    the edges: zeros, subnormals, powers of two around 1, the table's subinterval bounds, infinities, NaNs. */
std::vector<float> stridedAndEdgeInputs (std::uint32_t stride)
{
    std::vector<float> inputs;
    for (std::uint32_t b = 0; b < 0x80000000u - stride; b += stride)
        inputs.push_back (floatOf (b));
    for (std::uint64_t b = 0x80000000u; b < (std::uint64_t (1) << 32); b += std::uint64_t (stride) << 6)
        inputs.push_back (floatOf ((std::uint32_t) b));

    for (std::uint32_t centre : { 0x00000001u, 0x007fffffu, 0x00800000u, 0x3f000000u, 0x3f330000u, 0x3f800000u,
                                  0x3fb30000u, 0x40000000u, 0x7f7fffffu, 0x7f800000u })
        for (std::uint32_t d = 0; d < 9; ++d)
            inputs.push_back (floatOf (centre - 4 + d));

    for (std::uint32_t i = 0; i < 16; ++i)
        inputs.push_back (floatOf (0x3f330000u + (i << 19)));

    for (float f : { 0.0f, -0.0f, 1.0f, -1.0f, 10.0f, 1e-5f, std::numeric_limits<float>::denorm_min(),
                     -std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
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
    int bad = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const float expected = std::log10 (inputs[i]);
        if (bitsOf (expected) != bitsOf (out[i]) && ++bad <= 5)
            ADD_FAILURE() << std::hex << "x bits " << bitsOf (inputs[i]) << ": libm " << bitsOf (expected)
                          << ", replica " << bitsOf (out[i]);
    }
    return bad;
}
} // namespace

TEST (VectorLog10, MatchesLibraryBitsOverStridedFloatsAndEdges)
{
    EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 8), QEL::log10Block), 0);
}

TEST (VectorLog10, BothVariantsMatchTheLibrary)
{
    // The library's two logf variants round to the same floats; each replica must too, so a machine
    // without FMA gets the same bits as this one.
    EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 11), QEL::vectorLog10::blockPlain), 0);
    if (QEL::log10UsesFused)
    {
        EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 11), QEL::vectorLog10::blockFused), 0);
    }
}

TEST (VectorLog10, MatchesLibraryBitsWithDenormalsFlushed)
{
    // The audio thread runs with flush-to-zero and denormals-are-zero: subnormals then read as zero.
    const unsigned int saved = _mm_getcsr();
    _mm_setcsr (saved | 0x8040u);
    const int bad = mismatches (stridedAndEdgeInputs (1u << 11), QEL::log10Block);
    _mm_setcsr (saved);
    EXPECT_EQ (bad, 0);
}

TEST (VectorLog10, RaggedBlocksCoverEveryValue)
{
    for (int n = 0; n <= 13; ++n)
    {
        std::vector<float> values (16, 7.0f);
        for (int i = 0; i < n; ++i)
            values[(size_t) i] = 0.001f * (float) (i + 1);
        QEL::log10Block (values.data(), values.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (bitsOf (values[(size_t) i]), bitsOf (std::log10 (0.001f * (float) (i + 1)))) << n << " " << i;
        EXPECT_EQ (values[(size_t) n], 7.0f) << "wrote past the block of " << n;
    }
}
