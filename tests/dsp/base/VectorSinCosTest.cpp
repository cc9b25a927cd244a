#include "dsp/base/VectorSinCos.h"

#include "dsp/base/LibmReplicaCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace
{
using namespace libm_replica;

/** Every float whose bits are a multiple of the stride, every 16th float of [-pi, pi] near the quadrant
    bounds, then the edges: the bounds of the tiny, unreduced and library-taken ranges, zeros,
    subnormals, infinities and NaNs. */
std::vector<float> stridedAndEdgeInputs (std::uint32_t stride)
{
    std::vector<float> inputs = everyFloatStrided (stride);

    for (float centre : { std::numbers::pi_v<float> / 4, std::numbers::pi_v<float> / 2,
                          3 * std::numbers::pi_v<float> / 4, std::numbers::pi_v<float> })
        for (float sign : { 1.0f, -1.0f })
            for (std::uint32_t d = 0; d < 4096; d += 16)
                inputs.push_back (sign * floatOf (bitsOf (centre) - 2048 + d));

    for (std::uint32_t centre : { 0x39800000u, 0x3f400000u, 0x42f00000u, 0x00800000u, 0x7f800000u })
        for (std::uint32_t d = 0; d < 9; ++d)
        {
            inputs.push_back (floatOf (centre - 4 + d));
            inputs.push_back (floatOf ((centre - 4 + d) | 0x80000000u));
        }

    for (float f : { 0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                     std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                     -std::numeric_limits<float>::quiet_NaN(), floatOf (0x7f800001u) })
        inputs.push_back (f);
    return inputs;
}

/** The library's sinf, kept from being folded by a volatile argument. */
float librarySine (float x)
{
    const volatile float v = x;
    return std::sin ((float) v);
}

/** The library's cosf, kept from being folded by a volatile argument. */
float libraryCosine (float x)
{
    const volatile float v = x;
    return std::cos ((float) v);
}

/** A sine-and-cosine block seen as a block of its sines alone. */
template <typename Block> auto sinesOf (Block block)
{
    return [block] (const float* in, float* out, int n)
    {
        std::vector<float> cosines ((size_t) n);
        block (in, out, cosines.data(), n);
    };
}

/** A sine-and-cosine block seen as a block of its cosines alone. */
template <typename Block> auto cosinesOf (Block block)
{
    return [block] (const float* in, float* out, int n)
    {
        std::vector<float> sines ((size_t) n);
        block (in, sines.data(), out, n);
    };
}
} // namespace

TEST (VectorSinCos, MatchesLibraryOverStridedFloatsAndEdges)
{
    const auto inputs = stridedAndEdgeInputs (1u << 9);
    EXPECT_EQ (mismatches (inputs, sinesOf (QEL::sinCosBlock), librarySine), 0);
    EXPECT_EQ (mismatches (inputs, cosinesOf (QEL::sinCosBlock), libraryCosine), 0);
}

TEST (VectorSinCos, BothPathsMatchTheLibraryAndEachOther)
{
    // The library's two variants round to the same floats; each replica must too, so a machine without
    // FMA gets the same bits as this one.
    const auto inputs = stridedAndEdgeInputs (1u << 11);
    expectBothPathsMatch (inputs, sinesOf (QEL::sinCosBlock), librarySine);
    expectBothPathsMatch (inputs, cosinesOf (QEL::sinCosBlock), libraryCosine);
}

TEST (VectorSinCos, MatchesLibraryWithDenormalsFlushed)
{
    // The audio thread runs with denormals flushed.
    const auto inputs = stridedAndEdgeInputs (1u << 11);
    EXPECT_EQ (mismatchesWithDenormalsFlushed (inputs, sinesOf (QEL::sinCosBlock), librarySine), 0);
    EXPECT_EQ (mismatchesWithDenormalsFlushed (inputs, cosinesOf (QEL::sinCosBlock), libraryCosine), 0);
}

TEST (VectorSinCos, RaggedBlocksCoverEveryValueAndHandLargeOnesToTheLibrary)
{
    for (int n = 0; n <= 13; ++n)
    {
        std::vector<float> values (16), sines (16, 7.0f), cosines (16, 7.0f);
        for (int i = 0; i < n; ++i)
            values[(size_t) i] = i % 3 == 2 ? 200.0f * (float) (i + 1) : -0.41f * (float) (i + 1);
        QEL::sinCosBlock (values.data(), sines.data(), cosines.data(), n);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_TRUE (agrees (std::sin (values[(size_t) i]), sines[(size_t) i])) << n << " " << i;
            EXPECT_TRUE (agrees (std::cos (values[(size_t) i]), cosines[(size_t) i])) << n << " " << i;
        }
        EXPECT_EQ (sines[(size_t) n], 7.0f) << "wrote past the block of " << n;
        EXPECT_EQ (cosines[(size_t) n], 7.0f) << "wrote past the block of " << n;
    }
}
