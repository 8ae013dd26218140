#include <gtest/gtest.h>

#include <random>

#include "threads/MTRand.h"

TEST(MTRand, ReferenceOutputsForDefaultSeed)
{
    MTRand r;
    EXPECT_EQ(r.randInt(), 3499211612u);
    EXPECT_EQ(r.randInt(), 581869302u);
    EXPECT_EQ(r.randInt(), 3890346734u);
    for (int i = 4; i < 10000; ++i)
        r.randInt();
    EXPECT_EQ(r.randInt(), 4123659995u);
}

// Bit for bit over many regenerations, and reseeding in mid-stream starts the sequence over.
TEST(MTRand, MatchesStandardEngineForAnySeed)
{
    MTRand r(1);
    r.randInt();
    for (uint32_t s : {0u, 5489u, 0xFFFFFFFFu}) {
        r.seed(s);
        std::mt19937 ref(s);
        for (int i = 0; i < 100000; ++i)
            ASSERT_EQ(r.randInt(), ref()) << "seed " << s << " draw " << i;
    }
}

// randInt(n) keeps the low bits of the next draw whose masked value is at most n, so it
// consumes exactly the draws up to and including that one.
TEST(MTRand, BoundedDrawMasksAndRejects)
{
    for (uint32_t n : {0u, 1u, 5u, 6u, 7u, 8u, 1000u, 0x80000000u, 0xFFFFFFFFu}) {
        uint32_t mask = 0;
        while (mask < n)
            mask = mask * 2 + 1;
        MTRand r(12345);
        std::mt19937 ref(12345);
        for (int i = 0; i < 300; ++i) {
            uint32_t expected;
            do
                expected = ref() & mask;
            while (expected > n);
            ASSERT_EQ(r.randInt(n), expected) << "n " << n << " draw " << i;
        }
        EXPECT_EQ(r.randInt(), ref()) << "n " << n;
    }
}

TEST(MTRand, BoundedDrawCoversRangeOnly)
{
    MTRand r(7);
    unsigned seen[8] = {};
    for (int i = 0; i < 6000; ++i)
        ++seen[r.randInt(5)];
    for (int v = 0; v <= 5; ++v)
        EXPECT_GT(seen[v], 800u) << v;
    EXPECT_EQ(seen[6] + seen[7], 0u);

    RandomFunctor f(r);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(f(1), 0u);
        EXPECT_LT(f(3), 3u);
    }
}

TEST(MTRand, UnitDrawIsScaledWord)
{
    MTRand r(99);
    MTRand twin(99);
    for (int i = 0; i < 1000; ++i) {
        double d = r.rand();
        EXPECT_DOUBLE_EQ(d, double(twin.randInt()) / 4294967295.0);
        EXPECT_GE(d, 0.0);
        EXPECT_LE(d, 1.0);
    }
}

// Both clock values are folded byte by byte (h * 257 + byte) in memory order.
TEST(MTRand, HashFoldsClocksAndCountsCalls)
{
    uint32_t d = MTRand::differ;
    EXPECT_EQ(MTRand::hash(0, 0), d);
    EXPECT_EQ(MTRand::hash(0, 0), d + 1);
    EXPECT_EQ(MTRand::hash(1, 0), 588580609u + d + 2);
    EXPECT_EQ(MTRand::hash(0, 0x0102), (d + 3) ^ 1513690115u);
    EXPECT_EQ(MTRand::differ, d + 4);

    time_t t = time(nullptr);
    clock_t c = clock();
    EXPECT_NE(MTRand::hash(t, c), MTRand::hash(t, c));
}
