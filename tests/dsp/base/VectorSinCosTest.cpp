#include "dsp/base/VectorSinCos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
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

/** Every float whose bits are a multiple of the stride, every 16th float of [-pi, pi] near the quadrant
    bounds, then the edges: the bounds of the tiny, unreduced and library-taken ranges, zeros,
    subnormals, infinities and NaNs. */
std::vector<float> stridedAndEdgeInputs (std::uint32_t stride)
{
    std::vector<float> inputs;
    for (std::uint64_t b = 0; b < (std::uint64_t (1) << 32); b += stride)
        inputs.push_back (floatOf ((std::uint32_t) b));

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

/** Counts the inputs whose replica sine or cosine bits differ from the library's, printing the first few. */
template <typename Block> int mismatches (const std::vector<float>& inputs, Block block)
{
    std::vector<float> sines (inputs.size()), cosines (inputs.size());
    block (inputs.data(), sines.data(), cosines.data(), (int) inputs.size());
    int bad = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const volatile float x = inputs[i]; // keeps the compiler from folding the library calls
        const float sine = std::sin ((float) x), cosine = std::cos ((float) x);
        if ((bitsOf (sine) != bitsOf (sines[i]) || bitsOf (cosine) != bitsOf (cosines[i])) && ++bad <= 5)
            ADD_FAILURE() << std::hex << "x bits " << bitsOf (inputs[i]) << ": libm " << bitsOf (sine) << " "
                          << bitsOf (cosine) << ", replica " << bitsOf (sines[i]) << " " << bitsOf (cosines[i]);
    }
    return bad;
}
} // namespace

TEST (VectorSinCos, MatchesLibraryBitsOverStridedFloatsAndEdges)
{
    EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 9), QEL::sinCosBlock), 0);
}

TEST (VectorSinCos, BothVariantsMatchTheLibrary)
{
    // The library's two variants round to the same floats; each replica must too, so a machine without
    // FMA gets the same bits as this one.
    EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 11), QEL::vectorSinCos::blockPlain), 0);
    if (QEL::sinCosUsesFused)
    {
        EXPECT_EQ (mismatches (stridedAndEdgeInputs (1u << 11), QEL::vectorSinCos::blockFused), 0);
    }
}

TEST (VectorSinCos, MatchesLibraryBitsWithDenormalsFlushed)
{
    // The audio thread runs with flush-to-zero and denormals-are-zero.
    const unsigned int saved = _mm_getcsr();
    _mm_setcsr (saved | 0x8040u);
    const int bad = mismatches (stridedAndEdgeInputs (1u << 11), QEL::sinCosBlock);
    _mm_setcsr (saved);
    EXPECT_EQ (bad, 0);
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
            EXPECT_EQ (bitsOf (sines[(size_t) i]), bitsOf (std::sin (values[(size_t) i]))) << n << " " << i;
            EXPECT_EQ (bitsOf (cosines[(size_t) i]), bitsOf (std::cos (values[(size_t) i]))) << n << " " << i;
        }
        EXPECT_EQ (sines[(size_t) n], 7.0f) << "wrote past the block of " << n;
        EXPECT_EQ (cosines[(size_t) n], 7.0f) << "wrote past the block of " << n;
    }
}
