#pragma once
#include <istream>
#include <string>
#include <utility>
#include <vector>

// Parser of LEDA graph files (".gw"): the header line LEDA.GRAPH, a node type and an edge type
// line, optionally -1 (directed) or -2 (undirected), the node count and one |{name}| line per
// node, the edge count and one "source target reversal |{label}|" line per edge with 1-based node
// numbers. Lines starting with '#' and blank lines are skipped anywhere. Names are cut at their
// first '|' like every other protein name; a node with an empty label is named by its number,
// and a name with white space in it is refused.
// Types, reversal numbers and edge labels are read but not used.
class LedaGraphReader {
public:
    // False on the first fault, described by error() and errorLine() (0 when the file ends too
    // early). What was read before is discarded.
    bool Read(std::istream& in);

    const std::string& error() const { return _error; }
    unsigned errorLine() const { return _errorLine; }
    // Node k + 1 of the file is names[k].
    std::vector<std::string> names;
    // 0-based node numbers, in file order; self-loops and repeats are kept.
    std::vector<std::pair<unsigned, unsigned>> edges;
    // The file declares its graph undirected (-2).
    bool undirected = false;
    // Number of the first line after the last edge that holds more text, 0 when none does.
    unsigned trailingLine = 0;

private:
    bool fail(unsigned line, const std::string& what);

    std::string _error;
    unsigned _errorLine = 0;
};
