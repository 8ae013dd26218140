#pragma once
#include <ostream>

class ProgramState;

// Writers of the .mmapping, .edges and .tsv result files for the solver's best agent.
struct ResultPrinter {
    static void AsList(const ProgramState& state, std::ostream& out);
    static void AlignedEdges(const ProgramState& state, std::ostream& out);
    // The tuple table: a line of the group names, then one line per position that holds a node,
    // a name or "-" per group, tab-separated.
    static void AsTable(const ProgramState& state, std::ostream& out);
};
