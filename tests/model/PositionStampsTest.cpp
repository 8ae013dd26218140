#include <gtest/gtest.h>

#include "model/PositionStamps.h"

namespace {

// Each filling keeps every position once, and a new filling starts empty, also where it is
// sized larger than the last one.
TEST(PositionStamps, KeepsEachPositionOncePerFilling)
{
    PositionStamps set;
    set.start(4);
    EXPECT_TRUE(set.first(0));
    EXPECT_TRUE(set.first(3));
    EXPECT_FALSE(set.first(3));
    EXPECT_FALSE(set.first(0));
    set.start(8);
    EXPECT_TRUE(set.first(3));
    EXPECT_TRUE(set.first(7));
    EXPECT_FALSE(set.first(7));
    EXPECT_TRUE(set.first(0));
}

} // namespace
