#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "generator/FamilyGraph.h"
#include "generator/FamilyRandom.h"

// What a family looks like. Rates are per branch of the species tree and
// relative to the size of the network entering the branch.
struct FamilyParams {
    unsigned networks = 3;
    // One node count for every network, or one per network.
    std::vector<unsigned> nodes{300};
    // 0: four fifths of the smallest network.
    unsigned ancestralNodes = 0;
    // Edges of every node added to the ancestral network, and the chance that
    // an edge after the first closes a triangle instead of attaching preferentially.
    unsigned attachEdges = 2;
    double triangleClosure = 0.5;
    double duplication = 0.05;
    double loss = 0.05;
    double edgeLoss = 0.1;
    double edgeGain = 0.1;
    // Chance that a duplicate keeps each edge of its original.
    double inheritance = 0.5;
    // Similarity of two descendants of one ancestral node: mean and spread of a
    // normal draw; false hits (pairs of unrelated nodes, similarity 0.05-0.45)
    // as a fraction of the smaller network of the pair.
    double simMean = 0.7;
    double simNoise = 0.15;
    double falseHits = 0.2;
    uint64_t seed = 1;

    unsigned nodesOf(unsigned g) const { return nodes.size() == 1 ? nodes[0] : nodes[g]; }
    // Empty when the values make a family; else what is wrong.
    std::string Validate() const;
};

// One line of a similarity list: node indices in the two networks of the pair.
struct SimilarityHit {
    unsigned first;
    unsigned second;
    double value;
};

// Grows an ancestral PPI-like network by preferential attachment with triangle
// closure and evolves it along a species tree (the species range is halved at
// every inner node) by node duplication with partial edge inheritance, node
// loss, edge loss and edge gain. Every node keeps the index of its ancestral
// node, which is its truth group. Deterministic for a seed.
class NetworkFamilyGenerator {
public:
    explicit NetworkFamilyGenerator(const FamilyParams& params);

    // Builds the whole family; params must be valid. Cost about linear in the
    // total number of nodes and edges times the tree depth.
    void Generate();

    // Writes, into dir (created when missing): <network>.el per network,
    // <a>-<b>.sim per pair (a before b), truth.txt. False with a message naming the file.
    bool WriteFiles(const std::string& dir, std::string& error) const;

    std::string NetworkName(unsigned g) const;
    std::string EdgeListFile(unsigned g) const { return NetworkName(g) + ".el"; }
    std::string SimilarityFile(unsigned a, unsigned b) const { return NetworkName(a) + "-" + NetworkName(b) + ".sim"; }
    static const char* TruthFile() { return "truth.txt"; }

    const FamilyParams& params() const { return _params; }
    const FamilyGraph& ancestor() const { return _ancestor; }
    // Compacted networks; node i of network g is named names[g][i].
    const std::vector<FamilyGraph>& networks() const { return _networks; }
    const std::vector<std::vector<std::string>>& names() const { return _names; }
    // Per pair in pair order (0,1), (0,2) … (N-2,N-1).
    const std::vector<std::vector<SimilarityHit>>& similarities() const { return _similarities; }

private:
    void growAncestor();
    void branch(FamilyGraph graph, unsigned lo, unsigned hi);
    void evolve(FamilyGraph& graph);
    void duplicate(FamilyGraph& graph, unsigned u, std::vector<unsigned>& live);
    void removeRandom(FamilyGraph& graph, std::vector<unsigned>& live);
    void resizeTo(FamilyGraph& graph, unsigned target);
    void reconnect(FamilyGraph& graph);
    unsigned preferentialNode(const std::vector<std::pair<unsigned, unsigned>>& edges);
    void nameNodes();
    void makeSimilarities();
    bool writeEdgeList(const std::string& path, unsigned g, std::string& error) const;
    bool writeSimilarities(const std::string& path, unsigned a, unsigned b, unsigned pair, std::string& error) const;
    bool writeTruth(const std::string& path, std::string& error) const;

    FamilyParams _params;
    FamilyRandom _random;
    FamilyGraph _ancestor;
    std::vector<FamilyGraph> _networks;
    std::vector<std::vector<std::string>> _names;
    std::vector<std::vector<SimilarityHit>> _similarities;
};
