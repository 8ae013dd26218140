#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "evolution/AgentEdits.h"
#include "evolution/Evolution.h"
#include "evolution/EvolutionLocalSearch.h"
#include "evolution/EvolutionTestSupport.h"
#include "evolution/GreedyTables.h"
#include "evolution/OperatorContext.h"
#include "evolution/SubsetTables.h"
#include "model/AgentMgr.h"
#include "model/MatchingAgent.h"
#include "model/MoveEvaluator.h"
#include "precalc/NodeCandidates.h"
#include "support/ScoringFixture.h"
#include "threads/MTRand.h"

namespace {

ScoreWeights weightsFor(unsigned run)
{
    ScoreWeights w;
    switch (run % 3) {
    case 0:  // the edit distance alone (the default score)
        break;
    case 1:  // edit distance and similarity, as recommended with similarity lists
        w.ged = 0.5;
        w.seqSim = 0.5;
        w.pairSeqSim = 1.0;
        break;
    default:  // every term, position scores with their edit part included
        w.pairGED = 0.7;
        w.pairGraphlets = 0.4;
        w.pairNodeDist = 0.2;
        w.pairSeqSim = 0.1;
        w.pairsum = 0.5;
        w.graphlets = 0.3;
        w.nodeDist = 0.2;
        w.seqSim = 0.1;
    }
    return w;
}

// Local search offspring of local search offspring: every cache stays exact (compared with a
// computation from scratch), the score never gets worse, and the mappings stay whole.
TEST(EvolutionLocalSearch, KeepsEveryCacheExactAndNeverWorsens)
{
    std::mt19937 rng(99);
    unsigned improved = 0;
    for (unsigned run = 0; run < 18; ++run) {
        const bool directed = run % 2 == 1;
        // Up to seven groups, so that moves of several groups at once take two or three.
        const unsigned groups = 2 + (run / 3) % 6;
        ScoringFixture fx(randomNetworks(rng, groups, 12, directed), !directed);
        ASSERT_TRUE(fx.prepared);
        if (run % 6 < 3)
            fx.randomizeTables(rng);
        fx.applyWeights(weightsFor(run));
        fx.settings.localSearchShare = 1.0;
        fx.settings.localSearchFirstGroup = run % 4 < 2;
        fx.settings.localSearchGroupShare = run % 3 != 1 ? 0.5 : 0.0;
        fx.settings.maxAgents = 4;
        // A seeded start: the count of improving offspring below must not hang on the clock.
        fx.settings.randomSeed = run + 1;
        korvel_test::Solver solver(fx.data);
        solver.init();
        Evo& evo = solver.evo;
        AgentMgr& mgr = solver.mgr;
        MTRand rand(run + 1);
        for (unsigned generation = 0; generation < 3; ++generation) {
            evo.calcScores();
            mgr.Sort();
            evo.beginOffspringRound();
            MatchingAgent* parent = mgr.agents()[0];
            const double before = parent->getGlobalScore();
            MatchingAgent* child = mgr.newAgent();
            const unsigned changed = doLocalSearch(evo.context(rand), child, evo.useParent(parent), 400);
            AgentEdits::markChanged(evo._data, child, changed, true);
            const std::string where = "run " + std::to_string(run) + " generation " + std::to_string(generation);
            expectCachesFresh(fx, *child, where);
            EXPECT_LE(child->getGlobalScore(), before + 1e-12) << where;
            improved += changed != 0;
            for (const auto& pair : child->pairs())
                ASSERT_TRUE(pair->sanityCheck()) << where;
            mgr.agents().push_back(child);
        }
    }
    EXPECT_GT(improved, 18u);  // most offspring keep some move
}

// localSearchMatchingShare: an offspring whose copy had one group (group 0 too) reassigned by a
// matching before its moves is a whole alignment with every cache exact, and the matchings
// change the parents.
TEST(EvolutionLocalSearch, MatchedOffspringKeepEveryCacheExact)
{
    std::mt19937 rng(17);
    unsigned differ = 0;
    for (unsigned run = 0; run < 6; ++run) {
        const bool directed = run % 2 == 1;
        ScoringFixture fx(randomNetworks(rng, 3 + run % 3, 20, directed), !directed);
        ASSERT_TRUE(fx.prepared);
        fx.applyWeights(weightsFor(run));
        fx.settings.seededInit = 1;
        fx.settings.localSearchShare = 1.0;
        fx.settings.localSearchFirstGroup = 1;
        fx.settings.localSearchGroupShare = run % 2 ? 0.3 : 0.0;
        fx.settings.localSearchMoves = 50;
        fx.settings.maxAgents = 4;
        fx.settings.randomSeed = run + 1;
        korvel_test::Solver solver(fx.data);
        solver.init();
        Evo& evo = solver.evo;
        MTRand rand(run + 1);
        for (unsigned generation = 0; generation < 4; ++generation) {
            evo.calcScores();
            solver.mgr.Sort();
            evo.beginOffspringRound();
            MatchingAgent* parent = solver.mgr.agents()[generation % 2];
            MatchingAgent* child = solver.mgr.newAgent();
            const unsigned changed = evo.matchedLocalSearch(evo.context(rand), child, evo.useParent(parent));
            EXPECT_EQ(changed, AgentEdits::allGroups(fx.data));
            AgentEdits::markChanged(evo._data, child, changed, true);
            const std::string where = "run " + std::to_string(run) + " generation " + std::to_string(generation);
            expectCachesFresh(fx, *child, where);
            EXPECT_EQ(child->mappings()[0].ids, fx.data.defaultMappings()[0].ids) << where;
            for (const auto& pair : child->pairs())
                ASSERT_TRUE(pair->sanityCheck()) << where;
            differ += !korvel_test::sameMappings(*child, *parent);
            solver.mgr.agents().push_back(child);
        }
    }
    EXPECT_GT(differ, 12u);
}

// Three copies of one network aligned as themselves, but for two nodes of the first that change
// places: every single move of another group trades one broken pair for another, so only a move
// of the first group's nodes (all the other groups' entries at the two positions) or one of both
// other groups' nodes at once finds the optimum again.
TEST(EvolutionLocalSearch, TheFirstGroupsNodesMoveWithTheSetting)
{
    std::mt19937 rng(3);
    TestNetwork net = randomNetworks(rng, 1, 14, 14, false, [](std::mt19937&) {
        return EdgeChances{3, 0.8, 0.25};
    })[0];
    struct Case {
        unsigned firstGroup;
        double groupShare;
        bool repaired;
    };
    for (const Case& c : {Case{0, 0.0, false}, Case{1, 0.0, true}, Case{0, 0.3, true}, Case{1, 0.3, true}}) {
        const std::string name =
            "first group " + std::to_string(c.firstGroup) + ", group share " + std::to_string(c.groupShare);
        ScoringFixture fx({net, net, net}, true);
        ASSERT_TRUE(fx.prepared);
        fx.settings.localSearchFirstGroup = c.firstGroup;
        fx.settings.localSearchGroupShare = c.groupShare;
        const MoveEvaluator evaluator(fx.data);
        NodeCandidates candidates(fx.data, NodeCandidates::perNode, nullptr);
        MatchingAgent agent(fx.data, fx.data.defaultMappings());
        const double optimum = agent.getGlobalScore();
        for (unsigned g = 1; g < 3; ++g) {
            std::vector<uint32_t> ids = agent.mappings()[g].ids;
            std::swap(ids[0], ids[5]);
            fx.setMapping(agent, g, ids);
        }
        ASSERT_GT(agent.getGlobalScore(), optimum + 1e-9);
        GreedyTables greedy;
        SubsetTables subsets;
        MTRand rand(11);
        const OperatorContext ctx{fx.data, fx.settings, subsets, greedy, &candidates, &evaluator,
                                  OperatorScratch::forThisThread(), rand};
        const unsigned changed = localSearchMoves(ctx, &agent, 3000);
        AgentEdits::markChanged(fx.data, &agent, changed, true);
        expectCachesFresh(fx, agent, name);
        if (c.repaired)
            EXPECT_NEAR(agent.getGlobalScore(), optimum, 1e-12) << name;
        else
            EXPECT_GT(agent.getGlobalScore(), optimum + 1e-9) << name;
    }
}

// seededPolishMoves: the constructed agents are the same constructions (each job draws from its
// own generator) followed by moves that only improve, and by sweeps kept only where the moves
// after them end better; so each scores at most what it scores unpolished, with every cache
// exact, and some score better.
TEST(EvolutionLocalSearch, PolishedSeedsScoreNoWorseThanTheirConstructions)
{
    std::mt19937 rng(5);
    unsigned better = 0;
    for (unsigned run = 0; run < 6; ++run) {
        ScoringFixture fx(randomNetworks(rng, 2 + run % 3, 30, run % 2 == 1), run % 2 == 0);
        ASSERT_TRUE(fx.prepared);
        fx.applyWeights(weightsFor(run));
        fx.settings.seededInit = 1;
        fx.settings.maxAgents = 4;
        fx.settings.randomSeed = run + 1;
        std::vector<double> scores[2];
        for (unsigned polish : {0u, 20u}) {
            fx.settings.seededPolishMoves = polish;
            fx.settings.seededPolishRounds = 1 + run % 3;
            korvel_test::Solver solver(fx.data);
            solver.init();
            Evo& evo = solver.evo;
            AgentMgr& mgr = solver.mgr;
            evo.calcScores();
            for (const MatchingAgent* agent : mgr.agents()) {
                scores[polish != 0].push_back(agent->getGlobalScore());
                if (polish)
                    expectCachesFresh(fx, *agent, "run " + std::to_string(run));
            }
        }
        ASSERT_EQ(scores[0].size(), scores[1].size());
        for (size_t k = 0; k < scores[0].size(); ++k) {
            EXPECT_LE(scores[1][k], scores[0][k] + 1e-12) << "run " << run << " agent " << k;
            better += scores[1][k] < scores[0][k] - 1e-12;
        }
    }
    EXPECT_GT(better, 6u);
}

// At least seededAgents agents are constructed, in whole waves of one per worker (two waves
// without the setting), and 16 in a reproducible run, whatever the thread count.
TEST(EvolutionLocalSearch, SeededAgentsFillWholeWavesUnlessTheRunIsSeeded)
{
    ThreadPool pool;
    pool.start(3);
    struct Case {
        unsigned least, randomSeed, built;
    };
    for (const Case& c : {Case{0, 0, 6}, Case{1, 0, 3}, Case{3, 0, 3}, Case{4, 0, 6}, Case{8, 0, 9}, Case{0, 5, 16},
                          Case{8, 5, 16}}) {
        std::unique_ptr<korvel_test::World> w = korvel_test::World::make(korvel_test::threeGroups(), [&c](UserSettings& s) {
            s.seededInit = 1;
            s.seededAgents = c.least;
            s.randomSeed = c.randomSeed;
            s.maxAgents = 20;
        });
        ASSERT_NE(w, nullptr);
        korvel_test::Solver solver(*w->data, &pool);
        solver.init();
        EXPECT_EQ(solver.evo._seedCount, c.built) << "at least " << c.least << ", seed " << c.randomSeed;
        EXPECT_EQ(solver.mgr.agents().size(), 20u);
    }
}

// Positions at which the agent differs from the nearest agent of the population.
unsigned movedPositions(const MatchingAgent& agent, const AgentMgr& mgr)
{
    unsigned nearest = ~0u;
    for (const MatchingAgent* other : mgr.agents()) {
        unsigned differ = 0;
        for (size_t g = 0; g < agent.mappings().size(); ++g)
            for (size_t k = 0; k < agent.mappings()[g].size(); ++k)
                differ += agent.mappings()[g].ids[k] != other->mappings()[g].ids[k];
        nearest = std::min(nearest, differ);
    }
    return nearest;
}

// A local search offspring is its parent after localSearchMoves tries, each of which moves two
// positions when it improves: over many offspring the most moved is twice the setting.
TEST(EvolutionLocalSearch, OffspringTryAsManyMovesAsTheSettingSays)
{
    EXPECT_EQ(UserSettings().localSearchMoves, 2000u) << "the README gives 2000 as the default";
    for (unsigned moves : {1u, 2u}) {
        std::unique_ptr<korvel_test::World> w = korvel_test::World::make(korvel_test::threeGroups(), [moves](UserSettings& s) {
            s.localSearchShare = 1.0;
            s.localSearchMoves = moves;
            s.maxAgents = 8;
        });
        ASSERT_NE(w, nullptr);
        Evo evo(*w->data, nullptr);
        AgentMgr mgr(*w->data);
        evo.Link(mgr);
        {
            korvel_test::QuietStdout quiet;
            evo.Init();
            evo.calcScores();
            mgr.Sort();
            evo.beginOffspringRound();
        }
        unsigned most = 0;
        for (uint32_t trial = 1; trial <= 200; ++trial) {
            MatchingAgent* child = mgr.newAgent();
            MTRand rand(trial);
            evo.initOffspringAgent(child, rand);
            ASSERT_EQ(child->lastOperator, OP_LOCALSEARCH);
            most = std::max(most, movedPositions(*child, mgr));
            mgr.deleteAgent(child);
        }
        EXPECT_EQ(most, 2 * moves) << moves << " moves";
        evo.Unlink();
    }
}

// Half of the targets follow an edge: next to where the partner of one of the moved node's
// neighbours has a neighbour. On two rings aligned node for node those are two positions off or
// the node's own, 3 of 60, so a draw that lost the edges would land there about 5 % of the time.
TEST(EvolutionLocalSearch, TargetsFollowTheEdgesOfTheMovedNodesNeighbours)
{
    const unsigned nodes = 60;
    TestNetwork ring;
    ring.nodes = nodes;
    for (unsigned k = 0; k < nodes; ++k)
        ring.edges.push_back({k, (k + 1) % nodes});
    ScoringFixture fx({ring, ring}, true);
    ASSERT_TRUE(fx.prepared);
    fx.settings.localSearchShare = 1.0;
    fx.settings.maxAgents = 2;
    fx.settings.randomSeed = 1;
    korvel_test::Solver solver(fx.data);
    solver.init();
    MatchingAgent* agent = solver.mgr.newAgent();
    fx.setMapping(*agent, 1, agent->mappings()[0].ids);
    const std::vector<uint32_t>& ids0 = agent->mappings()[0].ids;
    const std::vector<uint32_t>& ids1 = agent->mappings()[1].ids;
    // Positions that the edge route can reach from p (identifiers are node indices + 1).
    auto reachable = [&](unsigned p) {
        std::vector<unsigned> out;
        for (unsigned y = 0; y < nodes; ++y) {
            if (!fx.edge(1, ids1[p] - 1, y))
                continue;
            const unsigned partner = ids0[agent->index()[1][y]];
            for (unsigned z = 0; z < nodes; ++z)
                if (partner && fx.edge(0, partner - 1, z))
                    out.push_back(agent->index()[0][z]);
        }
        return out;
    };
    MTRand rand(5);
    const OperatorContext ctx = solver.evo.context(rand);
    unsigned alongEdges = 0;
    const unsigned draws = 4000;
    for (unsigned d = 0; d < draws; ++d) {
        const unsigned p = d % nodes;
        const unsigned q = localSearchTarget(ctx, agent, 1, p);
        ASSERT_LT(q, fx.length());
        const std::vector<unsigned> near = reachable(p);
        alongEdges += std::find(near.begin(), near.end(), q) != near.end();
    }
    EXPECT_GT(alongEdges, draws * 2 / 5);
    solver.mgr.deleteAgent(agent);
}

} // namespace
