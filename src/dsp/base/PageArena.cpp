/*
 * Cuts blocks one after another from page mappings and maps a new, larger one when a block does
 * not fit; the rest of the old mapping is left unused. Released blocks are merged into runs in
 * `released`, so whole pages shared with neighbouring runs can be discarded, and their addresses
 * are never handed out again. The destructor unmaps every mapping at once. Every method except the
 * destructor holds `lock`, so allocate and release may come from different threads.
 */
#include "dsp/base/PageArena.h"

#include "core/PageMemory.h"

#include <algorithm>
#include <cstdint>

namespace QEL
{
namespace
{
    char* alignUp (char* p, std::size_t alignment) noexcept
    {
        const auto at = reinterpret_cast<std::uintptr_t> (p);
        // Bytes up to the next multiple: at 100 with alignment 64 gives (64 - 36) % 64 = 28, so
        // 128; an aligned address gets 0.
        return p + ((alignment - at % alignment) % alignment);
    }
} // namespace

PageArena::~PageArena()
{
    for (const auto& mapping : mappings)
        PageMemory::unmap (mapping.begin, mapping.bytes);
}

void* PageArena::allocate (std::size_t bytes, std::size_t alignment)
{
    alignment = std::max (alignment, blockAlignment);
    // A zero-byte request still moves `next`, so no two blocks share an address.
    bytes = std::max<std::size_t> (bytes, 1);

    const std::lock_guard<std::mutex> guard (lock);
    auto* block = next != nullptr ? alignUp (next, alignment) : nullptr;
    // Aligning can step past `end`, so `block > end` is checked before the unsigned subtraction.
    if (block == nullptr || block > end || (std::size_t) (end - block) < bytes)
    {
        // `bytes + alignment` leaves room for the block whatever padding aligning the new
        // mapping's start needs.
        mapAtLeast (bytes + alignment);
        block = alignUp (next, alignment);
    }
    next = block + bytes;
    return block;
}

void PageArena::mapAtLeast (std::size_t bytes)
{
    const auto size = PageMemory::roundUp (std::max (bytes, nextMappingBytes));
    // Reserving before mapping means a throw here leaves nothing mapped, and push_back cannot
    // throw once the mapping exists.
    mappings.reserve (mappings.size() + 1);
    auto* mapping = static_cast<char*> (PageMemory::map (size));
    if (mapping == nullptr)
        throw std::bad_alloc();

    mappings.push_back ({ mapping, size });
    next = mapping;
    end = mapping + size;
    // Sizes go 4, 8, 16, 32, 64, 64 MiB, and they still double after a larger block mapped its own
    // size.
    nextMappingBytes = std::min (nextMappingBytes * 2, largestMappingBytes);
}

void PageArena::release (void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    const std::lock_guard<std::mutex> guard (lock);
    if (keepPages)
        return;

    // Joined with the released runs right before and after it (across the padding a cache-line start leaves), the
    // block frees the pages it shares with them too.
    auto* const first = static_cast<char*> (block);
    auto* const last = first + bytes;
    auto* begin = first;
    auto* end = last;
    auto after = released.lower_bound (begin);
    if (after != released.begin())
    {
        const auto before = std::prev (after);
        // A gap narrower than a cache line can only be alignment padding, so the runs are joined.
        if (before->second + blockAlignment > begin)
        {
            begin = before->first;
            end = std::max (end, before->second);
            released.erase (before);
        }
    }
    if (after != released.end() && after->first < end + blockAlignment)
    {
        end = std::max (end, after->second);
        released.erase (after);
    }
    try
    {
        // Inserting may allocate; release is noexcept, so a failure is swallowed.
        released[begin] = end;
    }
    catch (...)
    {
        // Without a record the run is only not joined with later ones.
    }

    // The pages the block touches that lie wholly inside the run; the others are gone already or still used.
    const auto page = PageMemory::pageSize();
    // The range is clipped to the merged run, so bytes outside any released run are never
    // discarded.
    auto* from = std::max (begin, first - reinterpret_cast<std::uintptr_t> (first) % page);
    auto* to = std::min (end, last + (page - reinterpret_cast<std::uintptr_t> (last) % page) % page);
    PageMemory::discard (from, (std::size_t) (to - from));
}

void PageArena::keepReleasedPages() noexcept
{
    const std::lock_guard<std::mutex> guard (lock);
    keepPages = true;
}

bool PageArena::owns (const void* p) const noexcept
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto* at = static_cast<const char*> (p);
    return std::any_of (mappings.begin(), mappings.end(),
                        [at] (const Mapping& m) { return at >= m.begin && at < m.begin + m.bytes; });
}

std::vector<PageArena::Mapping> PageArena::getMappings() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return mappings;
}

std::size_t PageArena::getMappedBytes() const noexcept
{
    const std::lock_guard<std::mutex> guard (lock);
    std::size_t total = 0;
    for (const auto& mapping : mappings)
        total += mapping.bytes;
    return total;
}

std::size_t PageArena::getResidentBytes() const noexcept
{
    const std::lock_guard<std::mutex> guard (lock);
    std::size_t total = 0;
    for (const auto& mapping : mappings)
        total += PageMemory::residentBytes (mapping.begin, mapping.bytes);
    return total;
}
} // namespace QEL
