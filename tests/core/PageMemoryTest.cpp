#include "core/PageMemory.h"

#include <gtest/gtest.h>

#include <cstring>

using QEL::PageMemory;

// A mapping of 8 pages: nothing is held until written; writing holds exactly the pages written; unmapping leaves
// nothing mapped.
TEST (PageMemory, AMappingHoldsOnlyThePagesWrittenUntilUnmapped)
{
    const auto page = PageMemory::pageSize();
    ASSERT_EQ (PageMemory::roundUp (1), page);
    ASSERT_EQ (PageMemory::roundUp (page), page);
    ASSERT_EQ (PageMemory::roundUp (page + 1), 2 * page);

    const auto bytes = 8 * page;
    auto* mapping = static_cast<unsigned char*> (PageMemory::map (bytes));
    ASSERT_NE (mapping, nullptr);
    EXPECT_TRUE (PageMemory::isAnyMapped (mapping, bytes));
    EXPECT_EQ (PageMemory::residentBytes (mapping, bytes), 0u) << "a new mapping holds no page";

    std::memset (mapping + page, 7, 3 * page);
    EXPECT_EQ (PageMemory::residentBytes (mapping, bytes), 3 * page);
    for (const auto unwritten : { std::size_t (0), 4 * page, bytes - 1 })
        EXPECT_EQ (mapping[unwritten], 0) << "a new mapping reads as zeros";

    PageMemory::unmap (mapping, bytes);
    EXPECT_FALSE (PageMemory::isAnyMapped (mapping, bytes));
    EXPECT_EQ (PageMemory::residentBytes (mapping, bytes), 0u);
}

// Discarding a range that starts and ends inside pages gives back only the whole pages inside it: the partial pages
// at either end keep their bytes, the whole ones read as zeros and are held again only when written.
//   pages:   0    1    2    3    4
//   range:     [--+----+----+--]        (half of page 0 to half of page 3)
//   given back:    1    2
TEST (PageMemory, DiscardGivesBackOnlyTheWholePagesInside)
{
    const auto page = PageMemory::pageSize();
    const auto bytes = 5 * page;
    auto* mapping = static_cast<unsigned char*> (PageMemory::map (bytes));
    ASSERT_NE (mapping, nullptr);
    std::memset (mapping, 9, bytes);
    ASSERT_EQ (PageMemory::residentBytes (mapping, bytes), bytes);

    PageMemory::discard (mapping + page / 2, 3 * page);
    EXPECT_EQ (PageMemory::residentBytes (mapping, bytes), 3 * page);
    EXPECT_EQ (mapping[page / 2], 9) << "the partial first page keeps its bytes";
    EXPECT_EQ (mapping[page - 1], 9);
    EXPECT_EQ (mapping[page], 0) << "a whole page inside reads as zeros";
    EXPECT_EQ (mapping[3 * page - 1], 0);
    EXPECT_EQ (mapping[3 * page], 9) << "the partial last page keeps its bytes";
    EXPECT_EQ (mapping[4 * page], 9);

    PageMemory::discard (mapping + 4 * page + 1, page / 2);
    EXPECT_EQ (mapping[4 * page], 9) << "a range inside one page gives nothing back";

    PageMemory::unmap (mapping, bytes);
}
