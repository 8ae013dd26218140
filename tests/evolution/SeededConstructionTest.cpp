#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "evolution/SeededConstruction.h"
#include "model/MatchingAgent.h"
#include "precalc/NodeCandidates.h"
#include "support/ScoringFixture.h"
#include "threads/MTRand.h"

namespace {

// Copies of one random network, each with its nodes renumbered at random: node k of the
// original is node relabel[g][k] of copy g.
struct Copies {
    std::vector<TestNetwork> networks;
    std::vector<std::vector<unsigned>> relabel;
};

Copies randomCopies(std::mt19937& rng, unsigned groups, unsigned nodes, unsigned edges)
{
    std::vector<std::pair<unsigned, unsigned>> base;
    std::uniform_int_distribution<unsigned> node(0, nodes - 1);
    while (base.size() < edges) {
        const unsigned a = node(rng), b = node(rng);
        if (a != b && std::find(base.begin(), base.end(), std::make_pair(std::min(a, b), std::max(a, b))) == base.end())
            base.emplace_back(std::min(a, b), std::max(a, b));
    }
    Copies c;
    for (unsigned g = 0; g < groups; ++g) {
        std::vector<unsigned> r(nodes);
        std::iota(r.begin(), r.end(), 0u);
        std::shuffle(r.begin(), r.end(), rng);
        TestNetwork net{nodes, {}};
        for (const auto& e : base)
            net.edges.emplace_back(r[e.first], r[e.second]);
        c.networks.push_back(net);
        c.relabel.push_back(r);
    }
    return c;
}

// Identifier of fixture node k of group g (identifiers follow the byte order of the names).
unsigned idOf(ScoringFixture& fx, unsigned g, unsigned k)
{
    return fx.registry.Get(g, ScoringFixture::nodeName(k), false)->id;
}

// The similarity tables of a similarity list that names the true partner of every node (0.9)
// and, for a third of the nodes, one wrong partner (0.6).
void listTruth(ScoringFixture& fx, const Copies& c, std::mt19937& rng)
{
    std::uniform_int_distribution<unsigned> node(0, fx.nodeCount(0) - 1);
    for (unsigned a = 0; a < fx.groups(); ++a) {
        for (unsigned b = a + 1; b < fx.groups(); ++b) {
            const unsigned p = fx.data.pairIdx(a, b);
            std::vector<ListedScore> listed;
            auto list = [&](unsigned ka, unsigned kb, double similarity) {
                const unsigned x = idOf(fx, a, c.relabel[a][ka]), y = idOf(fx, b, c.relabel[b][kb]);
                listed.push_back({y, x, 1.0 - similarity});
            };
            for (unsigned k = 0; k < fx.nodeCount(0); ++k) {
                const unsigned wrong = node(rng);
                if (k % 3 == 0 && wrong != k)
                    list(k, wrong, 0.6);
                list(k, k, 0.9);
            }
            sortListedScores(listed, true);
            // The sparse form: the candidates come from the listed pairs alone.
            for (PairScoreTable* t : {fx.data.seqSimScores()[p].get(), fx.data.combinedScores()[p].get()})
                t->assign(fx.nodeCount(a) + 1, fx.nodeCount(b) + 1, 1.0, 1.0, 1.0, listed,
                          PairScoreTable::DegreeTerm(), PairScoreTable::Form::SPARSE);
        }
    }
    fx.settings.pairWeightSeqSim = 1.0;
    fx.settings.pairWeightGraphlets = 0.0;
}

// Every tuple of the built agent holds copies of one original node.
unsigned trueTuples(ScoringFixture& fx, const Copies& c, const MatchingAgent& agent)
{
    unsigned good = 0;
    for (unsigned k = 0; k < fx.nodeCount(0); ++k) {
        const unsigned position = agent.index()[0][idOf(fx, 0, c.relabel[0][k]) - 1];
        bool all = true;
        for (unsigned g = 1; g < fx.groups(); ++g)
            all = all && agent.mappings()[g].ids[position] == idOf(fx, g, c.relabel[g][k]);
        good += all;
    }
    return good;
}

TEST(SeededConstruction, RecoversRelabelledCopiesFromASimilarityListWithWrongHits)
{
    std::mt19937 rng(5);
    const Copies c = randomCopies(rng, 4, 40, 90);
    ScoringFixture fx(c.networks, true);
    ASSERT_TRUE(fx.prepared);
    listTruth(fx, c, rng);
    const NodeCandidates candidates(fx.data, NodeCandidates::perNode, nullptr);
    const SeededConstruction seeded(fx.data, candidates);
    for (unsigned seed = 1; seed <= 3; ++seed) {
        MatchingAgent agent(fx.data, fx.data.defaultMappings());
        MTRand rand(seed);
        seeded.Build(&agent, rand, SeededConstruction::sweeps, 0.0);
        EXPECT_EQ(trueTuples(fx, c, agent), 40u) << "seed " << seed;
        EXPECT_EQ(agent.mappings()[0].ids, fx.data.defaultMappings()[0].ids);
    }
}

// Without any similarity the degrees and the edges lead: the result is a whole alignment of
// every group (each node once, indexes right, group 0 in its order) on directed and undirected
// networks of different sizes, and it conserves more edges than the default order does.
TEST(SeededConstruction, BuildsWholeAlignmentsFromTopologyAlone)
{
    std::mt19937 rng(8);
    for (unsigned run = 0; run < 8; ++run) {
        const bool directed = run % 2 == 1;
        ScoringFixture fx(randomNetworks(rng, 2 + run % 4, 14, directed), !directed);
        ASSERT_TRUE(fx.prepared);
        const NodeCandidates candidates(fx.data, NodeCandidates::perNode, nullptr);
        const SeededConstruction seeded(fx.data, candidates);
        MatchingAgent agent(fx.data, fx.data.defaultMappings());
        MTRand rand(run + 1);
        seeded.Build(&agent, rand, SeededConstruction::sweeps, 0.05);
        EXPECT_EQ(agent.mappings()[0].ids, fx.data.defaultMappings()[0].ids) << "run " << run;
        MatchingAgent fresh(fx.data, agent.mappings());
        for (unsigned g = 0; g < fx.groups(); ++g)
            EXPECT_EQ(agent.index()[g], fresh.index()[g]) << "run " << run << " group " << g;
        for (const auto& pair : fresh.pairs())
            ASSERT_TRUE(pair->sanityCheck()) << "run " << run;
    }
    // Relabelled copies of one network: topology alone conserves most edges.
    const Copies c = randomCopies(rng, 3, 40, 100);
    ScoringFixture fx(c.networks, true);
    ASSERT_TRUE(fx.prepared);
    const NodeCandidates candidates(fx.data, NodeCandidates::perNode, nullptr);
    const SeededConstruction seeded(fx.data, candidates);
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    MTRand rand(3);
    seeded.Build(&agent, rand, SeededConstruction::sweeps, 0.0);
    MatchingAgent defaults(fx.data, fx.data.defaultMappings());
    EXPECT_GT(agent.getGlobalEdgeCorrectness(), defaults.getGlobalEdgeCorrectness() + 0.3);
}

// A stop time that has come ends Build and Sweep before their next group: one already past
// leaves the agent as it was and says so; without one the construction runs to its end.
TEST(SeededConstruction, StopTimeEndsBuildAndSweepBeforeTheirNextGroup)
{
    std::mt19937 rng(5);
    const Copies c = randomCopies(rng, 3, 30, 60);
    ScoringFixture fx(c.networks, true);
    ASSERT_TRUE(fx.prepared);
    const NodeCandidates candidates(fx.data, NodeCandidates::perNode, nullptr);
    SeededConstruction seeded(fx.data, candidates);
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    MTRand rand(1);
    EXPECT_TRUE(seeded.Build(&agent, rand, SeededConstruction::sweeps, 0.0));
    EXPECT_TRUE(seeded.Sweep(&agent, rand, 1, 0.0));
    EXPECT_NE(agent.mappings()[1].ids, fx.data.defaultMappings()[1].ids);

    seeded.stopAt(std::chrono::steady_clock::now());
    MatchingAgent stopped(fx.data, fx.data.defaultMappings());
    EXPECT_FALSE(seeded.Build(&stopped, rand, SeededConstruction::sweeps, 0.0));
    EXPECT_FALSE(seeded.Sweep(&agent, rand, 1, 0.0));
    for (unsigned g = 0; g < fx.groups(); ++g)
        EXPECT_EQ(stopped.mappings()[g].ids, fx.data.defaultMappings()[g].ids) << "group " << g;
}

// seededEdgeWeight sets what an edge is worth against similarity. Every node's true partner is
// listed (0.3), and the first 14 nodes, in pairs, also list each other's partner a little higher
// (0.35): without edge weight the construction swaps those pairs as the list says; with a heavy
// one the edges of the other 26 nodes bring them back.
TEST(SeededConstruction, EdgeWeightDecidesBetweenAMisleadingListAndTheEdges)
{
    std::mt19937 rng(11);
    const Copies c = randomCopies(rng, 2, 40, 100);
    for (const auto& [weight, expected] : {std::pair<double, unsigned>{0.0, 26}, {50.0, 40}}) {
        ScoringFixture fx(c.networks, true);
        ASSERT_TRUE(fx.prepared);
        std::vector<ListedScore> listed;
        for (unsigned k = 0; k < 40; ++k) {
            const unsigned x = idOf(fx, 0, c.relabel[0][k]);
            listed.push_back({idOf(fx, 1, c.relabel[1][k]), x, 1.0 - 0.3});
            if (k < 14)
                listed.push_back({idOf(fx, 1, c.relabel[1][k ^ 1]), x, 1.0 - 0.35});
        }
        sortListedScores(listed, true);
        for (PairScoreTable* t : {fx.data.seqSimScores()[0].get(), fx.data.combinedScores()[0].get()})
            t->assign(41, 41, 1.0, 1.0, 1.0, listed, PairScoreTable::DegreeTerm(), PairScoreTable::Form::SPARSE);
        fx.settings.pairWeightSeqSim = 1.0;
        fx.settings.pairWeightGraphlets = 0.0;
        fx.settings.seededEdgeWeight = weight;
        const NodeCandidates candidates(fx.data, NodeCandidates::perNode, nullptr);
        const SeededConstruction seeded(fx.data, candidates);
        MatchingAgent agent(fx.data, fx.data.defaultMappings());
        MTRand rand(2);
        seeded.Build(&agent, rand, SeededConstruction::sweeps, 0.0);
        EXPECT_EQ(trueTuples(fx, c, agent), expected) << "edge weight " << weight;
    }
}

} // namespace
