/*
 * Checks the edit counts of aligned network pairs, the GEDInfo class counters, against a plain
 * reference count and against small cases worked out by hand. A test builds a ScoringFixture from
 * networks and in most cases a MatchingAgent on its default mappings, shuffles some of the
 * mappings, then reads counts through the agent's pairs or calls the counting functions directly.
 * Counts are compared per position, per whole pair, between the directed and undirected variants,
 * and between counting many pairs in one pass and counting them singly. The random tests use fixed
 * seeds, and their shared helpers stop at the first mismatch.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "model/GEDScore.h"
#include "model/MatchingAgent.h"
#include "support/AgentProbe.h"
#include "support/ScoringFixture.h"

namespace {

// Copied into a vector so that a failed comparison covers every class and prints all the values.
std::vector<uint32_t> counts(const GEDInfo& info)
{
    return std::vector<uint32_t>(info.c, info.c + GEDInfo::CLASSES);
}

// Forces a recount: the stale flag is raised first, because otherwise updateMappingGED could keep
// counts cached earlier and the comparison would not test the counting. The pair is const, so the
// flag is reached through AgentProbe.
GEDInfo wholeCounts(const MatchingPair& pair)
{
    AgentProbe::gedInfoDirty(pair) = true;
    pair.updateMappingGED();
    return pair.gedInfo();
}

// Every position's counts and the whole-pair counts of every pair against the plain count.
void expectCountsMatchReference(const ScoringFixture& fx, const MatchingAgent& agent)
{
    for (unsigned a = 0; a < fx.groups(); ++a) {
        // Starting at a + 1 visits each unordered pair once, with the smaller group first, which
        // is also how the reference is asked.
        for (unsigned b = a + 1; b < fx.groups(); ++b) {
            const MatchingPair& pair = *agent.pair(a, b);
            for (unsigned k = 0; k < fx.length(); ++k) {
                GEDInfo local;
                pair.getPairGED(k, local);
                ASSERT_EQ(counts(local), counts(reference::positionGED(fx, agent, a, b, k)))
                    << "pair (" << a << "," << b << ") position " << k;
            }
            ASSERT_EQ(counts(wholeCounts(pair)), counts(reference::wholeGED(fx, agent, a, b)))
                << "pair (" << a << "," << b << ")";
        }
    }
}

TEST(GEDScore, CountsMatchPlainCountOnRandomNetworks)
{
    std::mt19937 rng(20240611);
    unsigned directedRuns = 0;
    for (unsigned run = 0; run < 160; ++run) {
        const bool directed = run % 2 == 1;
        // The alternation of directed and the cycle of 2, 3 and 4 groups have coprime periods, so
        // six consecutive runs cover every combination; run 5, for example, is directed with 4
        // groups.
        const unsigned groups = 2 + run % 3;
        ScoringFixture fx(randomNetworks(rng, groups, 9, directed), !directed);
        ASSERT_TRUE(fx.prepared);
        // Counts what the data reports, not what was asked for: small random networks may turn out
        // to have no one-way edge.
        directedRuns += fx.data.directed();
        MatchingAgent agent(fx.data, fx.data.defaultMappings());
        for (unsigned g = 0; g < groups; ++g)
            fx.setMapping(agent, g, fx.randomIds(rng, g));
        expectCountsMatchReference(fx, agent);
        // A failed ASSERT in the helper only returns from the helper, so the test has to stop
        // itself here.
        if (HasFatalFailure())
            return;
    }
    // Half of the 160 runs, 80, ask for directed networks; more than 60 must really be directed,
    // or the directed variant would be barely exercised.
    EXPECT_GT(directedRuns, 60u) << "too few runs reached the directed variant";
}

// Sparse networks of up to 150 nodes with a few hubs joined to most other nodes, of unequal
// sizes (the smaller groups leave empty slots), so that a position pairs a hub with a node of
// low degree either way round.
std::vector<TestNetwork> hubNetworks(std::mt19937& rng, unsigned groups, bool directed)
{
    // Group sizes are drawn between 20 and 150, and each draw of chances gives 1 to 3 hubs.
    return randomNetworks(rng, groups, 20, 150, directed, [](std::mt19937& r) {
        return EdgeChances{1 + unsigned(r() % 3), 0.7, 0.04};
    });
}

TEST(GEDScore, CountsMatchPlainCountWithHubsAndEmptySlots)
{
    std::mt19937 rng(5150);
    for (unsigned run = 0; run < 12; ++run) {
        const bool directed = run % 2 == 1;
        ScoringFixture fx(hubNetworks(rng, 3, directed), !directed);
        ASSERT_TRUE(fx.prepared);
        // Stricter than a tally over the runs: each run must use the variant its parity asks for.
        ASSERT_EQ(fx.data.directed(), directed);
        MatchingAgent agent(fx.data, fx.data.defaultMappings());
        for (unsigned g = 0; g < 3; ++g)
            fx.setMapping(agent, g, fx.randomIds(rng, g));
        expectCountsMatchReference(fx, agent);
        if (HasFatalFailure())
            return;
    }
}

// On networks without one-way edges both variants must agree, position by position.
TEST(GEDScore, VariantsAgreeOnUndirectedNetworks)
{
    std::mt19937 rng(77);
    for (unsigned run = 0; run < 40; ++run) {
        ScoringFixture fx(randomNetworks(rng, 3, 8, false), true);
        ASSERT_FALSE(fx.data.directed());
        MatchingAgent agent(fx.data, fx.data.defaultMappings());
        for (unsigned g = 1; g < 3; ++g)
            fx.setMapping(agent, g, fx.randomIds(rng, g));
        for (const auto& pair : agent.pairs()) {
            for (unsigned k = 0; k < fx.length(); ++k) {
                GEDInfo undirected, directed;
                // Both variants are called by name, bypassing the choice the data would make,
                // since these networks alone would never lead to the directed one.
                calcPairGEDIndexed_undirected(fx.data, pair->groupFirst(), pair->groupSecond(), pair->mappingFirst(), pair->mappingSecond(), k, undirected,
                                              pair->indexFirst().data(), pair->indexSecond().data());
                calcPairGEDIndexed_directed(fx.data, pair->groupFirst(), pair->groupSecond(), pair->mappingFirst(), pair->mappingSecond(), k, directed,
                                            pair->indexFirst().data(), pair->indexSecond().data());
                ASSERT_EQ(counts(undirected), counts(directed)) << "position " << k;
            }
        }
    }
}

// Hand-checkable two-node networks aligned by the identity: the class of the edge between
// nodes 0 and 1 as seen from position 0 and from position 1.
TEST(GEDScore, DirectedClassesOfOneEdge)
{
    // The expected classes follow a four-bit pattern seen from the position: 1 for an outgoing
    // edge in the first network, 2 for an incoming one there, 4 and 8 for the same in the second.
    // "flipped" has 0 to 1 in the first and 1 to 0 in the second, so position 0 sees 1 + 8 = 9 and
    // position 1 sees 2 + 4 = 6. A two-way edge sets both bits of its network.
    struct Case {
        const char* name;
        std::vector<std::pair<unsigned, unsigned>> first, second;
        unsigned classAtZero, classAtOne;
    } cases[] = {
        {"same direction", {{0, 1}}, {{0, 1}}, 5, 10},
        {"flipped", {{0, 1}}, {{1, 0}}, 9, 6},
        {"two-way to one-way", {{0, 1}, {1, 0}}, {{0, 1}}, 7, 11},
        {"one-way to two-way", {{1, 0}}, {{0, 1}, {1, 0}}, 14, 13},
        {"two-way in both", {{0, 1}, {1, 0}}, {{0, 1}, {1, 0}}, 15, 15},
        {"removed", {{0, 1}}, {}, 1, 2},
        {"added", {}, {{1, 0}}, 8, 4},
    };
    for (const Case& c : cases) {
        // A third group with a one-way edge makes the holder use the directed variant.
        ScoringFixture fx({TestNetwork{2, c.first}, TestNetwork{2, c.second}, TestNetwork{2, {{0, 1}}}}, false);
        ASSERT_TRUE(fx.data.directed());
        MatchingAgent agent(fx.data, fx.data.defaultMappings());
        GEDInfo expected;
        expected[c.classAtZero] += 1;
        GEDInfo atZero, atOne;
        agent.pair(0, 1)->getPairGED(0, atZero);
        agent.pair(0, 1)->getPairGED(1, atOne);
        EXPECT_EQ(counts(atZero), counts(expected)) << c.name;
        // Cleared because the same object held the class for position 0, which would otherwise
        // remain in the expectation for position 1.
        expected.zero();
        expected[c.classAtOne] += 1;
        EXPECT_EQ(counts(atOne), counts(expected)) << c.name;
    }
}

TEST(GEDScore, IdenticalUndirectedNetworksGiveOnlyConservedEdges)
{
    // A ring over nodes 0 to 3 with one diagonal; node 4 has no edges and must add nothing.
    const TestNetwork net{5, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}}};
    ScoringFixture fx({net, net}, true);
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    GEDInfo expected;
    // An undirected edge present in both networks sets all four direction bits, hence class 15,
    // and the whole-pair count meets each of the 5 edges from both of its ends, giving 10.
    expected[15] = 2 * 5;
    EXPECT_EQ(counts(wholeCounts(*agent.pair(0, 1))), counts(expected));
}

TEST(GEDScore, RealNodeFacingAnEmptySlot)
{
    // Group 1 leaves position 0 empty, facing the first node of group 0 (one neighbour): the
    // node is removed with its edge, wherever that neighbour is aligned.
    ScoringFixture fx({TestNetwork{3, {{0, 2}, {1, 2}}}, TestNetwork{2, {{0, 1}}}}, true);
    MatchingAgent agent(fx.data, fx.data.defaultMappings());
    // Ids are node indices plus one and 0 is an empty slot, so nodes 0 and 1 of group 1 stand at
    // positions 1 and 2.
    fx.setMapping(agent, 1, {0, 1, 2});
    GEDInfo atEmpty;
    agent.pair(0, 1)->getPairGED(0, atEmpty);
    GEDInfo expected;
    // Class 17 counts the removed node itself. Its edge to node 2 goes to class 3, both direction
    // bits of the first network and none of the second, although node 2 faces a real node at
    // position 2.
    expected[17] = 1;
    expected[3] = 1;
    EXPECT_EQ(counts(atEmpty), counts(expected));
}

TEST(GEDScore, EmptyMappingsLeaveTheCountsUnchanged)
{
    ScoringFixture fx({TestNetwork{2, {{0, 1}}}, TestNetwork{2, {{0, 1}}}}, true);
    const NodeMapping empty;
    GEDInfo info;
    // A nonzero start value shows that the call neither adds to the counts nor clears them. With
    // no positions to visit, the null index pointers must not be read either.
    info[3] = 4;
    calcWholeGEDIndexed(fx.data, 0, 1, empty, empty, info, nullptr, nullptr);
    GEDInfo expected;
    expected[3] = 4;
    EXPECT_EQ(counts(info), counts(expected));
}

} // namespace

// The conserved edges of many pairs counted in one pass are those of each pair's own count, and
// an agent that scores its stale pairs that way reaches the same counts, position scores and
// score as one whose pairs were scored one by one. Unequal sizes leave empty slots; some nodes
// have an edge to themselves.
TEST(GEDScore, ConservedEdgesOfManyPairsAtOnceMatchTheirOwnCounts)
{
    std::mt19937 rng(4242);
    for (unsigned run = 0; run < 24; ++run) {
        const unsigned groups = 4 + run % 3;
        std::vector<TestNetwork> networks = run % 2 ? hubNetworks(rng, groups, false)
                                                    : randomNetworks(rng, groups, 3, 12, false, [](std::mt19937& r) {
                                                          return EdgeChances{0, 0.0, 0.1 + 0.1 * double(r() % 4)};
                                                      });
        // Every fifth node gets an edge to itself. This has to happen before the fixture is built
        // from the networks.
        for (TestNetwork& network : networks)
            for (unsigned node = 0; node < network.nodes; node += 5)
                network.edges.emplace_back(node, node);
        ScoringFixture fx(networks, true);
        ASSERT_TRUE(fx.prepared);
        fx.randomizeTables(rng);
        MatchingAgent agent(fx.data, fx.data.defaultMappings());
        for (unsigned g = 1; g < groups; ++g)
            fx.setMapping(agent, g, fx.randomIds(rng, g));

        std::vector<unsigned> first, second;
        for (const auto& pair : agent.pairs()) {
            // Leaves out about a quarter of the pairs, so the batch has to follow the two group
            // lists and cannot rely on getting every pair.
            if (rng() % 4 == 0)
                continue;
            first.push_back(pair->groupFirst());
            second.push_back(pair->groupSecond());
        }
        const unsigned length = fx.length();
        // The batch writes one row of length counts per listed pair: with length 12, the pair at j
        // = 2 owns entries 24 to 35.
        std::vector<uint32_t> together(first.size() * length), own(length);
        std::vector<const NodeMapping*> mappings;
        std::vector<const unsigned*> index;
        // These tables are indexed by group number, not by place in the pair list. They point into
        // the agent's own mappings and index, so the agent must not be edited before the counts
        // are taken.
        for (unsigned g = 0; g < groups; ++g) {
            mappings.push_back(&agent.mappings()[g]);
            index.push_back(agent.index()[g].data());
        }
        conservedUndirectedPairs(fx.data, mappings.data(), index.data(), first.data(), second.data(),
                                 unsigned(first.size()), length, together.data());
        for (size_t j = 0; j < first.size(); ++j) {
            const MatchingPair& pair = *agent.pair(first[j], second[j]);
            conservedUndirected(fx.data, first[j], second[j], pair.mappingFirst(), pair.mappingSecond(), 0, length,
                                pair.indexFirst().data(), pair.indexSecond().data(), own.data());
            ASSERT_EQ(std::vector<uint32_t>(together.begin() + j * length, together.begin() + (j + 1) * length), own)
                << "run " << run << ", pair (" << first[j] << "," << second[j] << ")";
        }

        // A second agent with the same alignment has each pair scored on its own before its global
        // score is read. The first agent has had no pair scored yet, so its getGlobalScore finds
        // them stale and takes the batched path.
        MatchingAgent oneByOne(fx.data, fx.data.defaultMappings());
        for (unsigned g = 1; g < groups; ++g)
            fx.setMapping(oneByOne, g, agent.mappings()[g].ids);
        for (const auto& pair : oneByOne.pairs())
            pair->getFinalScore();
        // Compared without a tolerance: both paths must give identical doubles, not just close
        // ones.
        ASSERT_EQ(agent.getGlobalScore(), oneByOne.getGlobalScore()) << "run " << run;
        for (size_t k = 0; k < agent.pairs().size(); ++k) {
            const MatchingPair& pair = *agent.pairs()[k];
            // Checked before the counts are read: the global scoring itself must have left them
            // current.
            ASSERT_FALSE(pair.gedInfoStale());
            ASSERT_EQ(counts(pair.gedInfo()), counts(oneByOne.pairs()[k]->gedInfo())) << "run " << run;
            for (unsigned p = 0; p < length; ++p)
                ASSERT_EQ(pair.getPairScore(p), oneByOne.pairs()[k]->getPairScore(p)) << "run " << run << " at " << p;
        }
    }
}
