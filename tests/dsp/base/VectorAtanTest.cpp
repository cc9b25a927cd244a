#include "dsp/base/VectorAtan.h"

#include "dsp/base/LibmReplicaCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
using namespace libm_replica;

/** Every float whose bits are a multiple of the stride (both signs, every exponent), then the edges. */
std::vector<float> stridedAndEdgeInputs (std::uint32_t stride)
{
    std::vector<float> inputs = everyFloatStrided (stride);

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

/** The library's atanf. */
float library (float x)
{
    return std::atan (x);
}
} // namespace

TEST (VectorAtan, MatchesLibraryOverStridedFloatsAndBranchEdges)
{
    EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 10), QEL::atanBlock, library), 0);
}

TEST (VectorAtan, BothPathsMatchTheLibraryAndEachOther)
{
    // Four lanes on the plain path, eight where the CPU has AVX2: a machine without it gets the same bits.
    expectBothPathsMatch (stridedAndEdgeInputs (1u << 12), QEL::atanBlock, library);
}

TEST (VectorAtan, MatchesLibraryWithDenormalsFlushed)
{
    // The audio thread runs with denormals flushed.
    EXPECT_EQ (mismatchesWithDenormalsFlushed (stridedAndEdgeInputs (1u << 12), QEL::atanBlock, library), 0);
}

TEST (VectorAtan, RaggedBlocksCoverEveryValue)
{
    // Block lengths that leave every tail length of both widths, written in place.
    expectRaggedBlocksInPlace (QEL::atanBlock, library, [] (int i) { return -2.0f + 0.5f * (float) i; });
}
