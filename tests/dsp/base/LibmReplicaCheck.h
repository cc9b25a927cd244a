#pragma once

// Checks shared by the tests of the vector replicas of the C library's maths routines: a replica's block
// against the library's own call, float by float, over a strided sweep and each routine's edges, under the
// audio thread's denormal flags, and over every ragged block length. Against the library the replicas copy
// (glibc 2.36 on x86-64) every float must have its very bits; against any other C library it must be within
// maxUlps of the library's. Both paths are checked, the plain one and the widest this processor runs, and
// must give each other's bits on any C library.

#include "dsp/base/VectorCpu.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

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

/** True where the C library is the one the replicas copy, glibc 2.36 on x86-64 (asked at run time, since a
    binary built against one glibc runs against a later one). */
inline bool libraryIsReplicated()
{
#if defined(__x86_64__) && defined(__GLIBC__)
    return std::strcmp (gnu_get_libc_version(), "2.36") == 0;
#else
    return false;
#endif
}

/** How far a replica may be from another C library's routine, in units in the last place: each is within
    about one and a half of the true value (musl's log10f is 2 from glibc's, its atanf 1). */
inline constexpr std::uint32_t maxUlps = 3;

/** The distance of two floats in units in the last place: 0 for two zeros or two NaNs, the largest value for
    a NaN against a number. */
inline std::uint32_t ulpsApart (float a, float b)
{
    if (a != a || b != b)
        return a != a && b != b ? 0 : std::numeric_limits<std::uint32_t>::max();
    // Floats as integers that order as the values do, both zeros in one place.
    const auto ordered = [] (float f) -> std::int64_t
    {
        const std::uint32_t bits = bitsOf (f);
        const std::int64_t magnitude = bits & 0x7fffffffu;
        return (bits & 0x80000000u) != 0 ? -magnitude : magnitude;
    };
    const std::int64_t distance = ordered (a) - ordered (b);
    return (std::uint32_t) (distance < 0 ? -distance : distance);
}

/** True when a replica's value stands for the library's: the same bits on the replicated library, else
    within maxUlps. */
inline bool agrees (float library, float replica)
{
    if (libraryIsReplicated())
        return bitsOf (library) == bitsOf (replica);
    return ulpsApart (library, replica) <= maxUlps;
}

/** Counts the inputs where replica (in, out, n) does not agree with library (x), printing the first few. */
template <typename Replica, typename Library>
int mismatches (const std::vector<float>& inputs, Replica replica, Library library)
{
    std::vector<float> out (inputs.size());
    replica (inputs.data(), out.data(), (int) inputs.size());
    int bad = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const float expected = library (inputs[i]);
        if (! agrees (expected, out[i]) && ++bad <= 5)
            ADD_FAILURE() << std::hex << "input bits " << bitsOf (inputs[i]) << ": libm " << bitsOf (expected)
                          << ", replica " << bitsOf (out[i]);
    }
    return bad;
}

/** The same count with denormals flushed (flush-to-zero and, on x86, denormals-are-zero), as on the audio
    thread. */
template <typename Replica, typename Library>
int mismatchesWithDenormalsFlushed (const std::vector<float>& inputs, Replica replica, Library library)
{
    const juce::ScopedNoDenormals flushed;
    return mismatches (inputs, replica, library);
}

/** Forces the plain path while it lives. */
struct PlainPathForced
{
    PlainPathForced() { QEL::vectorCpu::forcePlainPath (true); }
    ~PlainPathForced() { QEL::vectorCpu::forcePlainPath (false); }
    PlainPathForced (const PlainPathForced&) = delete;
    PlainPathForced& operator= (const PlainPathForced&) = delete;
};

/** The replica's block over the inputs, on the plain path or the widest. */
template <typename Replica> std::vector<float> blockOf (const std::vector<float>& inputs, Replica replica, bool plain)
{
    std::vector<float> out (inputs.size());
    if (plain)
    {
        const PlainPathForced forced;
        replica (inputs.data(), out.data(), (int) inputs.size());
    }
    else
    {
        replica (inputs.data(), out.data(), (int) inputs.size());
    }
    return out;
}

/** Expects the plain path and the widest this processor runs to agree with the library, and to give each
    other's bits (both replicate the same routine, whatever the C library here). */
template <typename Replica, typename Library>
void expectBothPathsMatch (const std::vector<float>& inputs, Replica replica, Library library)
{
    EXPECT_EQ (mismatches (inputs, replica, library), 0) << "the widest path";
    {
        const PlainPathForced forced;
        EXPECT_EQ (mismatches (inputs, replica, library), 0) << "the plain path";
    }

    const auto wide = blockOf (inputs, replica, false);
    const auto plain = blockOf (inputs, replica, true);
    int differ = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
        if (bitsOf (wide[i]) != bitsOf (plain[i]) && ++differ <= 5)
            ADD_FAILURE() << std::hex << "input bits " << bitsOf (inputs[i]) << ": wide " << bitsOf (wide[i])
                          << ", plain " << bitsOf (plain[i]);
    EXPECT_EQ (differ, 0) << "the paths differ";
}

/** Expects every block length from 0 to 13 (every tail of four and eight lanes), run in place on
    valueAt (i), to agree with the library and to write nothing past its end. */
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
            EXPECT_TRUE (agrees (library (valueAt (i)), values[(size_t) i])) << n << " " << i;
        EXPECT_EQ (values[(size_t) n], 7.0f) << "wrote past the block of " << n;
    }
}
} // namespace libm_replica
