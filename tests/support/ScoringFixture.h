#pragma once
// Small networks turned into a prepared registry and data holder through the real readers and
// DataHolder::Precalc, plus a plain reference implementation of every score, written from the
// definitions (every pair of positions looked up in both groups), to check the fast code.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "config/UserSettings.h"
#include "input/ProteinHolder.h"
#include "model/GEDScore.h"
#include "precalc/DataHolder.h"
#include "support/RandomNetworks.h"

class MatchingAgent;

// A node table of a pair, element (x = identifier in the first group, y = in the second).
struct PlainTable {
    unsigned width = 0, height = 0;
    std::vector<double> values;
    double at(unsigned x, unsigned y) const { return values[size_t(y) * width + x]; }
};

// Weights of the pair and final scores, set after preparation (they are only read when scoring).
struct ScoreWeights {
    double pairGED = 1.0, pairGraphlets = 1.0, pairNodeDist = 0.0, pairSeqSim = 0.0;
    double pairsum = 0.0, ged = 1.0, graphlets = 0.0, nodeDist = 0.0, seqSim = 0.0;
};

class ScoringFixture {
public:
    // forceUndirected is the setting of that name; configure may change further settings
    // (edit costs, ...) before preparation.
    ScoringFixture(const std::vector<TestNetwork>& networks, bool forceUndirected,
                   const std::function<void(UserSettings&)>& configure = {});
    ~ScoringFixture();

    static std::string nodeName(unsigned node);

    // Overwrites the combined table and builds graphlet, node-degree and sequence-similarity
    // tables of every pair with random values, border included, keeping plain copies.
    void randomizeTables(std::mt19937& rng);
    void applyWeights(const ScoreWeights& weights);

    unsigned groups() const { return unsigned(adjacency.size()); }
    unsigned nodeCount(unsigned g) const { return unsigned(adjacency[g].size()); }
    unsigned length() const { return data.maxNodeCount(); }
    // Reference adjacency by 0-based node index.
    bool edge(unsigned g, unsigned from, unsigned to) const { return adjacency[g][from][to] != 0; }
    unsigned degree(unsigned g, unsigned node) const;
    unsigned edgeCount(unsigned g) const;

    // Puts the given identifiers (0 = empty) into group g of the agent, nodes and index
    // following, and marks every cache of the agent stale.
    void setMapping(MatchingAgent& agent, unsigned g, const std::vector<uint32_t>& ids) const;
    // A random placement of every node of g over the L positions.
    std::vector<uint32_t> randomIds(std::mt19937& rng, unsigned g) const;

    UserSettings settings;
    ProteinHolder registry;
    DataHolder data;
    bool prepared = false;
    std::vector<std::vector<std::vector<char>>> adjacency;
    // Per pair, in pair-index order; empty until randomizeTables.
    std::vector<PlainTable> combined, graphlet, nodeDist, seqSim;
};

// Every cached score and index of agent equals what a fully stale agent built from the same
// mappings computes (gtest assertions). Reading the caches refills them, as scoring would.
void expectCachesFresh(const ScoringFixture& fx, const MatchingAgent& agent, const std::string& where);

// The reference, reading the agent's identifiers and the fixture's own adjacency and tables.
namespace reference {
double classCost(const UserSettings& s, unsigned c);
GEDInfo positionGED(const ScoringFixture& fx, const MatchingAgent& agent, unsigned a, unsigned b, unsigned k);
GEDInfo wholeGED(const ScoringFixture& fx, const MatchingAgent& agent, unsigned a, unsigned b);
double pairScore(const ScoringFixture& fx, const MatchingAgent& agent, unsigned a, unsigned b, unsigned k);
double pairSum(const ScoringFixture& fx, const MatchingAgent& agent, unsigned a, unsigned b);
double gedScore(const ScoringFixture& fx, const MatchingAgent& agent, unsigned a, unsigned b);
double edgeCorrectness(const ScoringFixture& fx, const MatchingAgent& agent, unsigned a, unsigned b);
double tableMean(const ScoringFixture& fx, const std::vector<PlainTable>& tables, const MatchingAgent& agent,
                 unsigned a, unsigned b);
double finalScore(const ScoringFixture& fx, const MatchingAgent& agent, unsigned a, unsigned b);
double globalScore(const ScoringFixture& fx, const MatchingAgent& agent);
} // namespace reference
