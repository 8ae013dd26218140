/*
 * Runs the mutation on agents whose tuple scores were overwritten by hand, then compares them with
 * an untouched new agent to see which positions moved in which group. The order matters: score the
 * agent, overwrite the scores, mutate, and report the groups of S as changed before the caches are
 * checked.
 */
#include <gtest/gtest.h>

#include "EvolutionTestSupport.h"
#include "evolution/AgentEdits.h"
#include "evolution/Evolution.h"
#include "evolution/EvolutionPMX.h"
#include "support/AgentProbe.h"
#include "threads/MTRand.h"

using namespace korvel_test;

namespace {

// Positions at which group g differs between the two agents.
std::vector<unsigned> differing(const MatchingAgent& a, const MatchingAgent& b, unsigned g)
{
    std::vector<unsigned> out;
    for (unsigned p = 0; p < a.mappings()[g].size(); ++p)
        if (a.mappings()[g].ids[p] != b.mappings()[g].ids[p])
            out.push_back(p);
    return out;
}

} // namespace

// Tuple scores set by hand: the swap set is exactly what the threshold and the extras admit.
TEST(PMXMutation, SwapSetFollowsThresholdAndSubset)
{
    const World* w = sharedWorld(threeGroups());
    ASSERT_NE(w, nullptr);
    Evo evo(*w->data, nullptr);
    struct Case {
        const char* name;
        std::vector<double> scores; // by position, the rest 1.0
        unsigned S;
        double x, y;
        std::vector<unsigned> moved; // positions that change in the groups of S
    };
    // Over 20 positions two tens give a mean of 38 / 20 = 1.9, so only 3 and 7 lie above it and
    // can only change places with each other, whatever the seed. A single ten has no partner, and
    // equal scores do not exceed their own mean.
    const Case cases[] = {
        {"two above the mean", {1, 1, 1, 10, 1, 1, 1, 10}, 0x7, 1.0, 0.0, {3, 7}},
        {"only group 1", {1, 1, 1, 10, 1, 1, 1, 10}, 0x3, 1.0, 0.0, {3, 7}},
        {"a single position stays", {1, 1, 1, 10}, 0x7, 1.0, 0.0, {}},
        {"all equal, x >= 1", {}, 0x7, 1.0, 0.0, {}},
        {"group 0 alone", {1, 1, 1, 10, 1, 1, 1, 10}, 0x1, 1.0, 0.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MatchingAgent> start = newAgent(*w);
        std::unique_ptr<MatchingAgent> agent = newAgent(*w);
        scoreFully(*agent);
        // The values go in after the full scoring, so that the mutation reads these and not the
        // computed ones.
        std::fill(AgentProbe::tupleScores(*agent).begin(), AgentProbe::tupleScores(*agent).end(), 1.0);
        std::copy(c.scores.begin(), c.scores.end(), AgentProbe::tupleScores(*agent).begin());
        MTRand rand(5);
        doPMXMutationMulti(evo.context(rand), agent.get(), c.S, c.x, c.y);
        AgentEdits::markChanged(evo._data, agent.get(), c.S, true);
        EXPECT_TRUE(consistent(*w, *agent));
        EXPECT_TRUE(cachesFresh(*w, *agent));
        for (unsigned g = 1; g < w->groups(); ++g) {
            // Groups outside S must not move at all: 0x3 leaves group 2 alone, and 0x1 leaves both
            // groups checked here.
            const bool inS = (c.S >> g) & 1;
            EXPECT_EQ(differing(*agent, *start, g), inS ? c.moved : std::vector<unsigned>()) << "group " << g;
        }
    }
}

// Every score equals the mean of 0.5 and so exceeds the threshold of 0.9 * 0.5 = 0.45. S = 0x5
// holds groups 0 and 2, so group 1 must stay as it was.
TEST(PMXMutation, BelowOneTimesTheMeanEveryPositionIsCollected)
{
    const World* w = sharedWorld(threeGroups());
    ASSERT_NE(w, nullptr);
    Evo evo(*w->data, nullptr);
    std::unique_ptr<MatchingAgent> start = newAgent(*w);
    std::unique_ptr<MatchingAgent> agent = newAgent(*w);
    scoreFully(*agent);
    std::fill(AgentProbe::tupleScores(*agent).begin(), AgentProbe::tupleScores(*agent).end(), 0.5);
    MTRand rand(8);
    doPMXMutationMulti(evo.context(rand), agent.get(), 0x5, 0.9, 0.0);
    AgentEdits::markChanged(evo._data, agent.get(), 0x5, true);
    EXPECT_TRUE(consistent(*w, *agent));
    EXPECT_TRUE(cachesFresh(*w, *agent));
    // 20 positions in 10 random pairs: group 2 (16 nodes) loses almost every position.
    EXPECT_GT(differing(*agent, *start, 2).size(), 10u);
    EXPECT_TRUE(differing(*agent, *start, 1).empty());
}
