#include "dsp/base/VectorPow10.h"

#include "dsp/base/LibmReplicaCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
using namespace libm_replica;

/** Every float whose bits are a multiple of the stride, then the edges: zeros, subnormals, the powers where
    the result overflows, turns subnormal and underflows, powers around 0 and 1, infinities and NaNs. */
std::vector<float> stridedAndEdgeInputs (std::uint32_t stride)
{
    std::vector<float> inputs = everyFloatStrided (stride);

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

/** The library's powf (10, y), kept from being folded or rewritten by a volatile base. */
float library (float y)
{
    volatile float ten = 10.0f;
    return std::pow ((float) ten, y);
}
} // namespace

TEST (VectorPow10, MatchesLibraryOverStridedFloatsAndEdges)
{
    EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 9), QEL::pow10Block, library), 0);
}

TEST (VectorPow10, BothPathsMatchTheLibraryAndEachOther)
{
    // The library's two powf variants round to the same floats; each replica must too, so a machine
    // without FMA gets the same bits as this one.
    expectBothPathsMatch (stridedAndEdgeInputs (1u << 11), QEL::pow10Block, library);
}

TEST (VectorPow10, MatchesLibraryWithDenormalsFlushed)
{
    // The audio thread runs with denormals flushed: subnormal results come out as zero (and on x86
    // subnormal powers read as zero).
    EXPECT_EQ (mismatchesWithDenormalsFlushed (stridedAndEdgeInputs (1u << 11), QEL::pow10Block, library), 0);
}

TEST (VectorPow10, RaggedBlocksCoverEveryValue)
{
    expectRaggedBlocksInPlace (QEL::pow10Block, library, [] (int i) { return -0.37f * (float) (i + 1); });
}
