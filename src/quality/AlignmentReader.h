#pragma once
#include <istream>
#include <string>
#include <vector>

#include "quality/AlignmentFileReader.h"

// Reads a korvel mapping file (".mmapping"): "##" lines, among them the column
// header "## name1<TAB>...<TAB>nameN<TAB> Sco<TAB>Ged<TAB>Add<TAB>Rem<TAB>Flp", then
// one line per position with a node name or "-" per network, each followed by a
// tab, and an optional score. Columns are matched to the networks by the names
// in the header. Every position is a cluster; nodes the file does not list are in none.
class AlignmentReader : public AlignmentFileReader {
public:
    explicit AlignmentReader(const ProteinHolder& networks) : AlignmentFileReader(networks, "mapping") {}

    // False on any fault, with "file:line: what" in error(): a missing or wrong
    // column header, a malformed line, a name that is no node of its network,
    // a node standing twice.
    using AlignmentFileReader::Read;
    bool Read(std::istream& in, const std::string& name, Alignment& out) override;

private:
    bool header(const std::string& text, const std::string& where);
    bool position(const std::string& line, const std::string& where, unsigned lineNo, Alignment& out);

};
