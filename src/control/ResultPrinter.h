#pragma once
#include <ostream>

class ProgramState;

// Writers of the .mmapping and .edges result files for the solver's best agent.
struct ResultPrinter {
    static void AsList(const ProgramState& state, std::ostream& out);
    static void AlignedEdges(const ProgramState& state, std::ostream& out);
};
