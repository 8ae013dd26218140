#pragma once
#include <cstdint>
#include <ostream>
#include <vector>

#include "clusters/ClusterSet.h"

class DataHolder;
class MatchingAgent;
class ProteinHolder;
class UserSettings;

// What the result files describe: the best agent of a run and the run around it.
struct RunResults {
    const MatchingAgent& best;
    const ProteinHolder& registry;
    const DataHolder& data;
    const UserSettings& settings;
    uint32_t iteration;
    uint32_t runningSeconds;  // of every run that continued the state
};

// Writers of the .mmapping, .edges and .tsv result files for the solver's best agent.
struct ResultPrinter {
    static void AsList(const RunResults& run, std::ostream& out);
    static void AlignedEdges(const RunResults& run, std::ostream& out);
    // The tuple table, tab-separated: a header line ("tuple", the group names, "score",
    // "conserved_edges", "sim_pairs", "sim_sum"), then one line per position that holds a node:
    // its number (1 = the first row of the .mmapping), a name or "-" per group, the tuple's score
    // (the mean pair score, lower is better), the conserved edges at the tuple (aligned edges that
    // two or more networks share, as in the .edges file), and the member pairs with an entry in
    // their similarity list with the sum of those similarities.
    static void AsTable(const RunResults& run, std::ostream& out);
    // The aligned network, for graph tools: a header line ("source", "target", "conserved",
    // "networks"), then one line per pair of tuples that any network connects: the two tuple
    // numbers of the .tsv, how many networks have the edge and their names, joined by ",".
    static void EdgeTable(const RunResults& run, std::ostream& out);
    // The ortholog clusters grown from the best agent's alignment (clusters/ClusterBuilder), built
    // once per save for the cluster table and its network, and the ones written, in their order.
    struct ClusterOutput {
        ClusterSet clusters;
        std::vector<unsigned> order;
    };
    // Builds them; prints their count and the time they took.
    static void BuildClusters(const RunResults& run, ClusterOutput& clusters);
    // The cluster table (clusters/ClusterTableWriter).
    static void Clusters(const RunResults& run, const ClusterOutput& clusters, std::ostream& out);
    // The network of the clusters (clusters/ClusterEdgeTableWriter).
    static void ClusterEdgeTable(const RunResults& run, const ClusterOutput& clusters, std::ostream& out);
};
