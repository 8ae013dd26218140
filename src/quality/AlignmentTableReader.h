#pragma once
#include <istream>
#include <string>
#include <vector>

#include "quality/AlignmentFileReader.h"

// Reads the alignments that other aligners exchange, and korvel's own ".tsv" and ".clusters.tsv"
// results: either a table whose first line names networks (one column per network, then one
// cluster per line with a node name, several joined by ",", or "-" per column; further columns
// after the networks', named by no network or node, are skipped; a first column "tuple" of
// numbers, as korvel's .tsv has, is checked and skipped), or, when the first line is not such a header, a plain cluster
// list (one cluster per line; a node belongs to the network that has a node of that name; "-" is
// skipped; a cluster may hold several nodes of one network). Fields are separated by blanks or
// tabs; lines starting with '#' and blank lines are skipped. Names are cut at their first '|' as
// the network readers cut them.
class AlignmentTableReader : public AlignmentFileReader {
public:
    explicit AlignmentTableReader(const ProteinHolder& networks) : AlignmentFileReader(networks, "alignment") {}

    // False on the first fault, with "file:line: what" in error(): a row with the wrong number of
    // fields, a name that is no node of its column's network (of any network, in a list), a name
    // of nodes in several networks in a list, a node standing twice, a header naming a network twice.
    using AlignmentFileReader::Read;
    bool Read(std::istream& in, const std::string& name, Alignment& out) override;

private:
    // True, with the error set, for a first line that names networks and one field that is
    // neither a network nor a node: a header line with a network that is not there.
    bool unknownNetworkInHeader(const std::vector<std::string>& fields, const std::string& where);
    bool isHeader(const std::vector<std::string>& fields) const;
    bool header(const std::vector<std::string>& fields, const std::string& where);
    bool row(std::vector<std::string>& fields, const std::string& where, unsigned lineNo, Alignment& out);
    bool cluster(const std::vector<std::string>& fields, const std::string& where, unsigned lineNo,
                  Alignment& out);
    bool take(unsigned group, unsigned id, const std::string& name, const std::string& where, unsigned lineNo,
               Alignment& out);

    unsigned _extraColumns = 0;
    // korvel's .tsv: a "tuple" column of tuple numbers stands in front of the networks.
    bool _tupleColumn = false;
};
