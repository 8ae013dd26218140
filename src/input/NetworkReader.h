#pragma once
#include <string>

class ProteinHolder;

// The network file readers: each adds the nodes and edges of its file to the registry, prints
// its messages on standard output and returns false on failure (what it added before stays).
// Names are cut at their first '|'.
class NetworkReader {
public:
    // A network file of several groups: a header line, then "group protein protein" lines.
    static bool ReadNtw(ProteinHolder& registry, const std::string& file);
    // The two readers below take the first fields of each line and ignore any further ones.
    static bool ReadSif(ProteinHolder& registry, const std::string& file, unsigned group);
    static bool ReadEdgeList(ProteinHolder& registry, const std::string& file, unsigned group);
    // LEDA graph (LedaGraphReader): every listed node is created, also one without edges. A file
    // that declares itself undirected (-2) gives edges both ways; otherwise edges are as in an
    // edge list. A malformed file adds nothing.
    static bool ReadGw(ProteinHolder& registry, const std::string& file, unsigned group);
};
