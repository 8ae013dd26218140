/*
 * Builds a prepared scoring setup from small networks and works out every score a second time from
 * plain data. The constructor enters nodes and edges both in the registry and in its own adjacency
 * matrix, and randomizeTables writes the same values to the real score tables and to plain copies.
 * The functions in reference use only the mappings, the settings and these plain copies, never a
 * cached score. Pair scores need randomizeTables first, because the combined tables are empty
 * until then. expectCachesFresh instead compares an agent with a new one built from the same
 * mappings.
 */
#include "support/ScoringFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "model/MatchingAgent.h"
#include "support/AgentProbe.h"
#include "support/Groups.h"
#include "support/ScratchDir.h"

namespace {

// The node at position k, or -1 for an empty position: ids hold the node plus one, with 0 for
// empty, so id 5 gives node 4.
int slot(const MatchingAgent& agent, unsigned g, unsigned k)
{
    return int(agent.mappings()[g].ids[k]) - 1;
}

// Bit 0 is the edge from -> other and bit 1 the edge back, so 3 means both directions. An empty
// position at either end counts as no edge.
unsigned edgeCode(const ScoringFixture& fx, unsigned g, int from, int other)
{
    if (from < 0 || other < 0)
        return 0;
    return unsigned(fx.edge(g, unsigned(from), unsigned(other))) |
           (unsigned(fx.edge(g, unsigned(other), unsigned(from))) << 1);
}

PlainTable randomTable(std::mt19937& rng, unsigned width, unsigned height, PairScoreTable& pairTable)
{
    std::uniform_real_distribution<double> value(0.0, 1.0);
    PlainTable plain{width, height, std::vector<double>(size_t(width) * height)};
    FastMatrix<double>& table = pairTable.makeDense(width, height);
    // Both tables take the identical double, so a later difference in scores cannot come from the
    // inputs.
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            table(x, y) = plain.values[size_t(y) * width + x] = value(rng);
    return plain;
}

} // namespace

ScoringFixture::ScoringFixture(const std::vector<TestNetwork>& networks, bool forceUndirected,
                               const std::function<void(UserSettings&)>& configure)
    : registry(settings), data(settings)
{
    const unsigned n = unsigned(networks.size());
    korvel_test::setupGroups(settings, registry, korvel_test::numberedGroups("group", n), &data);
    settings.forceUndirectedEdges = forceUndirected ? 1 : 0;
    settings.noWorkfiles = 1;
    // Runs after the defaults above, so it can override them, and before CheckAndApply, so its
    // changes are still checked and applied.
    if (configure)
        configure(settings);

    adjacency.resize(n);
    for (unsigned g = 0; g < n; ++g) {
        const TestNetwork& net = networks[g];
        adjacency[g].assign(net.nodes, std::vector<char>(net.nodes, 0));
        // All nodes are created before any edge, in index order, so nodes without edges exist too.
        for (unsigned k = 0; k < net.nodes; ++k)
            registry.Get(g, nodeName(k), true);
        for (const auto& e : net.edges) {
            registry.addPairByName(g, nodeName(e.first), nodeName(e.second));
            adjacency[g][e.first][e.second] = 1;
            if (forceUndirected)
                adjacency[g][e.second][e.first] = 1;
        }
    }

    // Preparation may look for work files in the working directory; a private empty directory
    // keeps files of other runs out of the tests.
    const korvel_test::ScratchDir workDir;
    // Destroyed before workDir, in reverse order of declaration, so the directory still exists
    // when InDirectory ends.
    const korvel_test::InDirectory inWorkDir(workDir.path());
    settings.CheckAndApply();
    // Precalc runs only after a successful Prepare. A constructor cannot use ASSERT, which
    // returns, so tests can look at prepared themselves.
    prepared = registry.Prepare() && data.Precalc();
    EXPECT_TRUE(prepared) << "the test networks did not prepare";
}

ScoringFixture::~ScoringFixture() = default;

std::string ScoringFixture::nodeName(unsigned node)
{
    // The zero padding makes name order equal index order up to node 9999: p0002 sorts before
    // p0010.
    char name[16];
    std::snprintf(name, sizeof(name), "p%04u", node);
    return name;
}

unsigned ScoringFixture::degree(unsigned g, unsigned node) const
{
    // Counts neighbours rather than directed edges: a neighbour joined in both directions adds 1.
    unsigned d = 0;
    for (unsigned other = 0; other < nodeCount(g); ++other)
        d += edge(g, node, other) || edge(g, other, node);
    return d;
}

unsigned ScoringFixture::edgeCount(unsigned g) const
{
    unsigned sum = 0;
    for (unsigned k = 0; k < nodeCount(g); ++k)
        sum += degree(g, k);
    // Each joined pair was counted at both of its ends, so an edge running both ways counts as
    // one.
    return sum / 2;
}

void ScoringFixture::randomizeTables(std::mt19937& rng)
{
    combined.clear();
    graphlet.clear();
    nodeDist.clear();
    seqSim.clear();
    for (unsigned a = 0; a < groups(); ++a) {
        for (unsigned b = a + 1; b < groups(); ++b) {
            // Tables are appended here but looked up by pairIdx later, so the loops must follow
            // its numbering: (0,1), (0,2), (1,2) for three groups.
            const unsigned p = data.pairIdx(a, b);
            // One more than the node count, because id 0, the empty position, has its own row and
            // column.
            const unsigned w = nodeCount(a) + 1, h = nodeCount(b) + 1;
            combined.push_back(randomTable(rng, w, h, *data.combinedScores()[p]));
            graphlet.push_back(randomTable(rng, w, h, *data.graphletScores()[p]));
            nodeDist.push_back(randomTable(rng, w, h, *data.nodeDistScores()[p]));
            seqSim.push_back(randomTable(rng, w, h, *data.seqSimScores()[p]));
        }
    }
}

void ScoringFixture::applyWeights(const ScoreWeights& w)
{
    settings.pairWeightGED = w.pairGED;
    settings.pairWeightGraphlets = w.pairGraphlets;
    settings.pairWeightNodeDist = w.pairNodeDist;
    settings.pairWeightSeqSim = w.pairSeqSim;
    // Added in the same order as in reference::pairScore, so that both sums round alike.
    settings.pairWeightSum = ((w.pairGED + w.pairGraphlets) + w.pairNodeDist) + w.pairSeqSim;
    settings.weightPairsum = w.pairsum;
    settings.weightGED = w.ged;
    settings.weightGraphlets = w.graphlets;
    settings.weightNodeDist = w.nodeDist;
    settings.weightSeqSim = w.seqSim;
}

// Overwrites the first ids.size() positions of one group's mapping and leaves later ones as they
// were. Writing straight into the mapping goes past the agent's bookkeeping, so the index, the
// node counts and every cache marker are renewed here.
void ScoringFixture::setMapping(MatchingAgent& agent, unsigned g, const std::vector<uint32_t>& ids) const
{
    NodeMapping& mapping = agent.mappings()[g];
    unsigned last = 0;
    for (unsigned k = 0; k < ids.size(); ++k) {
        mapping.ids[k] = ids[k];
        if (ids[k])
            last = k;
    }
    GEDPopulateIndex(mapping, agent.index()[g]);
    // The last occupied position, counted from 0: 2 for the ids 3, 0, 1, 0.
    agent.nodeCounts()[g] = last;
    agent.recomputeMaxNodeCount();
    for (const auto& pair : agent.pairs())
        pair->makeDirtyPair();
    agent.markGlobalDirty();
}

std::vector<uint32_t> ScoringFixture::randomIds(std::mt19937& rng, unsigned g) const
{
    // Every node appears exactly once and zeros fill the rest; the shuffle spreads these empty
    // positions over the mapping. length() must be at least the group's node count.
    std::vector<uint32_t> ids(length(), 0);
    for (unsigned k = 0; k < nodeCount(g); ++k)
        ids[k] = k + 1;
    std::shuffle(ids.begin(), ids.end(), rng);
    return ids;
}

namespace reference {

double classCost(const UserSettings& s, unsigned c)
{
    if (c == 16)
        return s.nodeAddedGEDScore;
    if (c == 17)
        return s.nodeRemovedGEDScore;
    // A class below 16 packs two edge codes, A's in the low two bits and B's in the next two.
    // Class 6 has inA 2 and inB 1, a flipped edge; class 7 has 3 and 1, undirected to directed.
    // The order of the tests matters: once missing, equal and two-way edges are handled, only
    // opposite directions remain.
    const unsigned inA = c & 3, inB = c >> 2;
    if (inA == 0 && inB == 0)
        return 0.0;
    if (inB == 0)
        return s.edgeRemovedGEDScore;
    if (inA == 0)
        return s.edgeAddedGEDScore;
    if (inA == inB)
        return s.edgeSubstitutedGEDScore;
    if (inA == 3)
        return s.edgeUndirectedToDirectedGEDScore;
    if (inB == 3)
        return s.edgeDirectedToUndirectedGEDScore;
    return s.edgeFlippedGEDScore;
}

GEDInfo positionGED(const ScoringFixture& fx, const MatchingAgent& agent, unsigned a, unsigned b, unsigned k)
{
    GEDInfo info;
    const int u = slot(agent, a, k), v = slot(agent, b, k);
    if (u < 0 && v < 0)
        return info;
    // A node without a partner loses or gains all its edges. They are booked under class 3 (code 3
    // in A, none in B) or 12 (the reverse), which cost the same as the other removed or added
    // classes.
    if (u < 0 || v < 0) {
        if (u >= 0) {
            info[17] += 1;
            info[3] += fx.degree(a, unsigned(u));
        }
        if (v >= 0) {
            info[16] += 1;
            info[12] += fx.degree(b, unsigned(v));
        }
        return info;
    }
    for (unsigned m = 0; m < fx.length(); ++m) {
        if (m == k)
            continue;
        // With a one-way edge in A (1) and a two-way edge in B (3) the class is 1 | 3 << 2 = 13.
        // Class 0, no edge in either network, is not recorded.
        const unsigned c = edgeCode(fx, a, u, slot(agent, a, m)) | (edgeCode(fx, b, v, slot(agent, b, m)) << 2);
        if (c != 0)
            info[c] += 1;
    }
    return info;
}

GEDInfo wholeGED(const ScoringFixture& fx, const MatchingAgent& agent, unsigned a, unsigned b)
{
    GEDInfo info;
    // Every edge is met from both of its ends, so edge classes come out twice; gedScore and
    // edgeCorrectness halve for this reason.
    for (unsigned k = 0; k < fx.length(); ++k)
        info += positionGED(fx, agent, a, b, k);
    return info;
}

static double cost(const ScoringFixture& fx, const GEDInfo& info)
{
    double sum = 0.0;
    for (unsigned c = 0; c < GEDInfo::CLASSES; ++c)
        sum += info[c] * classCost(fx.settings, c);
    return sum;
}

static unsigned pairOf(const ScoringFixture& fx, unsigned a, unsigned b)
{
    return fx.data.pairIdx(a, b);
}

double pairScore(const ScoringFixture& fx, const MatchingAgent& agent, unsigned a, unsigned b, unsigned k)
{
    const UserSettings& s = fx.settings;
    const int u = slot(agent, a, k), v = slot(agent, b, k);
    // Adding 1 turns a slot back into an id, so an empty position reads row or column 0.
    double score = fx.combined[pairOf(fx, a, b)].at(unsigned(u + 1), unsigned(v + 1));
    if (s.pairWeightGED != 0.0) {
        // The edit cost is scaled by the degrees of both nodes; two nodes without edges add
        // nothing, which also avoids a division by zero.
        const unsigned d = (u >= 0 ? fx.degree(a, unsigned(u)) : 0) + (v >= 0 ? fx.degree(b, unsigned(v)) : 0);
        if (d > 0)
            score += s.pairWeightGED * cost(fx, positionGED(fx, agent, a, b, k)) / d;
    }
    const double weights = s.pairWeightGED + s.pairWeightGraphlets + s.pairWeightNodeDist + s.pairWeightSeqSim;
    // With all pair weights 0 the combined value is returned undivided.
    return weights != 0.0 ? score / weights : score;
}

double pairSum(const ScoringFixture& fx, const MatchingAgent& agent, unsigned a, unsigned b)
{
    double sum = 0.0;
    for (unsigned k = 0; k < fx.length(); ++k)
        sum += pairScore(fx, agent, a, b, k);
    return sum / fx.length();
}

double gedScore(const ScoringFixture& fx, const MatchingAgent& agent, unsigned a, unsigned b)
{
    double largestEdge = -1.0, largestNode = -1.0;
    for (unsigned c = 1; c < 16; ++c)
        largestEdge = std::max(largestEdge, classCost(fx.settings, c));
    largestNode = std::max({largestNode, classCost(fx.settings, 16), classCost(fx.settings, 17)});
    // The upper bound charges every node and edge of both networks at the dearest cost. With 3 and
    // 4 nodes, 2 and 3 edges and all costs 1 it is 7 + 5 = 12.
    const double maxGED = double(fx.nodeCount(a) + fx.nodeCount(b)) * largestNode +
                          double(fx.edgeCount(a) + fx.edgeCount(b)) * largestEdge;
    return maxGED != 0.0 ? cost(fx, wholeGED(fx, agent, a, b)) * 0.5 / maxGED : 0.0;
}

double edgeCorrectness(const ScoringFixture& fx, const MatchingAgent& agent, unsigned a, unsigned b)
{
    const GEDInfo info = wholeGED(fx, agent, a, b);
    // An edge kept in one direction is class 5 seen from one end and 10 from the other; one kept
    // both ways is 15 from both. Each network needs an edge, or the quotient below becomes 0.0 /
    // 0.0.
    const unsigned conserved = (info[5] + info[10] + info[15]) / 2;
    return double(conserved) / double(std::min(fx.edgeCount(a), fx.edgeCount(b)));
}

double tableMean(const ScoringFixture& fx, const std::vector<PlainTable>& tables, const MatchingAgent& agent,
                 unsigned a, unsigned b)
{
    // Before randomizeTables has run there are no tables, and the term counts as 0.
    if (tables.empty())
        return 0.0;
    const PlainTable& table = tables[pairOf(fx, a, b)];
    double sum = 0.0;
    for (unsigned k = 0; k < fx.length(); ++k)
        sum += table.at(agent.mappings()[a].ids[k], agent.mappings()[b].ids[k]);
    return sum / fx.length();
}

double finalScore(const ScoringFixture& fx, const MatchingAgent& agent, unsigned a, unsigned b)
{
    const UserSettings& s = fx.settings;
    // pairSum indexes the combined tables without checking that they exist, so skipping it at
    // weight 0 lets a fixture without random tables be scored by the other terms.
    const std::pair<double, double> terms[] = {
        {s.weightPairsum, s.weightPairsum > 0 ? pairSum(fx, agent, a, b) : 0.0},
        {s.weightGED, s.weightGED > 0 ? gedScore(fx, agent, a, b) : 0.0},
        {s.weightGraphlets, tableMean(fx, fx.graphlet, agent, a, b)},
        {s.weightNodeDist, tableMean(fx, fx.nodeDist, agent, a, b)},
        {s.weightSeqSim, tableMean(fx, fx.seqSim, agent, a, b)},
    };
    double total = 0.0, weights = 0.0;
    for (const auto& term : terms) {
        // Terms without weight enter neither sum. Weights 3 and 1 with scores 0.2 and 0.6 give
        // (0.6 + 0.6) / 4 = 0.3.
        if (term.first > 0) {
            total += term.first * term.second;
            weights += term.first;
        }
    }
    return weights > 0 ? total / weights : 0.0;
}

double globalScore(const ScoringFixture& fx, const MatchingAgent& agent)
{
    double sum = 0.0;
    unsigned pairs = 0;
    for (unsigned a = 0; a < fx.groups(); ++a)
        for (unsigned b = a + 1; b < fx.groups(); ++b, ++pairs)
            sum += finalScore(fx, agent, a, b);
    // The plain mean over all group pairs; it needs at least two groups, as one group has no pair
    // to divide by.
    return sum / pairs;
}

} // namespace reference

void expectCachesFresh(const ScoringFixture& fx, const MatchingAgent& agent, const std::string& where)
{
    // The new agent has to derive everything from the mappings, so a value the tested agent failed
    // to refresh shows as a difference. The comparisons are exact, not within a tolerance, and the
    // first mismatch leaves this function but not the calling test.
    MatchingAgent fresh(fx.data, agent.mappings());
    for (unsigned g = 0; g < fx.groups(); ++g)
        ASSERT_EQ(agent.index()[g], fresh.index()[g]) << where << " group " << g;
    ASSERT_EQ(agent.getGlobalScore(), fresh.getGlobalScore()) << where;
    ASSERT_EQ(agent.getGlobalPairSumScore(), fresh.getGlobalPairSumScore()) << where;
    ASSERT_EQ(agent.getGlobalGEDScore(), fresh.getGlobalGEDScore()) << where;
    for (size_t p = 0; p < agent.pairs().size(); ++p) {
        const MatchingPair& mine = *agent.pairs()[p];
        const MatchingPair& theirs = *fresh.pairs()[p];
        for (unsigned k = 0; k < fx.length(); ++k)
            ASSERT_EQ(mine.getPairScore(k), theirs.getPairScore(k)) << where << " pair " << p << " position " << k;
        ASSERT_EQ(mine.getPairSumScore(), theirs.getPairSumScore()) << where << " pair " << p;
        ASSERT_EQ(mine.getGEDScore(), theirs.getGEDScore()) << where << " pair " << p;
        // The probe reads the stored field without refreshing it, so this relies on the score
        // getters called above.
        ASSERT_EQ(AgentProbe::finalScore(mine), AgentProbe::finalScore(theirs)) << where << " pair " << p;
        ASSERT_TRUE(std::equal(mine.gedInfo().c, mine.gedInfo().c + GEDInfo::CLASSES, theirs.gedInfo().c))
            << where << " pair " << p;
    }
}
