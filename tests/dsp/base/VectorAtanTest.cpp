#include "dsp/base/VectorAtan.h"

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

/** Every float whose bits are a multiple of the stride (both signs, every exponent), then the edges. */
std::vector<float> stridedAndEdgeInputs (std::uint32_t stride)
{
    std::vector<float> inputs;
    for (std::uint64_t b = 0; b < (std::uint64_t (1) << 32); b += stride)
        inputs.push_back (floatOf ((std::uint32_t) b));

    // Each branch bound of the routine (tiny, polynomial, the four reductions, +-pi/2, infinity), +-4 ulps.
    for (std::uint32_t bound : { 0x31000000u, 0x3ee00000u, 0x3f300000u, 0x3f980000u, 0x401c0000u, 0x4c000000u,
                                 0x7f800000u, 0x00800000u, 0x3f800000u })
        for (std::uint32_t d = 0; d < 9; ++d)
            for (std::uint32_t sign : { 0u, 0x80000000u })
                inputs.push_back (floatOf (((bound - 4 + d) & 0x7fffffffu) | sign));

    for (float f : { 0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                     std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                     std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                     floatOf (0x7f800001u), floatOf (0xffbfffffu) })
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
        const float expected = std::atan (inputs[i]);
        if (bitsOf (expected) != bitsOf (out[i]) && ++bad <= 5)
            ADD_FAILURE() << std::hex << "x bits " << bitsOf (inputs[i]) << ": libm " << bitsOf (expected)
                          << ", replica " << bitsOf (out[i]);
    }
    return bad;
}
} // namespace

TEST (VectorAtan, MatchesLibraryBitsOverStridedFloatsAndBranchEdges)
{
    EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 10), QEL::atanBlock), 0);
}

TEST (VectorAtan, BothWidthsMatchTheLibrary)
{
    // Four lanes on any x86-64, eight where the CPU has AVX2: a machine without it gets the same bits.
    EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 12), QEL::vectorAtan::blockOf4), 0);
    if (QEL::vectorAtan::eightLanes)
    {
        EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 12), QEL::vectorAtan::blockOf8), 0);
    }
}

TEST (VectorAtan, MatchesLibraryBitsWithDenormalsFlushed)
{
    // The audio thread runs with flush-to-zero and denormals-are-zero set.
    const unsigned int saved = _mm_getcsr();
    _mm_setcsr (saved | 0x8040u);
    const int bad = mismatches (stridedAndEdgeInputs (1u << 12), QEL::atanBlock);
    _mm_setcsr (saved);
    EXPECT_EQ (bad, 0);
}

TEST (VectorAtan, RaggedBlocksCoverEveryValue)
{
    // Block lengths that leave every tail length of both widths, written in place.
    for (int n = 0; n <= 13; ++n)
    {
        std::vector<float> values (16, 7.0f);
        for (int i = 0; i < n; ++i)
            values[(size_t) i] = -2.0f + 0.5f * (float) i;
        QEL::atanBlock (values.data(), values.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (bitsOf (values[(size_t) i]), bitsOf (std::atan (-2.0f + 0.5f * (float) i))) << n << " " << i;
        EXPECT_EQ (values[(size_t) n], 7.0f) << "wrote past the block of " << n;
    }
}
