#pragma once

// The one place that knows the processor. The vector routines compute in GCC's generic vector types, which
// every processor runs; on x86-64 some also have variants built for AVX, AVX2 or FMA, and this header
// picks one once, at first use, from what the processor has. No variant is picked at load time (no ifunc
// resolver runs during relocation), so TESSARO_NO_CPU_DISPATCH needs nothing here. TESSARO_PORTABLE leaves
// the x86 variants out, as on other processors. Tests and comparisons may force the plain path at run time.

#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && ! defined(TESSARO_PORTABLE)
#define TESSARO_X86_VARIANTS 1
#else
#define TESSARO_X86_VARIANTS 0
#endif

namespace QEL::vectorCpu
{
/** Four float lanes. */
using Floats4 = float __attribute__ ((vector_size (16)));
/** Four int lanes. */
using Ints4 = std::int32_t __attribute__ ((vector_size (16)));
/** Eight float lanes. */
using Floats8 = float __attribute__ ((vector_size (32)));
/** Eight int lanes. */
using Ints8 = std::int32_t __attribute__ ((vector_size (32)));
/** Two double lanes. */
using Doubles2 = double __attribute__ ((vector_size (16)));
/** Two 64-bit int lanes (the masks of Doubles2 comparisons). */
using Longs2 = std::int64_t __attribute__ ((vector_size (16)));

/** Lanes read from memory of any alignment. */
template <typename Lanes> inline __attribute__ ((always_inline)) Lanes load (const void* from) noexcept
{
    Lanes lanes;
    std::memcpy (&lanes, from, sizeof (lanes));
    return lanes;
}

/** Lanes written to memory of any alignment. */
template <typename Lanes> inline __attribute__ ((always_inline)) void store (void* to, Lanes lanes) noexcept
{
    std::memcpy (to, &lanes, sizeof (lanes));
}

namespace detail
{
    /** Feature bits; unknown until the first question. */
    enum Feature : int
    {
        unknown = -1,
        avx = 1,
        avx2 = 2,
        fma = 4
    };

    /** The processor's features, asked once: constant-initialised, then written by whoever asks first. */
    inline std::atomic<int> detected { unknown };

    /** True while the plain path is forced. */
    inline std::atomic<bool> plainForced { false };

    /** Asks the processor (nothing but a CPUID on x86-64; no lock, no allocation). */
    inline int detect() noexcept
    {
#if TESSARO_X86_VARIANTS
        __builtin_cpu_init();
        return (__builtin_cpu_supports ("avx") ? avx : 0) | (__builtin_cpu_supports ("avx2") ? avx2 : 0) |
               (__builtin_cpu_supports ("fma") ? fma : 0);
#else
        return 0;
#endif
    }

    /** The processor's features, asked at the first call and then cached. */
    inline int features() noexcept
    {
        int found = detected.load (std::memory_order_relaxed);
        if (found == unknown)
        {
            found = detect();
            detected.store (found, std::memory_order_relaxed);
        }
        return found;
    }

    /** True when the chosen path may use every feature in wanted. */
    inline bool chosen (int wanted) noexcept
    {
        return ! plainForced.load (std::memory_order_relaxed) && (features() & wanted) == wanted;
    }
} // namespace detail

/** Makes every vector routine take its plain path (true) or the widest this processor runs (false). For tests
    and comparisons; the sound of the plain path is within rounding of the wide one. */
inline void forcePlainPath (bool forced) noexcept
{
    detail::plainForced.store (forced, std::memory_order_relaxed);
}

/** True while the plain path is forced. */
inline bool plainPathForced() noexcept
{
    return detail::plainForced.load (std::memory_order_relaxed);
}

/** True when the routines run their AVX variants. */
inline bool useAvx() noexcept
{
    return detail::chosen (detail::avx);
}

/** True when the routines run their AVX2 variants. */
inline bool useAvx2() noexcept
{
    return detail::chosen (detail::avx2);
}

/** True on processors where glibc runs the fused variants of its float maths routines (FMA and AVX2), forced
    plain path or not. */
inline bool libraryUsesFused() noexcept
{
    constexpr int both = detail::avx2 | detail::fma;
    return (detail::features() & both) == both;
}

/** True when the maths replicas run their fused variants (those of the C library on this processor). */
inline bool useFused() noexcept
{
    return ! plainPathForced() && libraryUsesFused();
}

/** Runs body, with everything it calls inlined into it, built for the baseline instruction set. */
template <typename Body> [[gnu::flatten]] void runPlain (const Body& body) noexcept
{
    body();
}

#if TESSARO_X86_VARIANTS
/** Runs body, with everything it calls inlined into it, built for AVX. */
template <typename Body> [[gnu::target ("avx"), gnu::flatten]] void runAvx (const Body& body) noexcept
{
    body();
}

/** Runs body, with everything it calls inlined into it, built for AVX2. */
template <typename Body> [[gnu::target ("avx2"), gnu::flatten]] void runAvx2 (const Body& body) noexcept
{
    body();
}
#endif

/** The wider instruction sets a routine may also be built for. */
enum class Wider
{
    avx,
    avx2
};

/** The build a routine runs in. */
enum class Path
{
    plain,
    avx,
    avx2
};

/** The build withWider runs for the wider set: that set where it is chosen, else plain. */
template <Wider set> inline Path pathFor() noexcept
{
    if constexpr (set == Wider::avx)
        return TESSARO_X86_VARIANTS && useAvx() ? Path::avx : Path::plain;
    else
        return TESSARO_X86_VARIANTS && useAvx2() ? Path::avx2 : Path::plain;
}

/** Runs body built for the wider set where that is chosen, else plain. The compiler only widens the vectors
    (it fuses no multiply-add), so both give the same values. */
template <Wider set, typename Body> inline void withWider (const Body& body) noexcept
{
#if TESSARO_X86_VARIANTS
    if constexpr (set == Wider::avx)
    {
        if (pathFor<set>() == Path::avx)
            return runAvx (body);
    }
    else if (pathFor<set>() == Path::avx2)
        return runAvx2 (body);
#endif
    runPlain (body);
}

/** Runs body built for AVX where that is chosen, else plain; the same values either way. */
template <typename Body> inline void withAvx (const Body& body) noexcept
{
    withWider<Wider::avx> (body);
}

/** Runs body built for AVX2 where that is chosen, else plain; the same values either way. */
template <typename Body> inline void withAvx2 (const Body& body) noexcept
{
    withWider<Wider::avx2> (body);
}
} // namespace QEL::vectorCpu
