#include "dsp/base/PageArena.h"

#include "core/PageMemory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

using QEL::ArenaAllocator;
using QEL::ArenaVector;
using QEL::PageArena;
using QEL::PageMemory;

// Blocks are cut from one mapping, each on a cache line; one too large for what is left maps another, at least as
// large as the block.
TEST (PageArena, BlocksComeFromTheArenasOwnMappings)
{
    PageArena arena;
    EXPECT_TRUE (arena.getMappings().empty()) << "nothing is mapped before the first block";

    auto* first = static_cast<char*> (arena.allocate (100));
    auto* second = static_cast<char*> (arena.allocate (1000, 8));
    ASSERT_EQ (arena.getMappings().size(), 1u);
    EXPECT_TRUE (arena.owns (first));
    EXPECT_TRUE (arena.owns (second + 999));
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (first) % PageArena::blockAlignment, 0u);
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (second) % PageArena::blockAlignment, 0u);
    EXPECT_GE (second, first + 100) << "blocks do not overlap";

    int onTheHeap = 0;
    EXPECT_FALSE (arena.owns (&onTheHeap));

    const auto large = PageArena::firstMappingBytes + 1;
    auto* big = static_cast<char*> (arena.allocate (large));
    const auto mappings = arena.getMappings();
    ASSERT_EQ (mappings.size(), 2u);
    EXPECT_GE (mappings[1].bytes, large);
    EXPECT_TRUE (arena.owns (big + large - 1));
    EXPECT_EQ (arena.getMappedBytes(), mappings[0].bytes + mappings[1].bytes);
}

// A released block gives back the whole pages inside it at once; its neighbours keep their bytes. After
// keepReleasedPages, released blocks stay held until the arena goes.
TEST (PageArena, ReleasedBlocksGiveBackTheirWholePages)
{
    const auto page = PageMemory::pageSize();
    PageArena arena;
    auto* before = static_cast<char*> (arena.allocate (100));
    auto* store = static_cast<char*> (arena.allocate (16 * page));
    auto* after = static_cast<char*> (arena.allocate (100));
    std::memset (before, 1, 100);
    std::memset (store, 2, 16 * page);
    std::memset (after, 3, 100);
    const auto held = arena.getResidentBytes();
    ASSERT_GE (held, 16 * page);

    arena.release (store, 16 * page);
    EXPECT_LE (arena.getResidentBytes(), held - 15 * page) << "at least the 15 whole pages inside went back";
    EXPECT_EQ (before[99], 1);
    EXPECT_EQ (after[0], 3);

    auto* kept = static_cast<char*> (arena.allocate (16 * page));
    std::memset (kept, 4, 16 * page);
    const auto withKept = arena.getResidentBytes();
    arena.keepReleasedPages();
    arena.release (kept, 16 * page);
    EXPECT_EQ (arena.getResidentBytes(), withKept);
}

// Released neighbours give back the pages they share: two blocks of a page and a half, side by side, share the
// page in the middle; once both are released, none of their pages is held.
//   pages:  | 0 | 1 | 2 | 3 |
//   blocks: [ a   ][ b   ]
TEST (PageArena, ReleasedNeighboursGiveBackThePagesTheyShare)
{
    const auto page = PageMemory::pageSize();
    PageArena arena;
    auto* pageStart = static_cast<char*> (arena.allocate (page, page));
    arena.release (pageStart, page);
    auto* a = static_cast<char*> (arena.allocate (page + page / 2));
    auto* b = static_cast<char*> (arena.allocate (page + page / 2));
    ASSERT_EQ (a, pageStart + page);
    ASSERT_EQ (b, a + page + page / 2);
    std::memset (a, 1, 3 * page);
    auto* after = static_cast<char*> (arena.allocate (100));
    std::memset (after, 2, 100);

    arena.release (b, page + page / 2);
    EXPECT_EQ (PageMemory::residentBytes (a, 3 * page), 2 * page) << "b's last page went; the one it shares stays";
    arena.release (a, page + page / 2);
    EXPECT_EQ (PageMemory::residentBytes (a, 3 * page), 0u);
    EXPECT_EQ (after[99], 2);
}

// Every mapping is unmapped with the arena, whatever its blocks.
TEST (PageArena, DestroyingTheArenaUnmapsEveryMapping)
{
    auto arena = std::make_unique<PageArena>();
    for (const std::size_t bytes : { std::size_t (1000), PageArena::firstMappingBytes, std::size_t (3) << 20 })
        std::memset (arena->allocate (bytes), 5, bytes);
    const auto mappings = arena->getMappings();
    ASSERT_GE (mappings.size(), 2u);

    arena.reset();
    for (const auto& mapping : mappings)
        EXPECT_FALSE (PageMemory::isAnyMapped (mapping.begin, mapping.bytes));
}

// A vector over an arena keeps its elements there, also when assigned from a vector on the heap; one without an
// arena uses the heap.
TEST (PageArena, VectorsKeepTheirElementsInTheirArena)
{
    PageArena arena;
    const ArenaAllocator<double> fromArena (&arena);
    ArenaVector<double> inArena (fromArena);
    const ArenaVector<double> onHeap (1000, 0.5);
    inArena = onHeap;
    EXPECT_TRUE (arena.owns (inArena.data()));
    EXPECT_FALSE (arena.owns (onHeap.data()));
    EXPECT_EQ (inArena[999], 0.5);

    inArena.assign (5000, 1.5);
    EXPECT_TRUE (arena.owns (inArena.data()));
    EXPECT_EQ (inArena[4999], 1.5);

    auto object = QEL::makeInArena<std::array<float, 3000>> (&arena);
    EXPECT_TRUE (arena.owns (object.get()));
    EXPECT_EQ ((*object)[2999], 0.0f) << "made as new does";
}
