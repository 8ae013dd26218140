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

// Writers of the .mmapping and .edges result files for the solver's best agent.
struct ResultPrinter {
    static void AsList(const RunResults& run, std::ostream& out);
    static void AlignedEdges(const RunResults& run, std::ostream& out);
};
