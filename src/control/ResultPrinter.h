#pragma once
#include <cstdint>
#include <ostream>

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
    // The tuple table: a line of the group names, then one line per position that holds a node,
    // a name or "-" per group, tab-separated.
    static void AsTable(const RunResults& run, std::ostream& out);
    // The ortholog clusters grown from the best agent's alignment (clusters/ClusterBuilder),
    // as the cluster table; prints their count and the time they took.
    static void Clusters(const RunResults& run, std::ostream& out);
};
