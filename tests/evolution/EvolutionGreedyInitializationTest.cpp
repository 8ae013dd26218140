/*
 * Covers the building blocks of random and greedy initialisation: the swap of two positions, the
 * shuffle of chosen groups, the matrix of scores for the next group to place, and the pick of a
 * cell from that matrix. The swap must keep mapping, index, node counts and stale flags in step.
 * The pick is random, so its tests replay the same draws from an equal seed to know which entry of
 * the candidate list is taken.
 */
#include <gtest/gtest.h>

#include "EvolutionTestSupport.h"
#include "evolution/Evolution.h"
#include "support/AgentProbe.h"
#include "threads/MTRand.h"

using namespace korvel_test;

// Group 1 of the three-group world has 18 nodes on 20 positions: 18 and 19 start empty.
TEST(PositionSwap, MovesNodesKeepsTheIndexAndNeverLowersTheNodeCount)
{
    const World* w = sharedWorld(threeGroups());
    ASSERT_NE(w, nullptr);
    std::unique_ptr<MatchingAgent> agent = newAgent(*w);
    scoreFully(*agent);
    struct Case {
        unsigned j, r;
        bool moves;
        unsigned count; // node count of group 1 afterwards
    };
    // The cases run in turn on one agent, each starting from what the last one left. The count is
    // the highest position reached, 17 for 18 nodes, and stays at 19 once a node has been there.
    // By the fourth case 18 and 19 are both empty, so nothing moves and nothing may turn stale.
    const Case cases[] = {
        {0, 5, true, 17},   {3, 19, true, 19}, // a node moves up past the count
        {19, 3, true, 19},  // and back down: the count is kept
        {18, 19, false, 19}, {4, 4, false, 19},
    };
    MatchingPair* pair = agent->pairs()[0].get();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.j) + " <-> " + std::to_string(c.r));
        const NodeMapping before = agent->mappings()[1];
        // Reading every pair score clears the stale marks, and the flag below is reset by hand, so
        // whatever is stale afterwards comes from this swap.
        for (unsigned p = 0; p < w->length(); ++p)
            pair->getPairScore(p);
        AgentProbe::gedInfoDirty(*pair) = false;
        Evo::swapPositions(agent.get(), 1, c.j, c.r);
        const NodeMapping& m = agent->mappings()[1];
        EXPECT_EQ(m.ids[c.j], before.ids[c.r]);
        EXPECT_EQ(m.ids[c.r], before.ids[c.j]);
        EXPECT_EQ(m.node(c.j), before.node(c.r));
        EXPECT_EQ(pair->positionStale(c.j), c.moves);
        EXPECT_EQ(pair->positionStale(c.r), c.moves);
        EXPECT_EQ(pair->gedInfoStale(), c.moves);
        EXPECT_EQ(agent->nodeCounts()[1], c.count);
        EXPECT_TRUE(agent->pairs()[0]->sanityCheck());
    }
}

TEST(RandomInitialisation, ShufflesOnlyTheChosenGroups)
{
    const World* w = sharedWorld(threeGroups());
    ASSERT_NE(w, nullptr);
    Evo evo(*w->data, nullptr);
    std::unique_ptr<MatchingAgent> start = newAgent(*w);
    // Bit g selects group g. Group 0 never moves, so 0x1 changes nothing and 0x5 changes group 2
    // alone.
    for (unsigned groups : {0x1u, 0x3u, 0x5u, 0x7u}) {
        std::unique_ptr<MatchingAgent> agent = newAgent(*w);
        MTRand rand(groups);
        evo.initMappingRandom(agent.get(), rand, groups);
        evo.markChanged(agent.get(), groups);
        EXPECT_EQ(changedGroups(*agent, *start), groups & ~1u) << groups;
        EXPECT_TRUE(consistent(*w, *agent));
    }
}

// Each placed group's node adds its score at the position it actually stands at: the matrix
// equals a sum built position by position from the placed groups' mappings.
TEST(GreedyInitialisation, ScoresOfPlacedNodesGoToTheirPositions)
{
    const World* w = sharedWorld(threeGroups());
    ASSERT_NE(w, nullptr);
    const DataHolder& d = *w->data;
    Evo evo(d, nullptr);
    std::unique_ptr<MatchingAgent> agent = newAgent(*w);
    MTRand rand(4);
    evo.initMappingRandom(agent.get(), rand, 0x2);
    // The first two entries, groups 0 and 1, count as placed; the matrix is for group 2, the next
    // in the order.
    const unsigned order[] = {0, 1, 2};
    FastMatrix<double> combined;
    combined.resize(w->length(), d.nodeCount(2), 0.0);
    evo.greedyAccumulateScoresMatrix(agent.get(), order, 2, combined);

    const double eps = w->settings.greedyEpsilon;
    for (unsigned x = 0; x < w->length(); ++x) {
        for (unsigned y = 1; y <= d.nodeCount(2); ++y) {
            double expected = 0.0;
            for (unsigned v : {0u, 1u}) {
                // Id 0 marks an empty position, which adds nothing. Nodes count from 1, hence
                // column y - 1 in the matrix.
                const unsigned k = agent->mappings()[v].ids[x];
                if (!k)
                    continue;
                const double topo = evo._greedy.topoForward[d.pairIdx(v, 2)](k, y);
                const double inter = std::min(evo._greedy.weights[v][k], evo._greedy.weights[2][y]) / d.maxDegree();
                expected += eps * topo + (1.0 - eps) * inter;
            }
            ASSERT_DOUBLE_EQ(combined(x, y - 1), expected) << "position " << x << ", node " << y;
        }
    }
}

namespace {

// Repeats the walk down the candidate list: an even draw moves on, an odd one stops, so entry 0 is
// taken half the time and entry 1 a quarter. At the last entry no draw is made.
unsigned replayPick(unsigned seed, unsigned listSize)
{
    MTRand rand(seed);
    unsigned pick = 0;
    while (pick + 1 < listSize && !(rand.randInt() & 1))
        ++pick;
    return pick;
}

} // namespace

TEST(GreedyInitialisation, NextBestCellWithEqualValuesKeepsTheFirstTenEntered)
{
    FastMatrix<double> combined;
    combined.resize(4, 3, 1.0);
    for (unsigned seed = 1; seed <= 40; ++seed) {
        unsigned columns[] = {0, 1, 2, 3}, rows[] = {0, 1, 2};
        MTRand rand(seed);
        const uint64_t cell = Evo::greedyAssignNextBestNodeFast(rand, 0, columns, rows, combined);
        // The list is the starting cell, then the cells in scan order, the starting one again first.
        const unsigned pick = replayPick(seed, 10);
        // Picks 0 and 1 both mean the first cell, as it is entered twice. Pick 5 is scanned cell
        // 4: column 4 % 4 = 0, row 4 / 4 = 1.
        const unsigned scanned = pick == 0 ? 0 : pick - 1;
        EXPECT_EQ(unsigned(cell & 0xFFFFFFFFu), scanned % 4) << seed;
        EXPECT_EQ(unsigned(cell >> 32), scanned / 4) << seed;
        // The chosen column and row are also moved to the ends of their arrays.
        EXPECT_EQ(columns[3], scanned % 4);
        EXPECT_EQ(rows[2], scanned / 4);
    }
}

TEST(GreedyInitialisation, NextBestCellRanksTheLargestValueFirst)
{
    FastMatrix<double> combined;
    combined.resize(5, 4, 0.0);
    MTRand fill(77);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 5; ++x)
            combined(x, y) = fill.rand();
    combined(3, 2) = 2.0;
    unsigned taken = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // Only seeds that take the first entry show which cell ranks highest.
        if (replayPick(seed, 10) != 0)
            continue;
        ++taken;
        // The shuffled arrays tell labels from places: column 3 stands at index 4 and row 2 at
        // index 3, and the labels must be returned, the row in the upper 32 bits.
        unsigned columns[] = {4, 2, 0, 1, 3}, rows[] = {1, 3, 0, 2};
        MTRand rand(seed);
        const uint64_t cell = Evo::greedyAssignNextBestNodeFast(rand, 0, columns, rows, combined);
        EXPECT_EQ(cell, (uint64_t(2) << 32) | 3u);
    }
    EXPECT_GT(taken, 5u);
}
