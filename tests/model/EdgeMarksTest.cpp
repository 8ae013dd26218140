#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/EdgeMarks.h"

namespace {

uint32_t entry(unsigned id, unsigned code)
{
    return id | (code << Adjacency::ID_BITS);
}

TEST(EdgeMarks, OnlyTheLastMarkedNodeCounts)
{
    EdgeMarks marks;
    const std::vector<uint32_t> first = {entry(2, 1), entry(5, 3)};
    const std::vector<uint32_t> second = {entry(5, 2), entry(7, 1)};
    marks.mark(first.data(), first.data() + first.size(), 8);
    EXPECT_EQ(marks.code(2), 1u);
    EXPECT_EQ(marks.code(5), 3u);
    EXPECT_EQ(marks.code(0), 0u);
    marks.mark(second.data(), second.data() + second.size(), 8);
    EXPECT_EQ(marks.code(2), 0u);
    EXPECT_EQ(marks.code(5), 2u);
    EXPECT_EQ(marks.code(7), 1u);
    EXPECT_EQ(marks.code(0), 0u);
}

// The stamp starts again at 1 after 2^30 nodes (minutes of a long run): marks written under the
// first stamp 1 must not read as current then.
TEST(EdgeMarks, StampWrapForgetsEveryEarlierMark)
{
    EdgeMarks marks;
    const std::vector<uint32_t> edges = {entry(3, 2)};
    marks.mark(edges.data(), edges.data() + 1, 4);  // stamp 1
    ASSERT_EQ(marks.code(3), 2u);
    for (uint32_t stamp = 2; stamp <= (1u << Adjacency::ID_BITS); ++stamp)
        marks.mark(nullptr, nullptr, 4);  // the last one wraps to stamp 1
    EXPECT_EQ(marks.code(3), 0u);
}

} // namespace
