#pragma once

// Checks shared by the tests of the vector replicas of the C library's maths routines: a replica's block
// against the library's own call, float by float and bit for bit, over a strided sweep and each routine's
// edges, under the audio thread's denormal flags, and over every ragged block length.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>
#include <xmmintrin.h>

namespace libm_replica
{
/** The bits of a float. */
inline std::uint32_t bitsOf (float f)
{
    std::uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

/** The float of given bits. */
inline float floatOf (std::uint32_t b)
{
    float f;
    std::memcpy (&f, &b, sizeof f);
    return f;
}

/** Appends every float whose bits run from `from` up to before `to` in steps of `stride`. */
inline void appendStrided (std::vector<float>& inputs, std::uint64_t from, std::uint64_t to, std::uint64_t stride)
{
    for (std::uint64_t b = from; b < to; b += stride)
        inputs.push_back (floatOf ((std::uint32_t) b));
}

/** Every float whose bits are a multiple of the stride, both signs and every exponent. */
inline std::vector<float> everyFloatStrided (std::uint32_t stride)
{
    std::vector<float> inputs;
    appendStrided (inputs, 0, std::uint64_t (1) << 32, stride);
    return inputs;
}

/** Counts the inputs where replica (in, out, n) gives other bits than library (x), printing the first few. */
template <typename Replica, typename Library>
int mismatches (const std::vector<float>& inputs, Replica replica, Library library)
{
    std::vector<float> out (inputs.size());
    replica (inputs.data(), out.data(), (int) inputs.size());
    int bad = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const float expected = library (inputs[i]);
        if (bitsOf (expected) != bitsOf (out[i]) && ++bad <= 5)
            ADD_FAILURE() << std::hex << "input bits " << bitsOf (inputs[i]) << ": libm " << bitsOf (expected)
                          << ", replica " << bitsOf (out[i]);
    }
    return bad;
}

/** The same count with flush-to-zero and denormals-are-zero set, as on the audio thread. */
template <typename Replica, typename Library>
int mismatchesWithDenormalsFlushed (const std::vector<float>& inputs, Replica replica, Library library)
{
    const unsigned int saved = _mm_getcsr();
    _mm_setcsr (saved | 0x8040u);
    const int bad = mismatches (inputs, replica, library);
    _mm_setcsr (saved);
    return bad;
}

/** Expects the portable block and, where the CPU runs it, the wide one to match the library. */
template <typename Portable, typename Wide, typename Library>
void expectBothVariantsMatch (const std::vector<float>& inputs, Portable portable, Wide wide, bool wideRuns,
                              Library library)
{
    EXPECT_EQ (mismatches (inputs, portable, library), 0);
    if (wideRuns)
    {
        EXPECT_EQ (mismatches (inputs, wide, library), 0);
    }
}

/** Expects every block length from 0 to 13 (every tail of four and eight lanes), run in place on
    valueAt (i), to give the library's bits and to write nothing past its end. */
template <typename Replica, typename Library, typename Value>
void expectRaggedBlocksInPlace (Replica replica, Library library, Value valueAt)
{
    for (int n = 0; n <= 13; ++n)
    {
        std::vector<float> values (16, 7.0f);
        for (int i = 0; i < n; ++i)
            values[(size_t) i] = valueAt (i);
        replica (values.data(), values.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (bitsOf (values[(size_t) i]), bitsOf (library (valueAt (i)))) << n << " " << i;
        EXPECT_EQ (values[(size_t) n], 7.0f) << "wrote past the block of " << n;
    }
}
} // namespace libm_replica
