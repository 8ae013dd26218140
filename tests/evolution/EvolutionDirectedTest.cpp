/*
 * Checks the directed mutation, which tries to exchange a tuple with a few partners and keeps an
 * exchange only if it lowers the pair score. One test takes a world too small to offer partners;
 * the other fixes the partner list, so the one possible exchange is known in advance. Tuple scores
 * for the chosen groups must be set before the mutation, and the changes marked after it.
 */
#include <gtest/gtest.h>

#include "EvolutionTestSupport.h"
#include "evolution/Evolution.h"
#include "threads/MTRand.h"

using namespace korvel_test;

TEST(DirectedMutation, FailsWithoutChangeBelowNinePositions)
{
    const World* w = sharedWorld({"net8a.el", "net8b.el"});
    ASSERT_NE(w, nullptr);
    Evo evo(*w->data, nullptr);
    std::unique_ptr<MatchingAgent> start = newAgent(*w);
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::unique_ptr<MatchingAgent> agent = newAgent(*w);
        // The tuple scores must be in place first, for the mutation works from them.
        agent->SetSpecificSubTuplesIDScores(w->allGroups());
        // With (T + 1) / 10 partners, the count used in the next test, a T of at most 8 leaves
        // none: 9 / 10 is 0.
        ASSERT_LT(agent->maxNodeCount(), 9u);
        MTRand rand(seed);
        EXPECT_FALSE(evo.doDirectedMutationMulti(agent.get(), rand, w->allGroups(), 8, 1 + seed % 8));
        EXPECT_EQ(changedGroups(*agent, *start), 0u);
    }
}

// A success exchanges exactly the tuple and one partner, in every group of S but group 0,
// and strictly lowers the two tuples' summed pair score; a partner equal to the tuple's own
// position is skipped.
TEST(DirectedMutation, KeepsOneStrictlyImprovingExchange)
{
    const World* w = sharedWorld(threeGroups());
    ASSERT_NE(w, nullptr);
    Evo evo(*w->data, nullptr);
    unsigned successes = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::unique_ptr<MatchingAgent> parent = newAgent(*w);
        MTRand rand(seed);
        evo.initMappingRandom(parent.get(), rand, w->allGroups());
        evo.markChanged(parent.get(), w->allGroups());
        scoreFully(*parent);
        // Even seeds use 0x5, groups 0 and 2, so that group 1 must stay untouched.
        const unsigned S = seed % 2 ? w->allGroups() : 0x5;
        std::unique_ptr<MatchingAgent> agent = newAgent(*w);
        agent->copyFromAgent(*parent);
        agent->SetSpecificSubTuplesIDScores(S);
        const unsigned T = agent->maxNodeCount();
        ASSERT_EQ((T + 1) / 10, 2u); // two partners are tried
        const unsigned p = rand.randInt(T);
        unsigned q = rand.randInt(T);
        if (q == p)
            q = (p + 1) % (T + 1);
        // The tuple itself comes first and uses up one of the two tries, which leaves q as the
        // only real partner.
        std::vector<unsigned> partners{p, q};
        for (unsigned i = 0; i <= T; ++i)
            if (i != p && i != q)
                partners.push_back(i);
        const PairInfo tuple{agent->tupleScores()[p], p};
        const double before = agent->tupleScores()[p] + agent->tupleScores()[q];
        double after = 0.0;
        const bool improved = evo.directImproveTuplesMulti(S, agent.get(), tuple, partners.data(), after);
        evo.markChanged(agent.get(), S, true);
        ASSERT_TRUE(consistent(*w, *agent));
        ASSERT_TRUE(cachesFresh(*w, *agent));
        if (!improved) {
            EXPECT_EQ(changedGroups(*agent, *parent), 0u);
            continue;
        }
        ++successes;
        EXPECT_LT(after, before);
        // The scores are computed again for the same S; with other groups the sum could not be
        // compared with after.
        agent->SetSpecificSubTuplesIDScores(S);
        EXPECT_DOUBLE_EQ(agent->tupleScores()[p] + agent->tupleScores()[q], after);
        for (unsigned g = 1; g < w->groups(); ++g) {
            std::vector<unsigned> moved;
            for (unsigned pos = 0; pos <= T; ++pos)
                if (agent->mappings()[g].ids[pos] != parent->mappings()[g].ids[pos])
                    moved.push_back(pos);
            // Exchanging two empty places changes no id, so such a group shows no move although it
            // belongs to S.
            const bool bothEmpty = !parent->mappings()[g].ids[p] && !parent->mappings()[g].ids[q];
            if ((S >> g & 1) && !bothEmpty)
                EXPECT_EQ(moved, (std::vector<unsigned>{std::min(p, q), std::max(p, q)})) << "group " << g;
            else
                EXPECT_TRUE(moved.empty()) << "group " << g;
        }
    }
    // Without a single success the checks on the exchange would never have run.
    EXPECT_GT(successes, 0u);
}
