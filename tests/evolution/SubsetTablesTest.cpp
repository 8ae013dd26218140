/*
 * Builds the subset tables for a number of groups and compares their masks with sequences computed
 * here in two unrelated ways, by growing records breadth first and by sorting membership lists.
 * Bit g of a mask stands for group g and bit 0 is set in each, so N groups give 2^(N-1) masks. One
 * test pins literal values for three groups; the other covers 1 to 18 groups and also checks the
 * size blocks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "evolution/SubsetTables.h"
#include "support/Console.h"

namespace {

SubsetTables buildSubsets(unsigned groups)
{
    SubsetTables tables;
    // The assignment happens inside the lambda so that the constructor's console line is captured.
    // A fatal ASSERT would not compile here, because it returns without a value.
    EXPECT_EQ(korvel_test::captured([&] { tables = SubsetTables(groups); }),
              "DataHolder: Generating number of subsets by sizes...\n");
    return tables;
}

// The agents' sub-tuple records: breadth first from group 0 alone, every record extended
// by each group above its last group, until 2^(N-1) records exist.
std::vector<unsigned> agentRecordOrder(unsigned n)
{
    struct Record {
        unsigned mask, lastGroup;
    };
    const size_t total = size_t(1) << (n - 1);
    std::vector<Record> records{{1, 0}};
    // For n = 3, record {1, 0} appends masks 3 and 5, then mask 3 appends 7. Extending only above
    // the last group reaches each mask once, so the size stops exactly at total.
    for (size_t r = 0; records.size() < total; ++r)
        for (unsigned g = records[r].lastGroup + 1; g < n; ++g)
            records.push_back({records[r].mask | (1u << g), g});
    std::vector<unsigned> masks;
    for (const Record& r : records)
        masks.push_back(r.mask);
    return masks;
}

// Every odd mask sorted by size, then by the lexicographic order of its ascending group list.
std::vector<unsigned> sizeThenLexicographic(unsigned n)
{
    const size_t total = size_t(1) << (n - 1);
    std::vector<std::vector<unsigned>> lists(total);
    std::vector<unsigned> order(total);
    for (size_t j = 0; j < total; ++j) {
        order[j] = unsigned(j);
        for (unsigned g = 0; g < n; ++g)
            if ((2 * j + 1) >> g & 1)
                lists[j].push_back(g);
    }
    std::sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
        if (lists[a].size() != lists[b].size())
            return lists[a].size() < lists[b].size();
        // This differs from numeric order: among three-group masks, 19 (groups 0, 1, 4) comes
        // before 13 (groups 0, 2, 3).
        return std::lexicographical_compare(lists[a].begin(), lists[a].end(), lists[b].begin(), lists[b].end());
    });
    std::vector<unsigned> masks;
    for (unsigned j : order)
        masks.push_back(2 * j + 1);
    return masks;
}

// The size-and-membership order on groups 0 to 3, which the full order must refine.
bool sizeVsIdBefore(unsigned a, unsigned b)
{
    const int sa = __builtin_popcount(a), sb = __builtin_popcount(b);
    if (sa != sb)
        return sa < sb;
    // The lowest differing group decides, and the mask that has it goes first: 3 comes before 5
    // because of group 1. Masks that differ only above group 3, such as 17 and 33, tie, and
    // is_sorted accepts them in either order.
    for (unsigned g = 0; g < 4; ++g)
        if ((a ^ b) >> g & 1)
            return a >> g & 1;
    return false;
}

} // namespace

TEST(SubsetTables, ThreeGroups)
{
    const SubsetTables data = buildSubsets(3);
    EXPECT_EQ(data.masks, (std::vector<unsigned>{1, 3, 5, 7}));
    EXPECT_EQ(data.blockEnds, (std::vector<unsigned>{1, 3, 4}));
    // The counts for sizes 1 to 3 are 1, 2, 1; the table carries one further entry, which is 1.
    EXPECT_EQ(data.countBySize, (std::vector<unsigned>{1, 2, 1, 1}));
}

TEST(SubsetTables, OrderMatchesTheAgentRecordsForEveryGroupCount)
{
    for (unsigned n = 1; n <= 18; ++n) {
        SCOPED_TRACE(n);
        const SubsetTables data = buildSubsets(n);
        const size_t total = size_t(1) << (n - 1);
        ASSERT_EQ(data.masks.size(), total);

        EXPECT_EQ(data.masks, agentRecordOrder(n));
        EXPECT_EQ(data.masks, sizeThenLexicographic(n));
        EXPECT_TRUE(std::is_sorted(data.masks.begin(), data.masks.end(), sizeVsIdBefore));

        // Size blocks: counts are binomials, block i holds exactly the masks of i + 1 groups.
        ASSERT_EQ(data.countBySize.size(), n + 1);
        ASSERT_EQ(data.blockEnds.size(), n);
        EXPECT_EQ(data.countBySize[n], 1u);
        EXPECT_EQ(data.blockEnds[0], 1u);
        EXPECT_EQ(data.blockEnds[n - 1], total);
        std::vector<unsigned> bySize(n, 0);
        for (unsigned m : data.masks)
            ++bySize[__builtin_popcount(m) - 1];
        // Block k is the half-open range from the previous block's end to blockEnds[k], so the
        // ends 1, 3, 4 give the index ranges 0, 1 to 2, and 3.
        unsigned begin = 0;
        for (unsigned k = 0; k < n; ++k) {
            EXPECT_EQ(data.countBySize[k], bySize[k]) << "size " << k;
            const unsigned end = data.blockEnds[k];
            for (unsigned r = begin; r < end; ++r)
                ASSERT_EQ(unsigned(__builtin_popcount(data.masks[r])), k + 1) << "index " << r;
            begin = end;
        }
    }
}
