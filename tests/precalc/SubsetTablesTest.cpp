/*
 * Checks the subset tables that DataHolder builds for a given group count: the masks, the block
 * ends and the counts by size. The expected mask order is worked out in two independent ways, by
 * growing records breadth first and by sorting group lists, and the table must equal both for 1 to
 * 18 groups. Group 0 is in each mask, so n groups give 2^(n-1) masks. buildSubsets has to run on a
 * DataHolder before its tables are compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "config/UserSettings.h"
#include "precalc/DataHolder.h"

namespace {

void buildSubsets(DataHolder& data)
{
    // The capture keeps the progress line out of the test log and lets its exact text be checked;
    // GetCapturedStdout ends it.
    testing::internal::CaptureStdout();
    data._GenerateSubsetSizeAmount();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DataHolder: Generating number of subsets by sizes...\n");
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
    // Records are reached by index because push_back may move them. For n = 4 the order is 1, 3,
    // 5, 9, 7, 11, 13, 15, so by size and not by value; for n = 1 the loop does not run.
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
        // Index j stands for mask 2j + 1, whose low bit is group 0: j = 2 is mask 5 with the list
        // {0, 2}.
        order[j] = unsigned(j);
        for (unsigned g = 0; g < n; ++g)
            if ((2 * j + 1) >> g & 1)
                lists[j].push_back(g);
    }
    std::sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
        if (lists[a].size() != lists[b].size())
            return lists[a].size() < lists[b].size();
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
    // The lowest differing group decides, and the mask that holds it comes first: 5 (groups 0 and
    // 2) goes before 9 (groups 0 and 3). Masks alike in these four groups are ties, for which a
    // strict ordering has to return false.
    for (unsigned g = 0; g < 4; ++g)
        if ((a ^ b) >> g & 1)
            return a >> g & 1;
    return false;
}

} // namespace

TEST(SubsetTables, ThreeGroups)
{
    UserSettings s;
    s.groupCount = 3;
    DataHolder data(s);
    buildSubsets(data);
    EXPECT_EQ(data.subsetMasks, (std::vector<unsigned>{1, 3, 5, 7}));
    EXPECT_EQ(data.subsetBlockEnds, (std::vector<unsigned>{1, 3, 4}));
    // Sizes 1, 2 and 3 have 1, 2 and 1 masks; the fourth entry is the extra 1 at index n.
    EXPECT_EQ(data.subsetCountBySize, (std::vector<unsigned>{1, 2, 1, 1}));
}

TEST(SubsetTables, OrderMatchesTheAgentRecordsForEveryGroupCount)
{
    for (unsigned n = 1; n <= 18; ++n) {
        SCOPED_TRACE(n);
        UserSettings s;
        s.groupCount = n;
        DataHolder data(s);
        buildSubsets(data);
        const size_t total = size_t(1) << (n - 1);
        ASSERT_EQ(data.subsetMasks.size(), total);

        EXPECT_EQ(data.subsetMasks, agentRecordOrder(n));
        EXPECT_EQ(data.subsetMasks, sizeThenLexicographic(n));
        EXPECT_TRUE(std::is_sorted(data.subsetMasks.begin(), data.subsetMasks.end(), sizeVsIdBefore));

        // Size blocks: counts are binomials, block i holds exactly the masks of i + 1 groups.
        ASSERT_EQ(data.subsetCountBySize.size(), n + 1);
        // These size checks are fatal because the lines below index both tables.
        ASSERT_EQ(data.subsetBlockEnds.size(), n);
        EXPECT_EQ(data.subsetCountBySize[n], 1u);
        EXPECT_EQ(data.subsetBlockEnds[0], 1u);
        EXPECT_EQ(data.subsetBlockEnds[n - 1], total);
        std::vector<unsigned> bySize(n, 0);
        for (unsigned m : data.subsetMasks)
            ++bySize[__builtin_popcount(m) - 1];
        unsigned begin = 0;
        for (unsigned k = 0; k < n; ++k) {
            EXPECT_EQ(data.subsetCountBySize[k], bySize[k]) << "size " << k;
            const unsigned end = data.subsetBlockEnds[k];
            for (unsigned r = begin; r < end; ++r)
                ASSERT_EQ(unsigned(__builtin_popcount(data.subsetMasks[r])), k + 1) << "index " << r;
            begin = end;
        }
    }
}
