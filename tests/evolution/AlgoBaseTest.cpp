/*
 * Checks how an Evo scores a linked population and which random generator it holds. The scoring
 * test takes one population through linking, creation, scoring, a forged cache, a real edit and a
 * second scoring, then unlinks it. Since calcScores skips agents without stale markers, an edit
 * has to be followed by markChanged to be picked up.
 */
#include <gtest/gtest.h>

#include "EvolutionTestSupport.h"
#include "evolution/AgentEdits.h"
#include "evolution/Evolution.h"
#include "evolution/EvolutionGreedyInitialization.h"
#include "support/AgentProbe.h"
#include "threads/MTRand.h"
#include "threads/Threading.h"

using namespace korvel_test;

// Scoring queues only stale agents, scores them as a direct computation would, and hashes
// every mapping whose hash was invalidated by an edit; inline and on the pool alike.
TEST(AlgoBase, CalcScoresRescoresOnlyStaleAgentsAndRehashesEditedMappings)
{
    const World* w = sharedWorld(threeGroups());
    ASSERT_NE(w, nullptr);
    QuietStdout quiet;
    ThreadPool pool;
    pool.start(3);
    // The null pointer comes first, so the same steps run without a pool and then on the started
    // one, each time with a new Evo and AgentMgr.
    for (ThreadPool* p : {static_cast<ThreadPool*>(nullptr), &pool}) {
        SCOPED_TRACE(p ? "pool" : "inline");
        Evo evo(*w->data, p);
        AgentMgr mgr(*w->data);
        evo.Link(mgr);
        evo.CreateInitialPopulation(6);
        evo.calcScores();
        // An agent without stale markers is not queued: its (deliberately false) cached
        // score survives and its invalidated hash stays invalid.
        MatchingAgent* settled = mgr.agents()[0];
        // Both global scores are read first so that no global marker stays set; one left over
        // would get the agent queued and the 42.0 overwritten.
        settled->getGlobalPairSumScore();
        settled->getGlobalGEDScore();
        ASSERT_FALSE(settled->anyGlobalDirty());
        AgentProbe::globalScore(*settled) = 42.0;
        settled->mappings()[1].hashValid = false;
        MatchingAgent* edited = mgr.agents()[1];
        MTRand rand(9);
        initMappingRandom(evo.context(rand), edited, AgentEdits::allGroups(evo._data));
        AgentEdits::markChanged(evo._data, edited, AgentEdits::allGroups(evo._data));
        evo.calcScores();
        EXPECT_EQ(AgentProbe::globalScore(*settled), 42.0);
        EXPECT_FALSE(settled->mappings()[1].hashValid);
        EXPECT_FALSE(edited->globalScoreStale());
        for (MatchingAgent* agent : mgr.agents()) {
            if (agent == settled)
                continue;
            for (unsigned g = 1; g < w->groups(); ++g) {
                // Hashing a copy leaves the agent's stored hash untouched for the comparison.
                NodeMapping copy = agent->mappings()[g];
                copy.computeHash();
                ASSERT_TRUE(agent->mappings()[g].hashValid);
                EXPECT_EQ(agent->mappings()[g].hash[0], copy.hash[0]);
                EXPECT_EQ(agent->mappings()[g].hash[1], copy.hash[1]);
            }
            EXPECT_TRUE(cachesFresh(*w, *agent));
        }
        EXPECT_EQ(evo.getBestAgent(), mgr.agents()[0]);
        EXPECT_FALSE(evo.IsEmpty());
        evo.Unlink();
        EXPECT_TRUE(evo.IsEmpty());
    }
}

TEST(AlgoBase, OwnsAGeneratorOnlyWithoutAPool)
{
    const World* w = sharedWorld(twoGroups());
    ASSERT_NE(w, nullptr);
    // Never started: passing its address is enough to leave _rand null.
    ThreadPool pool;
    Evo inlineEvo(*w->data, nullptr);
    Evo pooledEvo(*w->data, &pool);
    EXPECT_NE(inlineEvo._rand, nullptr);
    EXPECT_EQ(pooledEvo._rand, nullptr);
}
