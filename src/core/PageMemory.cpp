/*
 * Takes pages from the system, gives them back, and asks which pages of a range are mapped or
 * resident. pagesOverlapping widens a byte range to the whole pages it touches, and the POSIX
 * queries feed that run to residency, which asks mincore for per-page flags. pageSize is read from
 * the system once and every rounding uses it. On Windows the same questions go to VirtualQuery,
 * which answers by region rather than by page.
 */
#include "core/PageMemory.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(_WIN32)
#define NOMINMAX
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace QEL
{
namespace
{
    std::uintptr_t address (const void* p) noexcept
    {
        return reinterpret_cast<std::uintptr_t> (p);
    }

    /** The pages overlapping [begin, begin + bytes): the first page's address and the count. */
    struct Pages
    {
        std::uintptr_t first = 0;
        std::size_t count = 0;
    };

    // Rounds outward: with 4096-byte pages, begin 5000 and 4000 bytes give first 4096 and end
    // 12288, so 2 pages; 0 bytes gives a count of 0.
    Pages pagesOverlapping (const void* begin, std::size_t bytes) noexcept
    {
        const auto page = PageMemory::pageSize();
        const auto first = address (begin) / page * page;
        const auto end = (address (begin) + bytes + page - 1) / page * page;
        return { first, bytes == 0 ? 0 : (end - first) / page };
    }

#if ! defined(_WIN32)
    /** mincore's residency flags of `count` pages from `first`; false when a page of them is not mapped. */
    bool residency (std::uintptr_t first, std::size_t count, std::vector<unsigned char>& flags) noexcept
    {
        flags.assign (count, 0);
#if defined(__linux__)
        auto* vector = flags.data();
#else
        // The flag array is char on the other systems.
        auto* vector = reinterpret_cast<char*> (flags.data());
#endif
        // mincore fails when any page of the run is unmapped, which is what lets the callers tell
        // mapped pages from unmapped ones.
        return mincore (reinterpret_cast<void*> (first), count * PageMemory::pageSize(), vector) == 0;
    }
#endif
} // namespace

std::size_t PageMemory::pageSize() noexcept
{
    // A function-local static is initialised once, even with concurrent callers; later calls only
    // read it.
    static const std::size_t bytes = []
    {
#if defined(_WIN32)
        SYSTEM_INFO info {};
        GetSystemInfo (&info);
        return (std::size_t) info.dwPageSize;
#else
        return (std::size_t) sysconf (_SC_PAGESIZE);
#endif
    }();
    return bytes;
}

std::size_t PageMemory::roundUp (std::size_t bytes) noexcept
{
    const auto page = pageSize();
    // With 4096-byte pages, 5000 becomes 8192 and 0 stays 0.
    return (bytes + page - 1) / page * page;
}

void* PageMemory::map (std::size_t bytes) noexcept
{
    // A zero-length request returns nullptr without a system call.
    if (bytes == 0)
        return nullptr;
#if defined(_WIN32)
    return VirtualAlloc (nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void* mapping = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapping == MAP_FAILED ? nullptr : mapping;
#endif
}

void PageMemory::unmap (void* mapping, std::size_t bytes) noexcept
{
    if (mapping == nullptr)
        return;
#if defined(_WIN32)
    (void) bytes;
    // MEM_RELEASE frees the whole reservation from its base address and takes a size of 0, so
    // bytes is not needed here.
    VirtualFree (mapping, 0, MEM_RELEASE);
#else
    munmap (mapping, bytes);
#endif
}

void PageMemory::discard (void* begin, std::size_t bytes) noexcept
{
    const auto page = pageSize();
    // Rounds inward, unlike pagesOverlapping: begin 5000 and 8000 bytes give first 8192 and end
    // 12288, so one page is dropped and the partial pages keep their data.
    const auto first = (address (begin) + page - 1) / page * page;
    const auto end = (address (begin) + bytes) / page * page;
    if (end <= first)
        return;

    auto* pages = reinterpret_cast<void*> (first);
    const auto length = (std::size_t) (end - first);
#if defined(_WIN32)
    // Decommitting drops the contents; committing again leaves the range usable, reading as zeros.
    VirtualFree (pages, length, MEM_DECOMMIT);
    VirtualAlloc (pages, length, MEM_COMMIT, PAGE_READWRITE);
#elif defined(__linux__)
    // Private anonymous pages dropped this way read as zeros when next touched.
    madvise (pages, length, MADV_DONTNEED);
#else
    // Fresh zero pages over the range: the old ones go back to the system.
    mmap (pages, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
#endif
}

std::size_t PageMemory::residentBytes (const void* begin, std::size_t bytes) noexcept
{
    const auto range = pagesOverlapping (begin, bytes);
    const auto page = pageSize();
    std::size_t resident = 0;
#if defined(_WIN32)
    // Committed pages: the nearest the system tells without asking for the working set.
    for (auto at = range.first; at < range.first + range.count * page;)
    {
        MEMORY_BASIC_INFORMATION info {};
        if (VirtualQuery (reinterpret_cast<const void*> (at), &info, sizeof (info)) == 0)
            break;
        // A region runs from the queried page through pages of the same state; it is clipped to
        // the range's end.
        const auto regionEnd = address (info.BaseAddress) + info.RegionSize;
        const auto until = std::min (regionEnd, (std::uintptr_t) (range.first + range.count * page));
        if (info.State == MEM_COMMIT)
            resident += until - at;
        // Jumps over the whole region, so one query can cover many pages.
        at = until;
    }
#else
    std::vector<unsigned char> flags;
    // One mincore call for the whole range, the common case when all of it is mapped.
    if (residency (range.first, range.count, flags))
    {
        for (const auto flag : flags)
            resident += (flag & 1) != 0 ? page : 0;
        return resident;
    }

    // Some of the range is not mapped: page by page.
    for (std::size_t i = 0; i < range.count; ++i)
        if (residency (range.first + i * page, 1, flags) && (flags[0] & 1) != 0)
            resident += page;
#endif
    return resident;
}

bool PageMemory::isAnyMapped (const void* begin, std::size_t bytes) noexcept
{
    const auto range = pagesOverlapping (begin, bytes);
    const auto page = pageSize();
#if defined(_WIN32)
    for (std::size_t i = 0; i < range.count; ++i)
    {
        MEMORY_BASIC_INFORMATION info {};
        // Reserved pages count as mapped here, as committed ones do; only free pages do not.
        if (VirtualQuery (reinterpret_cast<const void*> (range.first + i * page), &info, sizeof (info)) != 0 &&
            info.State != MEM_FREE)
            return true;
    }
#else
    std::vector<unsigned char> flags;
    for (std::size_t i = 0; i < range.count; ++i)
        if (residency (range.first + i * page, 1, flags))
            return true;
#endif
    return false;
}
} // namespace QEL
