#include <gtest/gtest.h>

#include <random>
#include <string>

#include "evolution/AgentEdits.h"
#include "evolution/Evolution.h"
#include "evolution/EvolutionLocalSearch.h"
#include "evolution/EvolutionTestSupport.h"
#include "evolution/EvolutionTransplant.h"
#include "model/AgentMgr.h"
#include "support/ScoringFixture.h"
#include "threads/MTRand.h"

namespace {

// Transplants between local search offspring of two agents: every cache stays exact, the
// offspring is never worse than its first parent and group 0 never moves. From a further local
// search of the first parent many offspring take an improving region; from the first parent
// itself, or a copy of it, nothing moves.
TEST(EvolutionTransplant, KeepsCachesExactNeverWorsensAndKeepsWhatTheParentsShare)
{
    std::mt19937 rng(7);
    unsigned improved = 0, runs = 0;
    for (unsigned run = 0; run < 12; ++run) {
        korvel_test::OperatorRun setup(rng, run, &UserSettings::transplantShare);
        ScoringFixture& fx = setup.fx;
        ASSERT_TRUE(fx.prepared);
        Evo& evo = setup.solver->evo;
        AgentMgr& mgr = setup.solver->mgr;
        MTRand rand(run + 1);
        const OperatorContext ctx = evo.context(rand);
        // Both parents improved by local search, each in regions of its own.
        MatchingAgent* parents[2];
        for (unsigned i = 0; i < 2; ++i) {
            parents[i] = mgr.newAgent();
            const unsigned moved = doLocalSearch(ctx, parents[i], evo.useParent(mgr.agents()[i]), 300);
            AgentEdits::markChanged(evo._data, parents[i], moved, true);
            evo.prepareParentScores(parents[i]);
        }
        MatchingAgent* first = parents[0];
        MatchingAgent* second = parents[1];
        const std::string where = "run " + std::to_string(run);

        MatchingAgent* child = mgr.newAgent();
        const unsigned changed = doRegionTransplant(ctx, child, first, second, 16);
        AgentEdits::markChanged(evo._data, child, changed, true);
        ASSERT_NO_FATAL_FAILURE(setup.expectOffspringOfFirst(*child, *first, changed, where));
        EXPECT_EQ(changed != 0, !korvel_test::sameMappings(*child, *first)) << where;

        // From a further local search of the first parent, regions of its moves are found again.
        MatchingAgent* further = mgr.newAgent();
        AgentEdits::markChanged(evo._data, further, doLocalSearch(ctx, further, first, 300), true);
        evo.prepareParentScores(further);
        const unsigned taken = doRegionTransplant(ctx, child, first, further, 16);
        AgentEdits::markChanged(evo._data, child, taken, true);
        EXPECT_LE(child->getGlobalScore(), first->getGlobalScore() + 1e-12) << where;
        improved += child->getGlobalScore() < first->getGlobalScore();
        ++runs;

        setup.expectNothingFromTheFirstAgain(
            *child, first, [&](const MatchingAgent* same) { return doRegionTransplant(ctx, child, first, same, 16); },
            where);
        for (MatchingAgent* agent : {first, second, further, child})
            mgr.deleteAgent(agent);
    }
    EXPECT_GE(improved, runs / 3);  // 5 of 12 when written
}

} // namespace
