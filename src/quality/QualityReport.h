#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "input/ProteinHolder.h"
#include "quality/Alignment.h"
#include "quality/TruthGroups.h"

// Measures of one pair of networks under the alignment. The first network is the one with fewer
// edges (ties: fewer nodes, then the lower group), so EC has the denominator korvel's own edge
// correctness uses. The counts are of cluster pairs joined by an edge of the network: for a
// one-to-one alignment that is one per edge; where a cluster holds several nodes of a network,
// its edges between the same two clusters count once.
struct PairQuality {
    unsigned first = 0;
    unsigned second = 0;
    size_t firstEdges = 0;
    // Edges of the second network between clusters that hold nodes of the first.
    size_t inducedEdges = 0;
    size_t conserved = 0;
    // Aligned pairs (a node of each network in one cluster) whose first node is annotated, and
    // those of them whose two nodes share their group.
    size_t annotatedPairs = 0;
    size_t correctPairs = 0;
    double ec = 0, ics = 0, s3 = 0, nc = 0;
};

// Cluster measures against the truth, over a set of clusters.
struct ClusterQuality {
    size_t clusters = 0;
    // Clusters with at least two annotated nodes.
    size_t annotated = 0;
    // Annotated clusters whose annotated nodes all carry one group.
    size_t correct = 0;
    // CN: annotated nodes in correct clusters (so that SEN = CN / annotated nodes is at most 1).
    size_t correctNodes = 0;
    double spe = 0, sen = 0, mne = 0;
};

// Quality of a multiple alignment, one-to-one or with clusters holding several nodes of a
// network: per pair EC, ICS, S3 (and NC with a truth); mean pairwise EC, ICS, S3, CIQ, NCV,
// NCV-CIQ and the number of clusters holding nodes of k networks; with a truth SPE, CN, SEN and
// MNE over all clusters and over the clusters holding a node of every network. Every node the
// alignment does not list is a cluster of its own. A ratio whose denominator is 0 is NaN and
// printed as "NA". Networks are taken as undirected.
class QualityReport {
public:
    // Computes everything; truth may be null. Cost O(N^2 * (E + clusters) + E log E) for N
    // networks, E edges in total.
    QualityReport(const ProteinHolder& networks, const Alignment& alignment, const TruthGroups* truth);

    void PrintTable(std::ostream& out, const std::string& mappingFile, const std::string& truthFile) const;
    // A header line "measure<TAB>scope<TAB>value", then one line per measure.
    void PrintTSV(std::ostream& out) const;

    unsigned groups = 0;
    std::vector<std::string> names;
    std::vector<size_t> nodes;
    std::vector<size_t> edges;
    size_t totalNodes = 0;
    size_t totalEdges = 0;
    size_t positions = 0;
    // Pairs in pair order (0,1), (0,2) … (N-2,N-1).
    std::vector<PairQuality> pairs;
    double meanEC = 0, meanICS = 0, meanS3 = 0;
    double ciq = 0, ncv = 0, ncvCiq = 0;
    // tuplesByK[k]: clusters with nodes of exactly k networks, k = 1..N.
    std::vector<size_t> tuplesByK;
    bool hasTruth = false;
    size_t truthGroups = 0;
    size_t annotatedNodes = 0;
    size_t unknownTruthNames = 0;
    ClusterQuality all;
    ClusterQuality complete;

private:
    void buildAdjacency(const ProteinHolder& networks);
    void buildClusters(const Alignment& alignment);
    PairQuality pair(unsigned a, unsigned b, const TruthGroups* truth) const;
    void clusterInteractions();
    void measureTruth(const TruthGroups& truth);

    // Per network: neighbours of node id are _adjacency[g][_start[g][id] .. _start[g][id + 1]), sorted.
    std::vector<std::vector<size_t>> _start;
    std::vector<std::vector<unsigned>> _adjacency;
    // _clusterOf[g][id]; cluster c holds the nodes _members[_memberStart[c] .. _memberStart[c + 1])
    // (network, identifier), of the networks in the bit mask _networksOf[c].
    std::vector<std::vector<unsigned>> _clusterOf;
    std::vector<size_t> _memberStart;
    std::vector<std::pair<unsigned, unsigned>> _members;
    std::vector<uint32_t> _networksOf;
    // Per network: the cluster pairs (low << 32 | high) its edges join, sorted, each once.
    std::vector<std::vector<uint64_t>> _links;
    unsigned _clusterCount = 0;
};
