/*
 * Checks the cached scores, distances and sanity checks of agents and their pairs against
 * recomputed or hand-derived values. The tests build a ScoringFixture, which owns the data and
 * settings, set tables and weights where they matter, and then build agents on that shared data.
 * Settings must be in place before an agent is built, because several tests change them between
 * agents and expect earlier agents to keep their cache form. Random tests use fixed seeds and put
 * the run number in many failure messages, so that a failing run can be found again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "model/MatchingAgent.h"
#include "support/AgentProbe.h"
#include "support/DataHolderProbe.h"
#include "support/Console.h"
#include "support/ScoringFixture.h"

namespace {

// An absolute bound, as EXPECT_NEAR compares the plain difference. Checks that must hold to the
// last bit use EXPECT_EQ instead.
const double kTolerance = 1e-12;

void expectSameOrBothNonFinite(double got, double want, const std::string& what)
{
    // The reference value decides the branch. Infinity and NaN count as the same outcome, because
    // which of them a division by 0 gives depends on the numerator. A NaN against a finite
    // reference still fails, since EXPECT_NEAR is false for NaN.
    if (std::isfinite(want))
        EXPECT_NEAR(got, want, kTolerance) << what;
    else
        EXPECT_FALSE(std::isfinite(got)) << what;
}

// Random edit costs, each class group its own value so that mixed-up classes show.
std::function<void(UserSettings&)> randomCosts(std::mt19937& rng)
{
    std::uniform_real_distribution<double> cost(0.0, 2.0);
    // The costs are drawn here and not inside the lambda, so that applying the returned function
    // twice gives the same settings. A braced list is evaluated from left to right, which ties
    // each draw to its index.
    const double values[8] = {cost(rng), cost(rng), cost(rng), cost(rng),
                              cost(rng), cost(rng), cost(rng), cost(rng)};
    // The array is captured by value because it is gone by the time the fixture calls the
    // function.
    return [values](UserSettings& s) {
        s.edgeAddedGEDScore = values[0];
        s.edgeRemovedGEDScore = values[1];
        s.edgeSubstitutedGEDScore = values[2];
        s.edgeFlippedGEDScore = values[3];
        s.edgeDirectedToUndirectedGEDScore = values[4];
        s.edgeUndirectedToDirectedGEDScore = values[5];
        s.nodeAddedGEDScore = values[6];
        s.nodeRemovedGEDScore = values[7];
    };
}

ScoreWeights randomWeights(std::mt19937& rng)
{
    std::uniform_real_distribution<double> weight(0.0, 1.0);
    // The first draw decides whether the weight is 0, with a chance of one in four, and a second
    // draw gives its size. Exact zeros matter because a term with weight 0 can take another path
    // than one with a small weight.
    auto maybe = [&]() { return weight(rng) < 0.25 ? 0.0 : weight(rng); };
    ScoreWeights w;
    w.pairGED = maybe();
    w.pairGraphlets = maybe();
    w.pairNodeDist = maybe();
    w.pairSeqSim = maybe();
    w.pairsum = maybe();
    w.ged = maybe();
    w.graphlets = maybe();
    w.nodeDist = maybe();
    w.seqSim = maybe();
    // Keeps the final weights from all being 0, a case that DegenerateWeightsGiveFiniteScores
    // covers by itself. The pair weights get no such guard and can all be 0.
    if (w.pairsum + w.ged + w.graphlets + w.nodeDist + w.seqSim == 0.0)
        w.ged = 1.0;
    return w;
}

TEST(MatchingPairScores, MatchReferenceOnRandomNetworks)
{
    std::mt19937 rng(99);
    for (unsigned run = 0; run < 120; ++run) {
        // The periods 3 and 4 have no common factor, so 12 runs in a row cover both edge kinds
        // with 2 to 5 groups. Run 5, for example, is directed with 3 groups, and run 2 is directed
        // with 4.
        const bool directed = run % 3 == 2;
        const unsigned groups = 2 + run % 4;
        ScoringFixture fx(randomNetworks(rng, groups, 8, directed), !directed, randomCosts(rng));
        ASSERT_TRUE(fx.prepared);
        fx.randomizeTables(rng);
        fx.applyWeights(randomWeights(rng));
        MatchingAgent agent(fx.data, fx.data.defaultMappings());
        // Group 0 keeps its default mapping; the other groups are shuffled against it.
        for (unsigned g = 1; g < groups; ++g)
            fx.setMapping(agent, g, fx.randomIds(rng, g));

        // The path of a scoring job first: the global score of a fully stale agent.
        EXPECT_NEAR(agent.getGlobalScore(), reference::globalScore(fx, agent), kTolerance);

        double pairSums = 0.0, geds = 0.0, graphlets = 0.0, nodeDists = 0.0, seqSims = 0.0;
        unsigned rawFull = 0, rawPartial = 0, rawConserved = 0;
        for (unsigned a = 0; a < groups; ++a) {
            for (unsigned b = a + 1; b < groups; ++b) {
                const MatchingPair& pair = *agent.pair(a, b);
                const std::string where = "run " + std::to_string(run) + " pair (" + std::to_string(a) + "," +
                                          std::to_string(b) + ")";
                const bool wide = fx.settings.widePositionScores();
                for (unsigned k = 0; k < fx.length(); ++k) {
                    const double exact = pair.exactPairScore(k);
                    // ASSERT ends the test at the first wrong position, where EXPECT would repeat
                    // much the same message for many positions.
                    ASSERT_NEAR(exact, reference::pairScore(fx, agent, a, b, k), kTolerance)
                        << where << " position " << k;
                    // A narrow cache holds the score as a float, so the value read back must be
                    // the exact score rounded once to float, with no further error. A wide cache
                    // must return the double unchanged.
                    ASSERT_EQ(pair.getPairScore(k), wide ? exact : double(float(exact))) << where << " position " << k;
                }
                EXPECT_NEAR(pair.getPairSumScore(), reference::pairSum(fx, agent, a, b), kTolerance) << where;
                EXPECT_NEAR(pair.getGEDScore(), reference::gedScore(fx, agent, a, b), kTolerance) << where;
                expectSameOrBothNonFinite(pair.getEdgeCorrectness(), reference::edgeCorrectness(fx, agent, a, b),
                                          where);
                EXPECT_NEAR(pair.getGraphletSumScore(), reference::tableMean(fx, fx.graphlet, agent, a, b),
                            kTolerance);
                EXPECT_NEAR(pair.getNodeDistSumScore(), reference::tableMean(fx, fx.nodeDist, agent, a, b),
                            kTolerance);
                EXPECT_NEAR(pair.getSeqSimSumScore(), reference::tableMean(fx, fx.seqSim, agent, a, b),
                            kTolerance);
                EXPECT_NEAR(AgentProbe::finalScore(pair), reference::finalScore(fx, agent, a, b), kTolerance) << where;
                // The totals are built from the reference values and not from the pair's getters,
                // so that an error in a pair cannot cancel out in the global checks below.
                pairSums += reference::pairSum(fx, agent, a, b);
                geds += reference::gedScore(fx, agent, a, b);
                graphlets += reference::tableMean(fx, fx.graphlet, agent, a, b);
                nodeDists += reference::tableMean(fx, fx.nodeDist, agent, a, b);
                seqSims += reference::tableMean(fx, fx.seqSim, agent, a, b);
                const GEDInfo whole = reference::wholeGED(fx, agent, a, b);
                // Read an entry number as two base-4 digits: these entries have exactly one digit
                // 0, such as 12 = (3,0). The partial ones have two different nonzero digits, such
                // as 6 = (1,2), and the conserved ones two equal nonzero digits, such as 10 =
                // (2,2). Entry 0 is in none of the sums. The halving is done per pair, before
                // adding up.
                rawFull += (whole[1] + whole[2] + whole[3] + whole[4] + whole[8] + whole[12]) / 2;
                rawPartial += (whole[6] + whole[7] + whole[9] + whole[11] + whole[13] + whole[14]) / 2;
                rawConserved += (whole[5] + whole[10] + whole[15]) / 2;
            }
        }
        // The global parts are means over the pairs, and 5 groups give 5 * 4 / 2 = 10 of them. The
        // raw counts below are plain totals and are not divided.
        const double pairs = double(agent.pairs().size());
        EXPECT_NEAR(agent.getGlobalPairSumScore(), pairSums / pairs, kTolerance);
        EXPECT_NEAR(agent.getGlobalGEDScore(), geds / pairs, kTolerance);
        EXPECT_NEAR(agent.getGlobalGraphletSumScore(), graphlets / pairs, kTolerance);
        EXPECT_NEAR(agent.getGlobalNodeDistSumScore(), nodeDists / pairs, kTolerance);
        EXPECT_NEAR(agent.getGlobalSeqSimSumScore(), seqSims / pairs, kTolerance);
        EXPECT_EQ(agent.getGlobalGEDRawFull(), rawFull);
        EXPECT_EQ(agent.getGlobalGEDRawPartial(), rawPartial);
        EXPECT_EQ(agent.getGlobalGEDRawSubstituted(), rawConserved);
    }
}

// Where the pair sums do not weigh into the final score the position scores are cached as
// floats; the pair sums that logs and results report stay those of the exact scores, to the bit.
TEST(MatchingPairScores, PairSumsAreExactWithFloatCache)
{
    std::mt19937 rng(17);
    ScoringFixture fx(randomNetworks(rng, 4, 12, false), true, randomCosts(rng));
    ASSERT_TRUE(fx.prepared);
    fx.randomizeTables(rng);
    ScoreWeights weights;
    fx.applyWeights(weights);
    // The three agents share fx.data and fx.settings, and each is built right after its settings
    // are made. The checks below rely on an agent keeping the cache form it was built with,
    // although the settings change afterwards.
    MatchingAgent narrow(fx.data, fx.data.defaultMappings());
    weights.pairsum = 1.0;
    fx.applyWeights(weights);
    MatchingAgent wide(fx.data, fx.data.defaultMappings());
    // exactPositionScores keeps the doubles without the pair sums in the final score.
    weights.pairsum = 0.0;
    fx.applyWeights(weights);
    fx.settings.exactPositionScores = 1;
    MatchingAgent exact(fx.data, fx.data.defaultMappings());
    // All three agents need identical mappings, or their scores could not be compared bit by bit.
    for (unsigned g = 1; g < 4; ++g) {
        const std::vector<uint32_t> ids = fx.randomIds(rng, g);
        fx.setMapping(narrow, g, ids);
        fx.setMapping(wide, g, ids);
        fx.setMapping(exact, g, ids);
    }
    unsigned rounded = 0;
    for (unsigned a = 0; a < 4; ++a) {
        for (unsigned b = a + 1; b < 4; ++b) {
            for (unsigned k = 0; k < fx.length(); ++k) {
                // Counts the positions where the float cache lost digits; the comparison adds 0 or
                // 1.
                rounded += narrow.pair(a, b)->getPairScore(k) != wide.pair(a, b)->getPairScore(k);
                ASSERT_EQ(exact.pair(a, b)->getPairScore(k), wide.pair(a, b)->getPairScore(k)) << a << "," << b;
            }
            // Equal to the bit, so the narrow agent cannot have added up its rounded cache
            // entries.
            EXPECT_EQ(narrow.pair(a, b)->getPairSumScore(), wide.pair(a, b)->getPairSumScore()) << a << "," << b;
        }
    }
    // Guards the test itself: if no score had been rounded, equal pair sums would say nothing
    // about the float cache.
    EXPECT_GT(rounded, 0u);
    EXPECT_EQ(narrow.getGlobalPairSumScore(), wide.getGlobalPairSumScore());
}

// Where the combined table is the similarity table, the final score takes the similarity sum
// from the edit recount: the same doubles as the similarity term's own pass, for fully stale
// pairs and for pairs with some positions stale. The recount of a fully stale pair also keeps
// its pair sum.
TEST(MatchingPairScores, SimilaritySumFromTheRecountIsTheSameDouble)
{
    std::mt19937 rng(5);
    for (unsigned run = 0; run < 12; ++run) {
        const unsigned groups = 2 + run % 3;
        ScoringFixture fx(randomNetworks(rng, groups, 9, false), true, randomCosts(rng));
        ASSERT_TRUE(fx.prepared);
        fx.randomizeTables(rng);
        // The similarity table is copied into both the fixture's plain combined table and the one
        // the agents read. With just one of them changed, the reference score would no longer
        // describe the agents' data.
        for (unsigned p = 0; p < fx.seqSim.size(); ++p) {
            fx.combined[p] = fx.seqSim[p];
            const PlainTable& t = fx.seqSim[p];
            FastMatrix<double>& table = fx.data.combinedScores()[p]->makeDense(t.width, t.height);
            for (unsigned y = 0; y < t.height; ++y)
                for (unsigned x = 0; x < t.width; ++x)
                    table(x, y) = t.at(x, y);
        }
        ScoreWeights weights = randomWeights(rng);
        // Both weights are kept above 0 (0.5 or 1.5 here, 0.25 to 2.25 for the similarity), so
        // that neither the edit part nor the similarity term can drop out of the comparison.
        weights.pairGED = 0.5 + run % 2;
        weights.seqSim = 0.25 + run % 3;
        fx.applyWeights(weights);
        MatchingAgent fused(fx.data, fx.data.defaultMappings());
        MatchingAgent plain(fx.data, fx.data.defaultMappings());
        // This agent is not asked for a global score, so its pair sums come from their own pass
        // and can serve as the standard for those the recount keeps.
        MatchingAgent sums(fx.data, fx.data.defaultMappings());
        for (unsigned g = 1; g < groups; ++g) {
            const std::vector<uint32_t> ids = fx.randomIds(rng, g);
            fx.setMapping(fused, g, ids);
            fx.setMapping(plain, g, ids);
            fx.setMapping(sums, g, ids);
        }
        // A reference into the shared data with one flag per pair. Changing it switches the path
        // for whichever agent computes next.
        std::vector<char>& same = DataHolderProbe::combinedIsSeqSim(fx.data);
        for (unsigned edit = 0; edit < 2; ++edit) {
            if (edit == 1) {
                // Only the swapped positions stale: the recount reads the others' elements itself.
                const unsigned j = rng() % fx.length(), r = rng() % fx.length();
                for (MatchingAgent* agent : {&fused, &plain}) {
                    std::swap(agent->mappings()[1].ids[j], agent->mappings()[1].ids[r]);
                    // The swap went past setMapping, so the index from nodes to positions has to
                    // be rebuilt by hand before anything is scored.
                    GEDPopulateIndex(agent->mappings()[1], agent->index()[1]);
                    for (unsigned g = 0; g < groups; ++g) {
                        if (g == 1)
                            continue;
                        // The smaller group number goes first: group 0 gives pair (0,1) and group
                        // 2 gives pair (1,2). Pairs without group 1 are untouched by the swap and
                        // stay clean.
                        MatchingPair* pair = agent->pair(std::min(g, 1u), std::max(g, 1u));
                        pair->markPositionDirty(j);
                        pair->markPositionDirty(r);
                    }
                    // Without this the agent could return its stored global score and the stale
                    // positions would not be recounted.
                    agent->markGlobalDirty();
                }
            }
            // The fused score has to be computed before the flags go back to 0, because both
            // agents read the same flags. The second fill then sends the plain agent through the
            // separate similarity pass.
            std::fill(same.begin(), same.end(), 1);
            const double got = fused.getGlobalScore();
            std::fill(same.begin(), same.end(), 0);
            ASSERT_EQ(got, plain.getGlobalScore()) << "run " << run << " edit " << edit;
            // A swap by hand leaves the neighbours' cached position scores as they were.
            if (edit == 0) {
                EXPECT_NEAR(got, reference::globalScore(fx, fused), kTolerance);
            }
            for (unsigned p = 0; p < fused.pairs().size(); ++p)
                ASSERT_EQ(AgentProbe::finalScore(*fused.pairs()[p]), AgentProbe::finalScore(*plain.pairs()[p]));
            // The pair sums that the recount of a fully stale pair keeps are those of their own pass.
            for (unsigned p = 0; edit == 0 && !fx.settings.widePositionScores() && p < fused.pairs().size(); ++p)
                ASSERT_EQ(fused.pairs()[p]->getPairSumScore(), sums.pairs()[p]->getPairSumScore()) << p;
        }
    }
}

// compactPositionScores keeps 2 bytes per position: every cached score within half a step of the
// exact one, inside the pair's bounds whatever the costs, weights and edges; the pair sums exact.
TEST(MatchingPairScores, CompactCacheRoundsWithinHalfAStep)
{
    std::mt19937 rng(23);
    for (unsigned run = 0; run < 40; ++run) {
        const bool directed = run % 2 == 1;
        const unsigned groups = 2 + run % 3;
        ScoringFixture fx(randomNetworks(rng, groups, 9, directed), !directed, randomCosts(rng));
        ASSERT_TRUE(fx.prepared);
        fx.randomizeTables(rng);
        ScoreWeights weights = randomWeights(rng);
        // Has to come before applyWeights. A pair sum weight above 0 would put the position scores
        // into the final score, and the compact form is tested here for the case where they stay
        // out of it.
        weights.pairsum = 0.0;
        fx.applyWeights(weights);
        fx.settings.compactPositionScores = 1;
        MatchingAgent compact(fx.data, fx.data.defaultMappings());
        // compactPositionScores is still 1 at this point, so the second agent also relies on
        // exactPositionScores taking precedence.
        fx.settings.exactPositionScores = 1;
        MatchingAgent exact(fx.data, fx.data.defaultMappings());
        for (unsigned g = 1; g < groups; ++g) {
            const std::vector<uint32_t> ids = fx.randomIds(rng, g);
            fx.setMapping(compact, g, ids);
            fx.setMapping(exact, g, ids);
        }
        const std::string where = "run " + std::to_string(run);
        for (const auto& pair : compact.pairs()) {
            const unsigned a = pair->groupFirst(), b = pair->groupSecond();
            // Each pair has its own lowest score and step width. With low = 0 and step = 0.001, an
            // exact score of 0.0123 may be returned as 0.012: the error of 0.0003 is below the
            // allowed 0.0005.
            const DataHolder::ScoreSteps& steps = fx.data.positionScoreSteps()[fx.data.pairIdx(a, b)];
            // Confirms that the compact form is really in use; with a wider cache the rounding
            // checks below would pass without testing anything.
            ASSERT_EQ(AgentProbe::positionScoreBytes(*pair), fx.length() * sizeof(uint16_t)) << where;
            for (unsigned k = 0; k < fx.length(); ++k) {
                const double want = exact.pair(a, b)->getPairScore(k);
                EXPECT_GE(want, steps.low - 1e-12) << where;
                // 65534 steps above the lowest score is the upper bound, which leaves one of the
                // 65536 values of a uint16_t outside the range of scores.
                EXPECT_LE(want, steps.low + 65534 * steps.step + 1e-12) << where;
                // The first read must find the position stale, so that it returns a computed score
                // and the second read a cached one. Reading a position earlier in the test would
                // break this distinction.
                ASSERT_TRUE(pair->positionStale(k));
                const double computed = pair->getPairScore(k);
                EXPECT_NEAR(computed, want, steps.step * 0.5 + 1e-12) << where << " pair " << a << b;
                // What the cache gives later is what the computation gave.
                EXPECT_EQ(pair->getPairScore(k), computed) << where;
            }
            // The rounded positions are cached by now, and the pair sum must still come from the
            // exact scores.
            EXPECT_EQ(pair->getPairSumScore(), exact.pair(a, b)->getPairSumScore()) << where;
        }
        EXPECT_EQ(compact.getGlobalScore(), exact.getGlobalScore()) << where;
    }
}

// Groups of 1, 1 and 3 nodes: positions 1 and 2 are empty in groups 0 and 1.
TEST(MatchingPairScores, PositionEmptyInBothGroupsScoresTheEmptyEntry)
{
    ScoringFixture fx({TestNetwork{1, {}}, TestNetwork{1, {}}, TestNetwork{3, {{0, 1}}}}, true);
    std::mt19937 rng(5);
    fx.randomizeTables(rng);
    fx.applyWeights(ScoreWeights{});
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    // Entry (0,0) stands for empty against empty, as identifiers of nodes start at 1. The table
    // holds weighted sums, so the score is the entry divided by the sum of the pair weights.
    const double empty = fx.combined[0].at(0, 0) / fx.settings.pairWeightSum;
    EXPECT_DOUBLE_EQ(agent.pair(0, 1)->exactPairScore(1), empty);
    EXPECT_DOUBLE_EQ(agent.pair(0, 1)->exactPairScore(2), empty);
}

TEST(MatchingPairScores, NodesWithoutNeighboursGetNoEditPart)
{
    ScoringFixture fx({TestNetwork{2, {}}, TestNetwork{2, {}}}, true);
    std::mt19937 rng(6);
    fx.randomizeTables(rng);
    fx.applyWeights(ScoreWeights{});
    // With an edit weight of 0 the missing edit part would go unnoticed.
    ASSERT_NE(fx.settings.pairWeightGED, 0.0);
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    // Position 0 holds node 1 in both groups. The divisor stays the full weight sum even though
    // the edit part adds nothing, so the score is not scaled up to make up for it.
    EXPECT_DOUBLE_EQ(agent.pair(0, 1)->exactPairScore(0), fx.combined[0].at(1, 1) / fx.settings.pairWeightSum);
}

// A group without edges: the edge correctness divides by 0 and is not finite, every score is.
TEST(MatchingPairScores, GroupWithoutEdges)
{
    ScoringFixture fx({TestNetwork{3, {{0, 1}}}, TestNetwork{3, {}}}, true);
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    EXPECT_FALSE(std::isfinite(agent.pair(0, 1)->getEdgeCorrectness()));
    EXPECT_TRUE(std::isfinite(agent.getGlobalScore()));
    EXPECT_TRUE(std::isfinite(agent.getGlobalPairSumScore()));
}

// Choices for inputs the formulas leave undefined: no edit can cost anything (both groups
// without edges, node costs 0), all final weights 0, all pair weights 0.
TEST(MatchingPairScores, DegenerateWeightsGiveFiniteScores)
{
    ScoringFixture fx({TestNetwork{2, {}}, TestNetwork{3, {}}}, true);
    std::mt19937 rng(8);
    fx.randomizeTables(rng);
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    // The largest possible edit cost is the divisor of the score. The assertion makes sure that
    // the next line really meets the 0 / 0 case, for which the score is defined as 0.
    ASSERT_EQ(fx.data.pairMaxGED()[0], 0.0);
    EXPECT_EQ(agent.pair(0, 1)->getGEDScore(), 0.0);

    ScoreWeights none;
    none.pairGED = none.pairGraphlets = 0.0;
    none.ged = 0.0;
    fx.applyWeights(none);
    // A new agent is needed because the first one was built, and has cached a score, under the old
    // weights.
    MatchingAgent unweighted(fx.data, fx.data.defaultMappings());
    EXPECT_EQ(unweighted.getGlobalScore(), 0.0);
    // With a weight sum of 0 the table entry is returned undivided.
    EXPECT_EQ(unweighted.pair(0, 1)->exactPairScore(0), fx.combined[0].at(1, 1));
}

TEST(MatchingPairScores, AbsentTablesScoreZero)
{
    ScoringFixture fx({TestNetwork{2, {{0, 1}}}, TestNetwork{2, {{0, 1}}}}, true);
    // The tables are left unfilled on purpose; the assertion keeps the zeros below from coming
    // from a filled table.
    ASSERT_TRUE(fx.data.graphletScores()[0]->empty());
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    EXPECT_EQ(agent.pair(0, 1)->getGraphletSumScore(), 0.0);
    EXPECT_EQ(agent.pair(0, 1)->getPairGraphletScore(0), 0.0);
    EXPECT_EQ(agent.pair(0, 1)->getSeqSimSumScore(), 0.0);
}

TEST(MatchingPair, DistanceCountsSecondMappingsOnly)
{
    ScoringFixture fx({TestNetwork{3, {}}, TestNetwork{3, {}}, TestNetwork{3, {}}}, true);
    MatchingAgent a(fx.data, fx.data.defaultMappings());
    MatchingAgent b(fx.data, fx.data.defaultMappings());
    b.copyFromAgent(a);
    EXPECT_EQ(a.getGlobalDistanceTo(&b), 0u);
    // Reversing group 0 changes the first mapping of pair (0,1), which the distance ignores, and
    // pair (1,2) does not contain group 0 at all.
    fx.setMapping(b, 0, {3, 2, 1});
    EXPECT_EQ(a.pair(0, 1)->getDistanceTo(b.pair(0, 1)), 0u);
    EXPECT_EQ(a.pair(1, 2)->getDistanceTo(b.pair(1, 2)), 0u);
    // Against the default order 1, 2, 3 the positions 0 and 1 differ, which gives a distance of 2.
    // Group 2 is second in the pairs (0,2) and (1,2), so the global distance is 0 + 2 + 2 = 4.
    fx.setMapping(b, 2, {2, 1, 3});
    EXPECT_EQ(a.pair(0, 2)->getDistanceTo(b.pair(0, 2)), 2u);
    EXPECT_EQ(a.getGlobalDistanceTo(&b), 4u);
}

TEST(MatchingPair, CopiedCachesAreReturnedWithoutRecomputing)
{
    ScoringFixture fx({TestNetwork{3, {{0, 1}, {1, 2}}}, TestNetwork{3, {{0, 2}}}}, true);
    MatchingAgent source(fx.data, fx.data.defaultMappings());
    // Both reads fill the source's caches and must come before the copy. A stale cache would be
    // copied as stale, and the copy would then compute from its altered mapping.
    const double ged = source.pair(0, 1)->getGEDScore();
    const double position = source.pair(0, 1)->getPairScore(1);
    MatchingAgent copy(fx.data, fx.data.defaultMappings());
    copy.pair(0, 1)->copyFromPair(*source.pair(0, 1));
    // An unmarked change of the copy's mapping stays invisible: the caches are read as copied.
    copy.mappings()[1].ids[0] = 0;
    EXPECT_EQ(copy.pair(0, 1)->getGEDScore(), ged);
    EXPECT_EQ(copy.pair(0, 1)->getPairScore(1), position);
}

// Checks a sanity message for the violated condition what; its file and line must point at
// the check in the source.
void expectSanityLine(const std::string& printed, const std::string& what, const char* name)
{
    const std::string head = "SANITY CHECK FAILED: \"" + what + "\", File: src/model/MatchingPair.cpp:";
    // Ends just this helper on a mismatch, before substr or stoul could throw on a text that is
    // too short or has no number.
    ASSERT_EQ(printed.compare(0, head.size(), head), 0) << name << ": " << printed;
    const unsigned line = unsigned(std::stoul(printed.substr(head.size())));
    // stoul stops at the first character that is no digit. Building the text again from the number
    // proves that nothing but a line break follows it.
    EXPECT_EQ(printed.substr(head.size()), std::to_string(line) + "\n") << name;
    std::ifstream source(KORVEL_TEST_DATA_DIR "/../src/model/MatchingPair.cpp");
    std::string text;
    // The empty body is intended: after the loop, text holds the reported line, counted from 1. If
    // the source cannot be opened, text stays empty and the expectation below fails.
    for (unsigned k = 0; k < line && std::getline(source, text); ++k) {
    }
    EXPECT_NE(text.find("SANITY_FAILED("), std::string::npos) << name << ": line " << line << " is " << text;
}

// Each corruption of the second mapping or its index against the message it must print.
TEST(MatchingPair, SanityCheckReportsTheFirstViolation)
{
    // The group of 4 nodes makes the mappings 4 positions long, so group 1 starts as 1, 2, 3 and
    // an empty last position. The cases build on this: copying position 1 to position 3 puts node
    // 2 there twice, and index value 4 is the first one out of range.
    ScoringFixture fx({TestNetwork{3, {{0, 1}}}, TestNetwork{3, {{1, 2}}}, TestNetwork{4, {}}}, true);
    struct Case {
        const char* name;
        std::function<void(MatchingAgent&)> corrupt;
        const char* what;  // the violated condition; empty: the check passes
    } cases[] = {
        {"intact", [](MatchingAgent&) {}, ""},
        {"length", [](MatchingAgent& a) { a.mappings()[1].ids.pop_back(); }, "sz == _mappingFirst.size()"},
        {"node twice", [](MatchingAgent& a) { a.mappings()[1].ids[3] = a.mappings()[1].ids[1]; },
         "Node 2 exists twice (k = 1)!\n"},
        {"identifier of no node", [](MatchingAgent& a) { a.mappings()[1].ids[3] = 7; }, "nodeId <= nodeCount"},
        {"node missing", [](MatchingAgent& a) { a.mappings()[1].ids[2] = 0; }, "Node 3 does not exist!\n"},
        {"index out of range", [](MatchingAgent& a) { a.index()[1][1] = 4; },
         "Index vector out of range: Is 4 but should be < 4\n"},
        {"index to another node", [](MatchingAgent& a) { a.index()[1][1] = 0; },
         "Index vector has wrong entry (0 at 1, should be 0)\n"},
    };
    for (const Case& c : cases) {
        // A new agent for each case, so that one corruption cannot carry over to the next.
        MatchingAgent agent(fx.data, fx.data.defaultMappings());
        c.corrupt(agent);
        Console::Capture console;
        const bool passed = agent.pair(0, 1)->sanityCheck();
        const std::string printed = console.Text(Console::Level::Error);
        EXPECT_EQ(passed, c.what[0] == '\0') << c.name;
        // The text of all levels equals the text of the error level, so nothing was printed at
        // another level.
        EXPECT_EQ(console.Text(), printed) << c.name;
        if (c.what[0])
            expectSanityLine(printed, c.what, c.name);
        else
            EXPECT_EQ(printed, "") << c.name;
    }
}

// An index entry that points at the last position is exempt from the duplicate warning and
// from the comparison with a fresh index; any other duplicate is reported as an error.
TEST(MatchingPair, SanityCheckIndexDuplicates)
{
    ScoringFixture fx({TestNetwork{3, {}}, TestNetwork{2, {}}}, true);
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    // Nodes 1 and 2 at positions 0 and 1; the last position is empty.
    fx.setMapping(agent, 1, {1, 2, 0});
    // The index is addressed by identifier minus 1, so both nodes now claim position 2, the last
    // of three. A fresh index would be {0, 1}, yet the check must pass without output.
    agent.index()[1] = {2, 2};
    {
        Console::Capture console;
        EXPECT_TRUE(agent.pair(0, 1)->sanityCheck());
        EXPECT_EQ(console.Text(), "");
    }

    // Nodes 1 and 2 at positions 0 and 2; position 1 is empty.
    fx.setMapping(agent, 1, {1, 0, 2});
    // Position 1 is empty, which matters: an entry that leads to another node's position gives the
    // wrong-entry message instead. A fresh index would be {0, 2}.
    agent.index()[1] = {1, 1};
    Console::Capture console;
    EXPECT_FALSE(agent.pair(0, 1)->sanityCheck());
    const std::string printed = console.Text(Console::Level::Error);
    EXPECT_EQ(console.Text(), printed);
    const std::string duplicate = "Index vector duplicate (1 at index 1)!\n";
    ASSERT_EQ(printed.compare(0, duplicate.size(), duplicate), 0) << printed;
    // The duplicate message does not end the check. It goes on to the comparison with the fresh
    // index, which fails at node 1 (1 instead of 0) and prints the second and last message.
    expectSanityLine(printed.substr(duplicate.size()), "_indexSecond[i] == fresh[i]", "fresh index");
}

} // namespace
