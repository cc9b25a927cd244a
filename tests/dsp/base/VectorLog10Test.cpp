#include "dsp/base/VectorLog10.h"

#include "dsp/base/LibmReplicaCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
using namespace libm_replica;

/** Every positive float whose bits are a multiple of the stride, a coarser sweep of the negative ones, and
    the edges: zeros, subnormals, powers of two around 1, the table's subinterval bounds, infinities, NaNs. */
std::vector<float> stridedAndEdgeInputs (std::uint32_t stride)
{
    std::vector<float> inputs;
    appendStrided (inputs, 0, 0x80000000u - stride, stride);
    appendStrided (inputs, 0x80000000u, std::uint64_t (1) << 32, std::uint64_t (stride) << 6);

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

/** The library's log10f. */
float library (float x)
{
    return std::log10 (x);
}
} // namespace

TEST (VectorLog10, MatchesLibraryOverStridedFloatsAndEdges)
{
    EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 8), QEL::log10Block, library), 0);
}

TEST (VectorLog10, BothPathsMatchTheLibraryAndEachOther)
{
    // The library's two logf variants round to the same floats; each replica must too, so a machine
    // without FMA gets the same bits as this one.
    expectBothPathsMatch (stridedAndEdgeInputs (1u << 11), QEL::log10Block, library);
}

TEST (VectorLog10, MatchesLibraryWithDenormalsFlushed)
{
    // The audio thread runs with denormals flushed: on x86 subnormals then read as zero.
    EXPECT_EQ (mismatchesWithDenormalsFlushed (stridedAndEdgeInputs (1u << 11), QEL::log10Block, library), 0);
}

TEST (VectorLog10, RaggedBlocksCoverEveryValue)
{
    expectRaggedBlocksInPlace (QEL::log10Block, library, [] (int i) { return 0.001f * (float) (i + 1); });
}
