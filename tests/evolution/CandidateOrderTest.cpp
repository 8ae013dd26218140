#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "evolution/CandidateOrder.h"
#include "threads/MTRand.h"

namespace {

// The crossover's order before it followed the live candidates alone: the whole list sorted,
// the front shuffled, every neighbour exchange carried out; the live ones read off in order.
std::vector<CrossoverCandidate> fullPass(std::vector<CrossoverCandidate> list, MTRand& rand)
{
    const unsigned n = unsigned(list.size());
    std::vector<CrossoverCandidate> live;
    if (n == 0)
        return live;
    std::sort(list.begin(), list.end(), [](const CrossoverCandidate& a, const CrossoverCandidate& b) { return a.score < b.score; });
    // The front: every score of 0 and the first positive one (or the whole list).
    const unsigned zeros =
        unsigned(std::count_if(list.begin(), list.end(), [](const CrossoverCandidate& c) { return !(c.score > 0.0); }));
    const unsigned k = std::min(zeros, n - 1);
    for (unsigned d = 1; d <= k; ++d)
        std::swap(list[d], list[rand.randInt(d)]);
    for (unsigned i = 0; i + 1 < n; ++i)
        if (rand.randInt() & 1)
            std::swap(list[i], list[i + 1]);
    for (const CrossoverCandidate& c : list)
        if (c.live)
            live.push_back(c);
    return live;
}

struct Case {
    const char* name;
    unsigned n;
    unsigned scores;  // distinct positive scores drawn from
    unsigned liveIn8; // live candidates per 8
    unsigned zeroIn8; // candidates per 8 of score 0
};

class CandidateOrderCases : public ::testing::TestWithParam<Case> {};

// Equal scores of live and other candidates leave their order to std::sort; the exchanges are
// followed across 64-bit words of draws in the long list.
TEST_P(CandidateOrderCases, LiveTuplesComeAsAfterTheFullPassWithTheSameDraws)
{
    const Case& c = GetParam();
    CandidateOrder order;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        MTRand draw(seed);
        std::vector<CrossoverCandidate> list;
        for (unsigned i = 0; i < c.n; ++i) {
            const bool live = draw.randInt(7) < c.liveIn8;
            const double score = draw.randInt(7) < c.zeroIn8 ? 0.0 : 0.25 * (draw.randInt(c.scores - 1) + 1);
            list.push_back({score, i, uint8_t(i % 3), uint8_t(live)});
        }

        MTRand expectedRand(seed + 1000), rand(seed + 1000);
        const std::vector<CrossoverCandidate> expected = fullPass(list, expectedRand);
        std::vector<CrossoverCandidate> work = list;
        const std::vector<uint32_t>& turn = order.liveInTurn(work.data(), c.n, rand);
        ASSERT_EQ(turn.size(), expected.size()) << "seed " << seed;
        for (size_t i = 0; i < turn.size(); ++i)
            EXPECT_EQ(work[turn[i]].position, expected[i].position) << "seed " << seed << ", place " << i;
        EXPECT_EQ(rand.randInt(), expectedRand.randInt()) << "seed " << seed;
    }
}

const Case cases[] = {
    {"Empty", 0, 4, 2, 0},
    {"One", 1, 4, 8, 0},
    {"DistinctScores", 300, 1000000, 1, 0},
    {"NoneLive", 300, 40, 0, 0},
    {"ManyTies", 300, 6, 2, 0},
    {"ZerosInFront", 300, 50, 2, 3},
    {"AllZero", 70, 1, 3, 8},
    {"AllLive", 200, 20, 8, 1},
    {"LongerThanAWord", 2000, 50000, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(CandidateOrder, CandidateOrderCases, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
