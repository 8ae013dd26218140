#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "model/MatchingAgent.h"
#include "model/ScoreBlocks.h"
#include "support/AgentProbe.h"
#include "support/ScoringFixture.h"
#include "support/StateLines.h"
#include "threads/MTRand.h"

namespace {

ScoreWeights everyTerm()
{
    ScoreWeights w;
    w.pairGED = 0.7;
    w.pairGraphlets = 0.4;
    w.pairNodeDist = 0.2;
    w.pairSeqSim = 0.1;
    w.pairsum = 0.5;
    w.ged = 1.0;
    w.graphlets = 0.3;
    w.nodeDist = 0.2;
    w.seqSim = 0.1;
    return w;
}

// The position swap of the operators: exchange, index, and the stale marks of the pair (0, g).
void operatorSwap(MatchingAgent& agent, unsigned g, unsigned j, unsigned r)
{
    NodeMapping& m = agent.mappings()[g];
    if (j == r || (!m.ids[j] && !m.ids[r]))
        return;
    std::swap(m.ids[j], m.ids[r]);
    MatchingPair& pair = *agent.pair(0, g);
    pair.markPositionDirty(j);
    pair.markPositionDirty(r);
    if (m.ids[j])
        agent.index()[g][m.ids[j] - 1] = j;
    if (m.ids[r])
        agent.index()[g][m.ids[r] - 1] = r;
    AgentProbe::markWholePairDirty(pair);
}

// What every operator does when it is done: the pairs of the changed group and the agent's
// own caches become stale.
void operatorFinish(MatchingAgent& agent, unsigned g)
{
    agent.markGlobalDirty();
    for (const auto& pair : agent.pairs())
        if (pair->groupFirst() == g || pair->groupSecond() == g)
            pair->makeDirtyPair();
}

void expectSane(const MatchingAgent& agent, const std::string& where)
{
    for (const auto& pair : agent.pairs())
        ASSERT_TRUE(pair->sanityCheck()) << where;
}

// Random edits, each with the stale marks its users set, with scores read in between so that
// the caches are partly valid when the next edit comes; after every edit each cache must equal
// a fresh computation.
TEST(MatchingAgentCaches, StayExactThroughRandomEdits)
{
    std::mt19937 rng(4242);
    for (unsigned run = 0; run < 30; ++run) {
        const bool directed = run % 2 == 1;
        const unsigned groups = 2 + run % 3;
        ScoringFixture fx(randomNetworks(rng, groups, 9, directed), !directed);
        ASSERT_TRUE(fx.prepared);
        fx.randomizeTables(rng);
        fx.applyWeights(everyTerm());
        const unsigned length = fx.length();
        MatchingAgent agent(fx.data, fx.data.defaultMappings());
        MatchingAgent other(fx.data, fx.data.defaultMappings());
        for (unsigned g = 1; g < groups; ++g) {
            fx.setMapping(agent, g, fx.randomIds(rng, g));
            fx.setMapping(other, g, fx.randomIds(rng, g));
        }
        std::uniform_int_distribution<unsigned> group(1, groups - 1), position(0, length - 1), kind(0, 8);
        for (unsigned step = 0; step < 40; ++step) {
            const unsigned g = group(rng);
            const std::string where = "run " + std::to_string(run) + " step " + std::to_string(step);
            switch (kind(rng)) {
            case 0: {  // a mutation: several swaps, then the final marks
                for (unsigned s = 0; s < 3; ++s)
                    operatorSwap(agent, g, position(rng), position(rng));
                operatorFinish(agent, g);
                break;
            }
            case 1: {  // greedy placement of one node
                agent.GreedySwapEntriesForGroup(g, position(rng), rng() % fx.nodeCount(g));
                operatorFinish(agent, g);
                break;
            }
            case 2: {  // greedy mutation: a new order of a few positions
                std::vector<unsigned> all(length);
                std::iota(all.begin(), all.end(), 0u);
                std::shuffle(all.begin(), all.end(), rng);
                const unsigned count = std::min(length, 4u);
                std::vector<unsigned> order(count);
                std::iota(order.begin(), order.end(), 0u);
                std::shuffle(order.begin(), order.end(), rng);
                agent.reorderMappingEntryForGroup(g, all.data(), order.data(), count);
                operatorFinish(agent, g);
                break;
            }
            case 3: {  // exact reordering of one group or two at the same positions
                std::vector<unsigned> all(length);
                std::iota(all.begin(), all.end(), 0u);
                std::shuffle(all.begin(), all.end(), rng);
                const unsigned count = std::min(length, 2 + unsigned(rng() % 3));
                std::vector<unsigned> order(count);
                std::iota(order.begin(), order.end(), 0u);
                std::shuffle(order.begin(), order.end(), rng);
                std::vector<unsigned> moved = {g};
                const unsigned h = group(rng);
                if (h != g)
                    moved.push_back(h);
                agent.reorderEntries(moved, all.data(), order.data(), count);
                break;
            }
            case 4:  // a new offspring from a parent
                agent.copyFromAgent(other);
                break;
            case 5: {  // crossover: every position set from a parent
                agent.initializeMappingsDummy(length, 50.0f);
                for (unsigned h = 1; h < groups; ++h)
                    for (unsigned p = 0; p < length; ++p)
                        agent.setMappingOneEntryForGroup(&other, h, p);
                agent.nodeCounts() = other.nodeCounts();
                AgentProbe::maxNodeCount(agent) = other.maxNodeCount();
                break;
            }
            case 6: {  // exchanges that adjust the whole-pair edit counts themselves
                for (unsigned s = 0; s < 4; ++s) {
                    const unsigned p = position(rng), q = position(rng);
                    agent.nodeCounts()[g] = std::max(agent.nodeCounts()[g], std::max(p, q));
                    agent.swapEntries(g, p, q);
                }
                break;
            }
            case 7: {  // trial exchanges, scores read between them, taken back in reverse order
                std::vector<bool> current;
                for (const auto& pair : agent.pairs())
                    current.push_back(!pair->gedInfoStale());
                unsigned swaps[4][2];
                for (auto& s : swaps) {
                    s[0] = position(rng);
                    s[1] = position(rng);
                    agent.nodeCounts()[g] = std::max(agent.nodeCounts()[g], std::max(s[0], s[1]));
                    agent.trialSwapEntries(g, s[0], s[1]);
                    for (const auto& pair : agent.pairs())
                        for (unsigned p = 0; p < length; ++p)
                            pair->getPairScore(p);
                }
                for (unsigned s = 4; s-- > 0;)
                    agent.trialSwapEntries(g, swaps[s][0], swaps[s][1]);
                // Counts that were current need no recount afterwards.
                for (size_t i = 0; i < current.size(); ++i)
                    EXPECT_EQ(agent.pairs()[i]->gedInfoStale(), !current[i]) << where;
                break;
            }
            default:  // the parent changes too
                operatorSwap(other, g, position(rng), position(rng));
                operatorFinish(other, g);
                break;
            }
            expectSane(agent, where);
            if (rng() % 3 == 0) {
                // Partial reads: some positions, or the score a scoring job asks for.
                agent.pair(0, g)->getPairScore(position(rng));
                agent.getGlobalScore();
            } else {
                expectCachesFresh(fx, agent, where);
            }
            if (HasFatalFailure())
                return;
        }
    }
}

// Long sequences of the edits that adjust the whole-pair edit counts themselves, on networks
// dense enough that a position often neighbours several edited ones: after every edit, counts
// that are still current must equal a plain count.
TEST(MatchingAgentCaches, AdjustedEditCountsFollowLongEditSequences)
{
    std::mt19937 rng(1717);
    unsigned compared = 0;
    for (unsigned run = 0; run < 16; ++run) {
        const bool directed = run % 2 == 1;
        const unsigned groups = 3 + run % 2;
        ScoringFixture fx(randomNetworks(rng, groups, 40, directed), !directed);
        ASSERT_TRUE(fx.prepared);
        const unsigned length = fx.length();
        MatchingAgent agent(fx.data, fx.data.defaultMappings());
        for (unsigned g = 1; g < groups; ++g)
            fx.setMapping(agent, g, fx.randomIds(rng, g));
        agent.getGlobalScore();
        std::uniform_int_distribution<unsigned> group(1, groups - 1), position(0, length - 1);
        std::vector<unsigned> all(length);
        std::iota(all.begin(), all.end(), 0u);
        for (unsigned step = 0; step < 300; ++step) {
            if (rng() % 2) {
                const unsigned g = group(rng), p = position(rng), q = position(rng);
                agent.nodeCounts()[g] = std::max(agent.nodeCounts()[g], std::max(p, q));
                agent.swapEntries(g, p, q);
            } else {
                std::shuffle(all.begin(), all.end(), rng);
                const unsigned count = std::min(length, 2 + unsigned(rng() % 6));
                std::vector<unsigned> order(count);
                std::iota(order.begin(), order.end(), 0u);
                std::shuffle(order.begin(), order.end(), rng);
                std::vector<unsigned> moved;
                for (unsigned g = 1; g < groups; ++g)
                    if (rng() % 2)
                        moved.push_back(g);
                agent.reorderEntries(moved, all.data(), order.data(), count);
            }
            for (unsigned a = 0; a < groups; ++a)
                for (unsigned b = a + 1; b < groups; ++b) {
                    const MatchingPair& pair = *agent.pair(a, b);
                    if (pair.gedInfoStale())
                        continue;
                    const GEDInfo expected = reference::wholeGED(fx, agent, a, b);
                    ASSERT_EQ(std::vector<uint32_t>(pair.gedInfo().c, pair.gedInfo().c + GEDInfo::CLASSES),
                              std::vector<uint32_t>(expected.c, expected.c + GEDInfo::CLASSES))
                        << "run " << run << " step " << step << " pair (" << a << "," << b << ")";
                    ++compared;
                }
            // A scoring pass recounts the pairs whose adjustments ran out, as a round would.
            if (step % 10 == 9)
                agent.getGlobalScore();
        }
        expectCachesFresh(fx, agent, "run " + std::to_string(run));
    }
    EXPECT_GT(compared, 2000u) << "too few edits were adjusted instead of recounted";
}

TEST(MatchingAgent, ConstructionFromTheDefaultMappings)
{
    ScoringFixture fx({TestNetwork{3, {}}, TestNetwork{5, {}}, TestNetwork{2, {}}}, true, [](UserSettings& s) {
        s.basicHealth = 42.0f;
    });
    MatchingAgent first(fx.data, fx.data.defaultMappings());
    MatchingAgent second(fx.data, fx.data.defaultMappings());
    EXPECT_EQ(second.id, first.id + 1);
    EXPECT_EQ(first.lastOperator, 1);
    EXPECT_EQ(first.previousOperator, 0);
    EXPECT_EQ(first.life, 0u);
    EXPECT_EQ(first.health, 42.0f);
    EXPECT_EQ(first.nodeCounts(), (std::vector<unsigned>{2, 4, 1}));
    EXPECT_EQ(first.maxNodeCount(), 4u);
    EXPECT_EQ(first.pairs().size(), 3u);
    EXPECT_EQ(first.pair(1, 2)->groupFirst(), 1u);
    EXPECT_EQ(first.pair(1, 2)->groupSecond(), 2u);
    EXPECT_EQ(AgentProbe::subMappingCount(first), 4u);
    EXPECT_EQ(first.pairFlags(), std::vector<bool>(3, false));
    EXPECT_EQ(first.index()[1], (std::vector<unsigned>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(first.mappings()[0].hashValid);
    EXPECT_TRUE(first.anyGlobalDirty());
}

TEST(MatchingAgent, CopyTakesAlignmentAndCachesAndStartsANewLife)
{
    std::mt19937 rng(3);
    ScoringFixture fx(randomNetworks(rng, 3, 6, false), true);
    fx.randomizeTables(rng);
    fx.applyWeights(everyTerm());
    MatchingAgent source(fx.data, fx.data.defaultMappings());
    fx.setMapping(source, 2, fx.randomIds(rng, 2));
    const double score = source.getGlobalScore();
    source.life = 7;
    source.health = 3.0f;
    source.pairFlags()[1] = true;
    MatchingAgent copy(fx.data, fx.data.defaultMappings());
    copy.lastOperator = 9;
    copy.copyFromAgent(source);
    EXPECT_EQ(copy.life, 0u);
    EXPECT_EQ(copy.health, fx.settings.basicHealth);
    EXPECT_EQ(copy.lastOperator, 9);
    EXPECT_NE(copy.id, source.id);
    EXPECT_EQ(copy.mappings()[2].ids, source.mappings()[2].ids);
    EXPECT_EQ(copy.pairFlags(), source.pairFlags());
    EXPECT_FALSE(copy.globalScoreStale());
    // The cached value is taken as it is: an unmarked change of the copy stays invisible.
    std::swap(copy.mappings()[2].ids[0], copy.mappings()[2].ids[1]);
    EXPECT_EQ(copy.getGlobalScore(), score);
}

// The sub-mapping table lists every subset with group 0 by size, then lexicographically; each
// score is the sum of the pair scores inside the subset. A sub-tuple score adds its pairs in the
// order of that table (each group of the set with the groups below it), so that the crossovers
// rank positions exactly as the table gave them.
TEST(MatchingAgent, SubsetTablesHoldEverySubsetInOrder)
{
    // Double position scores (pair sums weighed in) and float ones.
    for (const double pairsum : {0.5, 0.0}) {
        SCOPED_TRACE(pairsum);
        std::mt19937 rng(11);
        ScoringFixture fx(randomNetworks(rng, 4, 6, true), false);
        fx.randomizeTables(rng);
        ScoreWeights weights = everyTerm();
        weights.pairsum = pairsum;
        fx.applyWeights(weights);
        MatchingAgent agent(fx.data, fx.data.defaultMappings());
        for (unsigned g = 1; g < 4; ++g)
            fx.setMapping(agent, g, fx.randomIds(rng, g));

        const uint32_t masks[8] = {1, 3, 5, 9, 7, 11, 13, 15};
        auto sumInside = [&](uint32_t mask, auto term) {
            double sum = 0.0;
            for (unsigned a = 0; a < 4; ++a)
                for (unsigned b = a + 1; b < 4; ++b)
                    if ((mask >> a & 1) && (mask >> b & 1))
                        sum += term(a, b);
            return sum;
        };

        // Many positions at once, with every score stale at first and the later masks meeting pairs
        // computed by the earlier ones (mixed in one sum): the sums in table order, of a copy.
        MatchingAgent reference(fx.data, fx.data.defaultMappings());
        reference.copyFromAgent(agent);
        auto inTableOrder = [](const MatchingAgent& of, uint32_t mask, unsigned p) {
            double sum = 0.0;
            for (unsigned b = 1; b < 4; ++b)
                for (unsigned a = 0; a < b; ++a)
                    if ((mask >> a & 1) && (mask >> b & 1))
                        sum += of.pair(a, b)->getPairScore(p);
            return sum;
        };
        std::vector<uint32_t> positions;
        for (unsigned p = agent.maxNodeCount() + 1; p-- > 0;)
            if (p % 3 != 1)
                positions.push_back(p);
        std::vector<double> sums(positions.size());
        for (uint32_t mask : masks) {
            agent.subTupleScores(mask, positions.data(), unsigned(positions.size()), sums.data());
            for (size_t c = 0; c < positions.size(); ++c)
                EXPECT_EQ(sums[c], inTableOrder(reference, mask, positions[c])) << mask << " at " << positions[c];
        }

        agent.setSubMappingsScores();
        for (unsigned p = 0; p <= agent.maxNodeCount(); ++p) {
            for (unsigned i = 0; i < 8; ++i)
                EXPECT_EQ(agent.subTupleScore(masks[i], p), inTableOrder(agent, masks[i], p));
        }
        for (unsigned i = 0; i < 8; ++i) {
            const SubMappingScore& e = AgentProbe::subMappings(agent)[i];
            EXPECT_EQ(e.groupMask, masks[i]);
            const double inside = sumInside(
                masks[i], [&](unsigned a, unsigned b) { return AgentProbe::finalScore(*agent.pair(a, b)); });
            EXPECT_NEAR(e.score, inside, 1e-12);
        }

        agent.SetSpecificSubTuplesIDScores(13);
        for (unsigned p = 0; p <= agent.maxNodeCount(); ++p)
            EXPECT_NEAR(agent.GetSpecificSubTupleScore(p),
                        agent.pair(0, 2)->getPairScore(p) + agent.pair(0, 3)->getPairScore(p) +
                            agent.pair(2, 3)->getPairScore(p),
                        1e-12);
    }
}

TEST(MatchingAgent, TwoGroupsHaveBlocksOfTwo)
{
    ScoringFixture fx({TestNetwork{3, {{0, 1}}}, TestNetwork{3, {{1, 2}}}}, true);
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    EXPECT_EQ(agent.subTupleScore(1, 1), 0.0);
    EXPECT_EQ(agent.subTupleScore(3, 1), agent.pair(0, 1)->getPairScore(1));
    // Size 1 is the only size drawn; its one subset (group 0 alone) scores 0, so the walk
    // ends at the last entry, both groups.
    agent.setSubMappingsScores();
    MTRand rand(1);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(agent.GetNextSubMappingsIdToSwapIn(rand), 3u);
}

TEST(MatchingAgent, RandomSubMappingFavoursHigherScores)
{
    ScoringFixture fx({TestNetwork{2, {}}, TestNetwork{2, {}}, TestNetwork{2, {}}}, true);
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    agent.setSubMappingsScores();
    // Blocks: {0} 0, {0,1} 1, {0,2} 3, {0,1,2}.
    AgentProbe::subMappings(agent)[1].score = 1.0;
    AgentProbe::subMappings(agent)[2].score = 3.0;
    MTRand rand(12345);
    unsigned drawn[8] = {};
    const unsigned draws = 40000;
    for (unsigned i = 0; i < draws; ++i)
        ++drawn[agent.GetNextSubMappingsIdToSwapIn(rand)];
    EXPECT_NEAR(drawn[7] / double(draws), 0.5, 0.02);
    EXPECT_NEAR(drawn[3] / double(draws), 0.125, 0.02);
    EXPECT_NEAR(drawn[5] / double(draws), 0.375, 0.02);
}

TEST(MatchingAgent, WorstSubTuples)
{
    ScoringFixture fx({TestNetwork{6, {}}, TestNetwork{6, {}}}, true);
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    ASSERT_EQ(agent.maxNodeCount(), 5u);
    AgentProbe::tupleScores(agent) = {0.5, 2.0, 0.1, 2.0, 0.7, 1.5};
    const auto scoreOf = &MatchingAgent::GetSpecificSubTupleScore;

    PairInfo all[6];
    agent.getWorstSubTuples(all, 6, scoreOf);
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_EQ(all[i].index, i);
        EXPECT_EQ(all[i].score, agent.tupleScores()[i]);
    }

    PairInfo three[3];
    agent.getWorstSubTuples(three, 3, scoreOf);
    std::vector<unsigned> kept;
    for (const PairInfo& e : three)
        kept.push_back(e.index);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<unsigned>{1, 3, 5}));
    EXPECT_LE(three[0].score, three[1].score);
    EXPECT_LE(three[0].score, three[2].score);

    // A later position with the score of the current minimum displaces it.
    PairInfo one[1];
    agent.getWorstSubTuples(one, 1, scoreOf);
    EXPECT_EQ(one[0].index, 3u);

    PairInfo more[8];
    agent.getWorstSubTuples(more, 8, scoreOf);
    unsigned unfilled = 0;
    for (const PairInfo& e : more)
        unfilled += e.score == -1.0 && e.index == 0xFFFFFFFFu;
    EXPECT_EQ(unfilled, 2u);
}

TEST(MatchingAgent, MappingEditsKeepTheIndex)
{
    ScoringFixture fx({TestNetwork{5, {}}, TestNetwork{4, {{0, 1}, {2, 3}}}}, true);
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    fx.setMapping(agent, 1, {2, 0, 4, 1, 3});

    // Node 4 (index 3) moves to position 0; node 2 that stood there takes its place.
    agent.GreedySwapEntriesForGroup(1, 0, 3);
    EXPECT_EQ(agent.mappings()[1].ids, (std::vector<uint32_t>{4, 0, 2, 1, 3}));
    EXPECT_EQ(agent.index()[1], (std::vector<unsigned>{3, 2, 4, 0}));
    EXPECT_TRUE(agent.pair(0, 1)->sanityCheck());
    // Onto an empty slot.
    agent.GreedySwapEntriesForGroup(1, 1, 0);
    EXPECT_EQ(agent.mappings()[1].ids, (std::vector<uint32_t>{4, 1, 2, 0, 3}));
    EXPECT_EQ(agent.mappings()[1].node(3), nullptr);
    EXPECT_TRUE(agent.pair(0, 1)->sanityCheck());

    const unsigned positions[3] = {0, 3, 4};
    const unsigned order[3] = {2, 0, 1};
    agent.reorderMappingEntryForGroup(1, positions, order, 3);
    EXPECT_EQ(agent.mappings()[1].ids, (std::vector<uint32_t>{3, 1, 2, 4, 0}));
    EXPECT_TRUE(agent.pair(0, 1)->sanityCheck());

    agent.pair(0, 1)->getGEDScore();
    agent.initializeMappingsDummy(3, 12.5f);
    EXPECT_EQ(agent.health, 12.5f);
    EXPECT_EQ(agent.mappings()[1].ids, (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0}));
    EXPECT_EQ(agent.mappings()[0].ids, fx.data.defaultMappings()[0].ids);
    EXPECT_TRUE(AgentProbe::gedScoreDirty(*agent.pair(0, 1)));
    EXPECT_EQ(AgentProbe::gedScore(*agent.pair(0, 1)), -999.0);

    MatchingAgent parent(fx.data, fx.data.defaultMappings());
    agent.setMappingOneEntryForGroup(&parent, 1, 2);
    EXPECT_EQ(agent.mappings()[1].ids[2], 3u);
    EXPECT_EQ(agent.mappings()[1].node(2), parent.mappings()[1].node(2));
    EXPECT_EQ(agent.index()[1][2], 2u);
}

// An agent that is only read gives its index back: releasing computes the stale position scores
// that need it, and its copies and its own next edit find the index the mappings determine.
TEST(MatchingAgent, ReleasedIndexComesBackFromTheMappings)
{
    std::mt19937 rng(11);
    ScoringFixture fx(randomNetworks(rng, 3, 7, 7, false, [](std::mt19937&) { return EdgeChances{0, 0.0, 0.4}; }),
                      true);
    fx.randomizeTables(rng);
    fx.applyWeights(everyTerm());
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    for (unsigned g = 1; g < fx.groups(); ++g)
        fx.setMapping(agent, g, fx.randomIds(rng, g));
    const double score = agent.getGlobalScore();
    agent.pair(1, 2)->markPositionDirty(4);
    ASSERT_TRUE(agent.pair(1, 2)->positionStale(4));
    const std::vector<std::vector<unsigned>> index = agent.index();

    agent.releaseIndex();
    EXPECT_FALSE(agent.indexHeld());
    for (const auto& pair : agent.pairs())
        for (unsigned p = 0; p < fx.length(); ++p)
            EXPECT_FALSE(pair->positionStale(p)) << pair->groupFirst() << "-" << pair->groupSecond() << " at " << p;

    MatchingAgent copy(fx.data, fx.data.defaultMappings());
    copy.releaseIndex();
    copy.copyFromAgent(agent);
    EXPECT_TRUE(copy.indexHeld());
    EXPECT_FALSE(agent.indexHeld());
    EXPECT_EQ(copy.index(), index);
    EXPECT_EQ(copy.getGlobalScore(), agent.getGlobalScore());
    EXPECT_DOUBLE_EQ(copy.getGlobalScore(), score);

    // An edit of the released agent itself takes the index back first: swapped there and back,
    // the agent is what it was.
    agent.swapEntries(2, 0, 3);
    EXPECT_TRUE(agent.indexHeld());
    agent.swapEntries(2, 0, 3);
    EXPECT_EQ(agent.index(), index);
    expectSane(agent, "after the edits");
    EXPECT_DOUBLE_EQ(agent.getGlobalScore(), score);
}

// The forms of the position-score cache: floats, doubles (for the pair sums, or asked for) and
// 16 bits.
struct CacheForm {
    const char* name;
    bool pairSums;
    unsigned exact, compact;
};
const CacheForm cacheForms[] = {
    {"float", false, 0, 0}, {"double", true, 0, 0}, {"exact double", false, 1, 0}, {"16 bits", false, 0, 1}};

// Every term weighs in (the pair sums only where the form keeps doubles for them), and the
// settings choose the form.
void applyForm(ScoringFixture& fx, const CacheForm& form)
{
    ScoreWeights weights = everyTerm();
    if (!form.pairSums)
        weights.pairsum = 0.0;
    fx.applyWeights(weights);
    fx.settings.exactPositionScores = form.exact;
    fx.settings.compactPositionScores = form.compact;
}

// With releasePositionScores an agent at rest gives its position scores back with its index.
// Drawn as a parent it computes them again, and a copy made before that computes its own: in
// every form of the cache they are the scores it gave back, to the bit, and what the agent
// reports while at rest stays the same.
TEST(MatchingAgent, ReleasedPositionScoresComeBackTheSame)
{
    std::mt19937 rng(17);
    for (const CacheForm& form : cacheForms) {
        for (const bool directed : {false, true}) {
            const std::string where = std::string(form.name) + (directed ? ", directed" : ", undirected");
            ScoringFixture fx(
                randomNetworks(rng, 4, 5, 8, directed, [](std::mt19937&) { return EdgeChances{0, 0.0, 0.4}; }),
                !directed);
            ASSERT_TRUE(fx.prepared) << where;
            fx.randomizeTables(rng);
            applyForm(fx, form);
            fx.settings.releasePositionScores = 1;
            MatchingAgent agent(fx.data, fx.data.defaultMappings());
            for (unsigned g = 1; g < fx.groups(); ++g)
                fx.setMapping(agent, g, fx.randomIds(rng, g));
            // Scored, then edited: some positions keep their scores, the edited ones are stale.
            agent.getGlobalScore();
            agent.swapEntries(2, 0, 3);
            agent.swapEntries(1, 2, 4);
            const double score = agent.getGlobalScore();
            std::vector<std::vector<double>> scores;
            for (const auto& pair : agent.pairs()) {
                scores.emplace_back();
                for (unsigned p = 0; p < fx.length(); ++p)
                    scores.back().push_back(pair->getPairScore(p));
            }
            auto expectScores = [&](const MatchingAgent& a, const std::string& which) {
                for (size_t k = 0; k < a.pairs().size(); ++k)
                    for (unsigned p = 0; p < fx.length(); ++p)
                        ASSERT_EQ(a.pairs()[k]->getPairScore(p), scores[k][p]) << where << which << k << " at " << p;
            };

            agent.releaseIndex();
            EXPECT_FALSE(agent.indexHeld()) << where;
            for (const auto& pair : agent.pairs())
                ASSERT_FALSE(pair->scoresHeld()) << where;
            EXPECT_EQ(agent.getGlobalScore(), score) << where;

            MatchingAgent copy(fx.data, fx.data.defaultMappings());
            copy.copyFromAgent(agent);
            expectScores(copy, ": copy, pair ");
            EXPECT_EQ(copy.getGlobalScore(), score) << where;

            agent.refillPositionScores();
            EXPECT_FALSE(agent.indexHeld()) << where;
            for (const auto& pair : agent.pairs())
                for (unsigned p = 0; p < fx.length(); ++p)
                    ASSERT_FALSE(pair->positionStale(p)) << where;
            expectScores(agent, ": refilled, pair ");

            // The pair sums of an agent at rest come from its edit counts, the same as from the cache.
            agent.releaseIndex();
            MatchingAgent held(fx.data, fx.data.defaultMappings());
            held.copyFromAgent(copy);
            EXPECT_EQ(agent.getGlobalPairSumScore(), held.getGlobalPairSumScore()) << where;
            expectSane(agent, where);
        }
    }
}

// An agent at rest packs its position scores into blocks, shared with a source wherever they
// are equal to the bit: an edited copy shares every block of the pairs the edit left alone and
// holds its own where the scores differ. Packed, copied from, recycled after its source gave
// its blocks back: every score reads what was computed, in every form of the cache.
TEST(MatchingAgent, PackedPositionScoresAreSharedWhereEqual)
{
    std::mt19937 rng(29);
    for (const CacheForm& form : cacheForms) {
        for (const bool directed : {false, true}) {
            const std::string where = std::string(form.name) + (directed ? ", directed" : ", undirected");
            // Two whole blocks and part of a third.
            ScoringFixture fx(
                randomNetworks(rng, 4, 2 * ScoreBlocks::BLOCK + 3, 2 * ScoreBlocks::BLOCK + 5, directed,
                               [](std::mt19937&) { return EdgeChances{0, 0.0, 0.1}; }),
                !directed);
            ASSERT_TRUE(fx.prepared) << where;
            fx.randomizeTables(rng);
            applyForm(fx, form);
            fx.settings.sharePositionScores = 1;
            auto scoresOf = [&](const MatchingAgent& a) {
                std::vector<std::vector<double>> scores;
                for (const auto& pair : a.pairs()) {
                    scores.emplace_back();
                    for (unsigned p = 0; p < fx.length(); ++p)
                        scores.back().push_back(pair->getPairScore(p));
                }
                return scores;
            };
            MatchingAgent source(fx.data, fx.data.defaultMappings());
            for (unsigned g = 1; g < fx.groups(); ++g)
                fx.setMapping(source, g, fx.randomIds(rng, g));
            const double score = source.getGlobalScore();
            const auto sourceScores = scoresOf(source);
            source.releaseIndex();
            for (const auto& pair : source.pairs())
                ASSERT_TRUE(pair->scoresPacked()) << where;
            EXPECT_EQ(scoresOf(source), sourceScores) << where;
            EXPECT_EQ(source.getGlobalScore(), score) << where;

            MatchingAgent copy(fx.data, fx.data.defaultMappings());
            copy.holdPositionScores();
            copy.copyFromAgent(source);
            EXPECT_EQ(scoresOf(copy), sourceScores) << where;
            copy.swapEntries(2, 1, 2 * ScoreBlocks::BLOCK + 1);
            copy.getGlobalScore();
            const auto copyScores = scoresOf(copy);
            const MatchingAgent* sources[] = {&source};
            copy.releaseIndex(sources, 1);
            EXPECT_EQ(scoresOf(copy), copyScores) << where;
            for (size_t k = 0; k < copy.pairs().size(); ++k) {
                const MatchingPair& pair = *copy.pairs()[k];
                const std::vector<const char*>& mine = AgentProbe::scoreBlocks(pair);
                const std::vector<const char*>& theirs = AgentProbe::scoreBlocks(*source.pairs()[k]);
                ASSERT_EQ(mine.size(), 3u) << where;
                for (unsigned b = 0; b < mine.size(); ++b) {
                    bool equal = true;
                    for (unsigned p = b * ScoreBlocks::BLOCK; p < std::min(fx.length(), (b + 1) * ScoreBlocks::BLOCK); ++p)
                        equal = equal && std::memcmp(&copyScores[k][p], &sourceScores[k][p], sizeof(double)) == 0;
                    EXPECT_EQ(mine[b] == theirs[b], equal) << where << ", pair " << k << ", block " << b;
                }
                if (pair.groupFirst() != 2 && pair.groupSecond() != 2) {
                    EXPECT_EQ(mine, theirs) << where << ", pair " << k;
                }
            }

            // The source's object made into another agent gives its blocks back; the copy keeps
            // those it shares.
            source.holdIndex();
            source.holdPositionScores();
            for (const auto& pair : source.pairs())
                for (unsigned p = 0; p < fx.length(); ++p)
                    ASSERT_TRUE(pair->positionStale(p)) << where;
            EXPECT_EQ(scoresOf(source), sourceScores) << where;
            EXPECT_EQ(scoresOf(copy), copyScores) << where;
            MatchingAgent again(fx.data, fx.data.defaultMappings());
            again.copyFromAgent(copy);
            EXPECT_EQ(scoresOf(again), copyScores) << where;
            EXPECT_EQ(again.getGlobalScore(), copy.getGlobalScore()) << where;
            expectSane(again, where);
        }
    }
}

TEST(MatchingAgent, SerializeWritesMappingAndAttributeLines)
{
    korvel_test::StateLines state;
    // Groups of 3, 5 and 4 nodes, L = 5.
    ScoringFixture fx({TestNetwork{3, {}}, TestNetwork{5, {}}, TestNetwork{4, {}}}, true);
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    fx.setMapping(agent, 1, {5, 0, 1, 2, 3});
    fx.setMapping(agent, 2, {0, 4, 3, 2, 1});
    agent.life = 12;
    agent.health = 37.5f;
    agent.lastOperator = 8;
    agent.serialize(state);
    EXPECT_EQ(state.post, (std::vector<std::string>{
                         "AGENT_MAPPING_1   1 2 3 0 0 ",
                         "AGENT_MAPPING_2   5 0 1 2 3 ",
                         "AGENT_MAPPING_3   0 4 3 2 1 ",
                         "AGENT_LIFE 12",
                         "AGENT_HEALTH 37.5",
                         "AGENT_LASTOPERATOR 8",
                     }));
    EXPECT_TRUE(state.pre.empty());
}

} // namespace
