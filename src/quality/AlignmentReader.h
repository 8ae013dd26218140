#pragma once
#include <istream>
#include <string>
#include <vector>

#include "input/ProteinHolder.h"
#include "quality/Alignment.h"

// Reads a korvel mapping file (".mmapping"): "##" lines, among them the column
// header "## name1<TAB>...<TAB>nameN<TAB> Sco<TAB>Ged<TAB>Add<TAB>Rem<TAB>Flp", then
// one line per position with a node name or "-" per network, each followed by a
// tab, and an optional score. Columns are matched to the networks by the names
// in the header. Every position is a cluster; nodes the file does not list are in none.
class AlignmentReader {
public:
    explicit AlignmentReader(const ProteinHolder& networks) : _networks(networks) {}

    // False on any fault, with "file:line: what" in error(): a missing or wrong
    // column header, a malformed line, a name that is no node of its network,
    // a node standing twice.
    bool Read(const std::string& file, Alignment& out);
    bool Read(std::istream& in, const std::string& name, Alignment& out);
    const std::string& error() const { return _error; }

private:
    bool _Header(const std::string& text, const std::string& where);
    bool _Position(const std::string& line, const std::string& where, unsigned lineNo, Alignment& out);

    const ProteinHolder& _networks;
    std::vector<unsigned> _columnGroup;
    // _seenOn[g][id]: line of the node's position, 0 while it has none.
    std::vector<std::vector<unsigned>> _seenOn;
    std::string _error;
};
