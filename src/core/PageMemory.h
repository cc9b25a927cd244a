#pragma once

#include <cstddef>

namespace QEL
{
/** Memory taken from the system in whole pages, in mappings of the program's own, beside the C library's heap: what
    is unmapped or discarded goes back to the system at once, and no other allocation of the process waits on it or
    is moved by it. The one place that calls the system's memory functions (mmap on POSIX, VirtualAlloc on Windows).

    Each call touches only the pages it is given. Mapping and unmapping are system calls: never on the audio thread. */
struct PageMemory
{
    /** Bytes of one page. */
    static std::size_t pageSize() noexcept;
    /** `bytes` rounded up to whole pages. */
    static std::size_t roundUp (std::size_t bytes) noexcept;

    /** A new mapping of `bytes` (a multiple of pageSize()), readable, writable and reading as zeros; nullptr when
        the system gives none. */
    static void* map (std::size_t bytes) noexcept;
    /** Unmaps a whole mapping made by map with the same size: its pages go back to the system. */
    static void unmap (void* mapping, std::size_t bytes) noexcept;
    /** Gives the system back the whole pages inside [begin, begin + bytes) of a mapping made by map; they stay
        mapped and read as zeros when next touched. Partial pages at either end are kept. */
    static void discard (void* begin, std::size_t bytes) noexcept;

    /** Bytes of the pages overlapping [begin, begin + bytes) that are held in memory now (0 where nothing is
        mapped); for tests and benchmarks. */
    static std::size_t residentBytes (const void* begin, std::size_t bytes) noexcept;
    /** True when any page overlapping [begin, begin + bytes) is mapped; for tests. */
    static bool isAnyMapped (const void* begin, std::size_t bytes) noexcept;
};
} // namespace QEL
