#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/MatchingAgent.h"
#include "model/MoveEvaluator.h"
#include "support/DataHolderProbe.h"
#include "support/ScoringFixture.h"

namespace {

struct WeightCase {
    const char* name;
    ScoreWeights weights;
};

ScoreWeights weights(double pairGED, double pairGraphlets, double pairNodeDist, double pairSeqSim, double pairsum,
                     double ged, double graphlets, double nodeDist, double seqSim)
{
    ScoreWeights w;
    w.pairGED = pairGED;
    w.pairGraphlets = pairGraphlets;
    w.pairNodeDist = pairNodeDist;
    w.pairSeqSim = pairSeqSim;
    w.pairsum = pairsum;
    w.ged = ged;
    w.graphlets = graphlets;
    w.nodeDist = nodeDist;
    w.seqSim = seqSim;
    return w;
}

// Turns the similarity and combined tables of every pair into what a similarity list gives: one
// background value with a few other entries (the evaluator keeps such tables as sparse rows),
// kept dense or in the sparse form of the pair tables; withDegrees gives the unlisted combined
// elements a node-degree term, so that they differ from pair to pair.
void sparsify(ScoringFixture& fx, std::mt19937& rng, PairScoreTable::Form form, bool withDegrees)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::vector<NodeDegree>>& degrees = DataHolderProbe::nodeDegrees(fx.data);
    degrees.assign(fx.groups(), {});
    for (unsigned g = 0; g < fx.groups(); ++g) {
        degrees[g].assign(fx.nodeCount(g) + 1, NodeDegree());
        for (const ProteinNode* node : fx.registry.nodesById[g])
            degrees[g][node->id] = nodeDegreeOf(node);
    }
    for (unsigned i = 0; i < fx.groups(); ++i)
        for (unsigned j = i + 1; j < fx.groups(); ++j) {
            const unsigned p = fx.data.pairIdx(i, j);
            for (PairScoreTable* t : {fx.data.seqSimScores()[p].get(), fx.data.combinedScores()[p].get()}) {
                const unsigned w = t->width(), h = t->height();
                std::vector<ListedScore> listed;
                for (unsigned y = 1; y < h; ++y)
                    for (unsigned x = 1; x < w; ++x)
                        if (u(rng) < 0.08)
                            listed.push_back({y, x, u(rng)});
                PairScoreTable::DegreeTerm degree;
                if (withDegrees && t == fx.data.combinedScores()[p].get())
                    degree = {fx.data.nodeDegrees()[i].data(), fx.data.nodeDegrees()[j].data(), 0.3};
                t->assign(w, h, 1.0, 0.0, 1.0, listed, degree, form);
            }
        }
}

const WeightCase weightCases[] = {
    {"edit distance only", weights(1, 1, 0, 0, 0, 1, 0, 0, 0)},
    {"edit distance and similarity", weights(1, 1, 0, 1, 0, 0.5, 0, 0, 0.5)},
    {"position scores with edit part", weights(0.7, 0.4, 0.2, 0.1, 1, 0, 0, 0, 0)},
    {"every term", weights(0.7, 0.4, 0.2, 0.1, 0.5, 1, 0.3, 0.2, 0.1)},
    {"no pair weights", weights(0, 0, 0, 0, 1, 1, 0, 0, 0)},
};

// The predicted change of every random exchange equals the difference of two scorings from
// scratch; the exchange is kept about half the time, so that later moves see edited mappings.
TEST(MoveEvaluator, PredictsTheExactChangeOfTheGlobalScore)
{
    std::mt19937 rng(77);
    for (const WeightCase& wc : weightCases) {
        for (unsigned run = 0; run < 16; ++run) {
            const bool directed = run % 2 == 1;
            const unsigned groups = 2 + run % 4;
            ScoringFixture fx(randomNetworks(rng, groups, 10, directed), !directed, [](UserSettings& s) {
                // Distinct costs for every edit class, so that a wrong class shows.
                s.edgeAddedGEDScore = 1.3;
                s.edgeRemovedGEDScore = 0.9;
                s.edgeSubstitutedGEDScore = 0.1;
                s.nodeAddedGEDScore = 0.4;
                s.nodeRemovedGEDScore = 0.6;
            });
            ASSERT_TRUE(fx.prepared);
            fx.randomizeTables(rng);
            if (run >= 12)
                sparsify(fx, rng, run < 14 ? PairScoreTable::Form::DENSE : PairScoreTable::Form::SPARSE, run == 15);
            fx.applyWeights(wc.weights);
            const MoveEvaluator evaluator(fx.data);
            MatchingAgent agent(fx.data, fx.data.defaultMappings());
            for (unsigned g = 1; g < groups; ++g)
                fx.setMapping(agent, g, fx.randomIds(rng, g));
            // Group 0's exchange is that of every other group's entries at the two positions. Every
            // third step exchanges two groups' entries at once: the sum of both groups' deltas
            // against the rest (with group 0 among the two, the rest's entries are exchanged).
            std::uniform_int_distribution<unsigned> group(0, groups - 1), position(0, fx.length() - 1);
            const unsigned all = (1u << groups) - 1;
            for (unsigned step = 0; step < 60; ++step) {
                const unsigned g = group(rng), p = position(rng), q = position(rng);
                unsigned moved = g ? 1u << g : all & ~1u;
                double predicted = evaluator.swapDelta(agent, g, p, q);
                if (groups > 2 && step % 3 == 0) {
                    const unsigned second = (g + 1 + rng() % (groups - 1)) % groups;
                    const unsigned pair = (1u << g) | (1u << second);
                    predicted = evaluator.swapDelta(agent, g, p, q, all & ~pair) +
                                evaluator.swapDelta(agent, second, p, q, all & ~pair);
                    moved = pair & 1 ? all & ~pair : pair;
                }
                std::vector<std::vector<uint32_t>> ids(groups);
                for (unsigned h = 1; h < groups; ++h) {
                    if (!((moved >> h) & 1))
                        continue;
                    ids[h] = agent.mappings()[h].ids;
                    std::swap(ids[h][p], ids[h][q]);
                }
                MatchingAgent before(fx.data, agent.mappings());
                MatchingAgent after(fx.data, agent.mappings());
                for (unsigned h = 1; h < groups; ++h)
                    if (!ids[h].empty())
                        fx.setMapping(after, h, ids[h]);
                const double actual = after.getGlobalScore() - before.getGlobalScore();
                ASSERT_NEAR(predicted, actual, 1e-12 * (1.0 + std::fabs(before.getGlobalScore())))
                    << wc.name << ", run " << run << ", step " << step << ": group " << g << ", " << p << " <-> " << q;
                if (rng() % 2)
                    for (unsigned h = 1; h < groups; ++h)
                        if (!ids[h].empty())
                            fx.setMapping(agent, h, ids[h]);
            }
        }
    }
}

// What an evaluation marks is never read by a later one, however many come between. The first
// evaluation marks node 1 of group 0 (the neighbour of the node at p); every later one looks at
// position 1, whose node of group 1 neighbours the node moved from position 4, but marks only
// the neighbours of nodes 4 and 5 of group 0: a mark of node 1 left over would change its delta.
TEST(MoveEvaluator, AMarkOfAnEarlierEvaluationIsNeverReadLater)
{
    std::vector<TestNetwork> networks(2);
    networks[0] = {6, {{0, 1}, {2, 3}, {4, 5}}};
    networks[1] = {6, {{0, 1}, {1, 4}, {2, 3}, {4, 5}}};
    ScoringFixture fx(networks, true);
    ASSERT_TRUE(fx.prepared);
    std::mt19937 rng(5);
    fx.randomizeTables(rng);
    fx.applyWeights(weightCases[0].weights);
    const std::vector<uint32_t> identity = {1, 2, 3, 4, 5, 6};
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    for (unsigned g = 0; g < 2; ++g)
        fx.setMapping(agent, g, identity);
    std::vector<uint32_t> swapped = identity;
    std::swap(swapped[4], swapped[5]);
    MatchingAgent after(fx.data, agent.mappings());
    fx.setMapping(after, 1, swapped);
    const double exact = after.getGlobalScore() - agent.getGlobalScore();

    const MoveEvaluator evaluator(fx.data);
    evaluator.swapDelta(agent, 1, 0, 2);
    // Enough evaluations for any count the marks are told apart by to come round again.
    for (unsigned step = 0; step < 10000; ++step)
        ASSERT_NEAR(evaluator.swapDelta(agent, 1, 4, 5), exact, 1e-12) << "step " << step;
}

} // namespace
