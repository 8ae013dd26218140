#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "util/SortedColumns.h"

namespace {

uint64_t bitsOf(double v)
{
    uint64_t b;
    memcpy(&b, &v, sizeof(b));
    return b;
}

} // namespace

// Runs of every length around the fixed-length pass and the halving steps, and some long ones,
// stored between other runs that hold the very columns looked for: only the run's own count.
template <typename Column>
void findsExactlyTheColumnsOfTheRun()
{
    std::mt19937 rng(5);
    std::vector<uint32_t> lengths;
    for (uint32_t n = 0; n <= 3 * SORTED_COLUMNS_PAD + 2; ++n)
        lengths.push_back(n);
    for (uint32_t n : {63u, 64u, 65u, 300u, 853u})
        lengths.push_back(n);
    for (uint32_t n : lengths) {
        SCOPED_TRACE(n);
        const uint32_t top = 3 * n + 4;
        std::vector<uint32_t> pool(top);
        for (uint32_t c = 0; c < top; ++c)
            pool[c] = c + 1;
        std::shuffle(pool.begin(), pool.end(), rng);
        std::vector<uint32_t> run(pool.begin(), pool.begin() + n);
        std::sort(run.begin(), run.end());
        // Before and after: runs of every column up to top, then the padding, all of them
        // columns the search must not report.
        std::vector<Column> columns;
        for (uint32_t c = 1; c <= top; ++c)
            columns.push_back(Column(c));
        const size_t first = columns.size();
        columns.insert(columns.end(), run.begin(), run.end());
        for (uint32_t c = 1; c <= top; ++c)
            columns.push_back(Column(c));
        columns.resize(columns.size() + SORTED_COLUMNS_PAD, 0);
        const Column* at = columns.data() + first;
        for (uint32_t x = 0; x <= top + 1; ++x) {
            const auto hit = std::lower_bound(run.begin(), run.end(), x);
            const uint32_t expected = hit != run.end() && *hit == x ? uint32_t(hit - run.begin()) : n;
            uint32_t one[1], both[2];
            findSortedColumns(at, n, {x}, one);
            ASSERT_EQ(one[0], expected) << "column " << x;
            findSortedColumns(at, n, {x, top + 1 - x}, both);
            ASSERT_EQ(both[0], expected) << "column " << x;
            findSortedColumns(at, n, {top + 1 - x}, one);
            ASSERT_EQ(both[1], one[0]) << "column " << top + 1 - x;
        }
    }
}

TEST(SortedColumns, FindsExactlyTheColumnsOfTheRun)
{
    findsExactlyTheColumnsOfTheRun<uint32_t>();
    findsExactlyTheColumnsOfTheRun<uint16_t>();
}

TEST(SortedColumns, PickKeepsEveryBitOfTheChosenValue)
{
    const double nan = std::nan("7");
    const double values[] = {0.0, -0.0, 0.1, -3.5e-300, nan, INFINITY};
    for (double a : values)
        for (double b : values) {
            EXPECT_EQ(bitsOf(pickDouble(true, a, b)), bitsOf(a));
            EXPECT_EQ(bitsOf(pickDouble(false, a, b)), bitsOf(b));
        }
}
