#include <gtest/gtest.h>

#include <random>
#include <string>

#include "evolution/AgentEdits.h"
#include "evolution/Evolution.h"
#include "evolution/EvolutionDifferenceSearch.h"
#include "evolution/EvolutionLocalSearch.h"
#include "evolution/EvolutionTestSupport.h"
#include "model/AgentMgr.h"
#include "support/ScoringFixture.h"
#include "threads/MTRand.h"

namespace {

// Difference search between a local search offspring and another agent of the population: every
// cache stays exact, the offspring is never worse than its first parent, group 0 never moves,
// every tuple in which the parents agree in a group keeps that group's node, and most runs find
// an improvement where they differ; between an agent and itself or a copy nothing moves.
TEST(EvolutionDifferenceSearch, KeepsCachesExactNeverWorsensAndLeavesWhatTheParentsShare)
{
    std::mt19937 rng(11);
    unsigned improved = 0, runs = 0;
    for (unsigned run = 0; run < 12; ++run) {
        const unsigned groups = 2 + run % 4;
        korvel_test::OperatorRun setup(rng, run, &UserSettings::differenceSearchShare);
        ScoringFixture& fx = setup.fx;
        ASSERT_TRUE(fx.prepared);
        Evo& evo = setup.solver->evo;
        AgentMgr& mgr = setup.solver->mgr;
        MTRand rand(run + 1);
        const OperatorContext ctx = evo.context(rand);
        // The first parent improved by a short local search, the second as drawn: moves toward
        // it are mostly worse, so only the score decides which are kept.
        MatchingAgent* first = mgr.newAgent();
        AgentEdits::markChanged(evo._data, first, doLocalSearch(ctx, first, evo.useParent(mgr.agents()[0]), 40),
                                true);
        evo.prepareParentScores(first);
        MatchingAgent* second = evo.useParent(mgr.agents()[1]);
        const std::string where = "run " + std::to_string(run);

        MatchingAgent* child = mgr.newAgent();
        const unsigned changed = doDifferenceSearch(ctx, child, first, second, 400);
        AgentEdits::markChanged(evo._data, child, changed, true);
        ASSERT_NO_FATAL_FAILURE(setup.expectOffspringOfFirst(*child, *first, changed, where));
        for (unsigned g = 1; g < groups; ++g) {
            const std::vector<uint32_t>& a = first->mappings()[g].ids;
            const std::vector<uint32_t>& b = second->mappings()[g].ids;
            for (size_t p = 0; p < a.size(); ++p) {
                if (a[p] == b[p]) {
                    ASSERT_EQ(child->mappings()[g].ids[p], a[p]) << where << ", group " << g << ", position " << p;
                }
            }
            EXPECT_EQ((changed >> g & 1u) != 0, child->mappings()[g].ids != a) << where << ", group " << g;
        }
        improved += child->getGlobalScore() < first->getGlobalScore();
        ++runs;

        setup.expectNothingFromTheFirstAgain(
            *child, first, [&](const MatchingAgent* same) { return doDifferenceSearch(ctx, child, first, same, 400); },
            where);
        for (MatchingAgent* agent : {first, child})
            mgr.deleteAgent(agent);
    }
    EXPECT_GE(improved, runs / 2);
}

} // namespace
