/*
 * Reads whitespace-separated alignment tables in one of two shapes, settled by the first line that
 * is neither blank nor a comment. If that line is a header of network names, it fills _columnGroup
 * and later lines go to row, each cell under its network. Otherwise _columnGroup stays empty and
 * the lines, this one included, go to cluster, which searches each name in every network. Both
 * paths record nodes through take, which refuses a second occurrence, and end each line with
 * EndCluster. The first fault ends the reading with its message in _error.
 */
#include "quality/AlignmentTableReader.h"

#include <sstream>

#include "util/tools.h"

namespace {

// Compared with the result of GetGroupIdx to spot a word that is no network, and stored in
// _columnGroup for a further column, whose cells row skips.
const unsigned NO_GROUP = 0xFFFFFFFFu;

// The first column of korvel's .tsv: the tuple's number.
const char* const TUPLE_COLUMN = "tuple";

} // namespace

bool AlignmentTableReader::Read(std::istream& in, const std::string& name, Alignment& out)
{
    begin(out);
    _extraColumns = 0;
    _tupleColumn = false;

    std::string line, field;
    std::vector<std::string> fields;
    bool first = true;
    for (unsigned lineNo = 1; std::getline(in, line); ++lineNo) {
        chompNewline(line);
        std::istringstream words(line);
        fields.clear();
        while (words >> field)
            fields.push_back(field);
        if (fields.empty() || fields[0][0] == '#')
            continue;
        const std::string where = name + ":" + std::to_string(lineNo) + ": ";
        if (first) {
            first = false;
            // korvel's table puts the tuple number in front of the networks' columns.
            _tupleColumn = fields.size() > 1 && fields[0] == TUPLE_COLUMN &&
                           isHeader(std::vector<std::string>(fields.begin() + 1, fields.end()));
            // The first word counts as the tuple column only when the words after it form a
            // header; it is removed so that _columnGroup lines up with the remaining columns.
            if (_tupleColumn)
                fields.erase(fields.begin());
            if (isHeader(fields)) {
                if (!header(fields, where))
                    return false;
                continue;
            }
            if (unknownNetworkInHeader(fields, where))
                return false;
        }
        // A header has at least one network, so an empty _columnGroup here means a plain cluster
        // list.
        if (!(_columnGroup.empty() ? cluster(fields, where, lineNo, out) : row(fields, where, lineNo, out)))
            return false;
    }
    return true;
}

// Called for a first line that isHeader turned down, to tell a misspelt header from a cluster.
// With networks yeast and fly, "yaest fly" has one network name and one word that is neither
// network nor node, so it is reported; a line without any network name passes on as a cluster.
bool AlignmentTableReader::unknownNetworkInHeader(const std::vector<std::string>& fields, const std::string& where)
{
    bool namesNetwork = false;
    const std::string* unknown = nullptr;
    for (const std::string& f : fields) {
        if (_networks.GetGroupIdx(f) != NO_GROUP) {
            namesNetwork = true;
            continue;
        }
        bool node = f == "-";
        std::string name = f;
        fixProteinName(name);
        for (unsigned g = 0; !node && g < _networks.groupNames.size(); ++g)
            node = _networks.nodesByName[g].count(name) != 0;
        if (!node && !unknown)
            unknown = &f;
    }
    if (!namesNetwork || !unknown)
        return false;
    std::string networks;
    for (const std::string& g : _networks.groupNames)
        networks += (networks.empty() ? "" : ", ") + g;
    _error = where + "the header line names \"" + *unknown + "\", which is no network (the networks are " + networks +
             ")";
    return true;
}

// Takes one or more network names followed by words that are neither network nor node: in "yeast
// fly score" the third word becomes a further column, unless a node has that name. A network name
// after such a word makes the line no header.
bool AlignmentTableReader::isHeader(const std::vector<std::string>& fields) const
{
    size_t networks = 0;
    while (networks < fields.size() && _networks.GetGroupIdx(fields[networks]) != NO_GROUP)
        ++networks;
    if (networks == 0)
        return false;
    // Further columns (a cluster table's confidence, say) are named by neither a network nor a node.
    std::string name;
    for (size_t c = networks; c < fields.size(); ++c) {
        name = fields[c];
        fixProteinName(name);
        if (_networks.GetGroupIdx(fields[c]) != NO_GROUP)
            return false;
        for (const auto& byName : _networks.nodesByName)
            if (byName.count(name))
                return false;
    }
    return true;
}

// Networks may be left out of the header, unlike in a mapping file; their nodes then stand in no
// cluster.
bool AlignmentTableReader::header(const std::vector<std::string>& fields, const std::string& where)
{
    std::vector<bool> taken(_networks.groupNames.size(), false);
    for (const std::string& f : fields) {
        const unsigned g = _networks.GetGroupIdx(f);
        if (g == NO_GROUP) {
            _columnGroup.push_back(NO_GROUP);
            ++_extraColumns;
            continue;
        }
        if (taken[g]) {
            _error = where + "the header line names network \"" + f + "\" twice";
            return false;
        }
        taken[g] = true;
        _columnGroup.push_back(g);
    }
    return true;
}

bool AlignmentTableReader::take(unsigned group, unsigned id, const std::string& name, const std::string& where,
                                 unsigned lineNo, Alignment& out)
{
    // The mark is set as soon as a node is taken, so a repeat on the same line is refused too.
    unsigned& seen = _seenOn[group][id];
    if (seen) {
        _error = where + "node \"" + name + "\" of network \"" + _networks.groupNames[group] +
                 "\" stands twice (also on line " + std::to_string(seen) + ")";
        return false;
    }
    seen = lineNo;
    out.Add(group, id);
    return true;
}

bool AlignmentTableReader::row(std::vector<std::string>& fields, const std::string& where, unsigned lineNo,
                                Alignment& out)
{
    if (_tupleColumn) {
        unsigned number = 0;
        // The count is checked with the tuple number still in place; the number itself is only
        // validated, not kept.
        if (fields.size() != _columnGroup.size() + 1) {
            _error = where + "expected " + std::to_string(_columnGroup.size() + 1) +
                     " fields, the tuple number, a node name or \"-\" for each network of the header and one for "
                     "each further column, found " + std::to_string(fields.size());
            return false;
        }
        if (!parseUnsigned(fields[0].c_str(), number)) {
            _error = where + "the tuple column holds \"" + fields[0] + "\", not a tuple number";
            return false;
        }
        fields.erase(fields.begin());
    }
    if (fields.size() != _columnGroup.size()) {
        _error = where + "expected " + std::to_string(_columnGroup.size()) +
                 " fields, a node name or \"-\" for each network of the header" +
                 (_extraColumns ? " and one for each further column" : "") + ", found " +
                 std::to_string(fields.size());
        return false;
    }
    std::string name;
    for (size_t c = 0; c < fields.size(); ++c) {
        const unsigned g = _columnGroup[c];
        if (g == NO_GROUP || fields[c] == "-")
            continue;
        // A cell holds one node or several of the network, joined by commas.
        for (size_t from = 0; from <= fields[c].size();) {
            // For "A,B" the pieces start at 0 and 2, and from = 4 then ends the loop. The <= in
            // the condition keeps the empty piece behind a trailing comma, so "A," leads to a
            // look-up for that piece instead of ignoring it.
            size_t to = fields[c].find(',', from);
            if (to == std::string::npos)
                to = fields[c].size();
            name = fields[c].substr(from, to - from);
            from = to + 1;
            fixProteinName(name);
            const auto it = _networks.nodesByName[g].find(name);
            if (it == _networks.nodesByName[g].end()) {
                _error = where + "\"" + name + "\" is no node of network \"" + _networks.groupNames[g] + "\"";
                return false;
            }
            if (!take(g, it->second->id, name, where, lineNo, out))
                return false;
        }
    }
    out.EndCluster();
    return true;
}

bool AlignmentTableReader::cluster(const std::vector<std::string>& fields, const std::string& where,
                                    unsigned lineNo, Alignment& out)
{
    std::string name, owners;
    for (const std::string& f : fields) {
        if (f == "-")
            continue;
        name = f;
        fixProteinName(name);
        const ProteinNode* found = nullptr;
        unsigned networks = 0;
        owners.clear();
        // The search goes on after a match, because a name that several networks share cannot be
        // assigned; found is used only when exactly one network has it.
        for (unsigned g = 0; g < _networks.groupNames.size(); ++g) {
            const auto it = _networks.nodesByName[g].find(name);
            if (it == _networks.nodesByName[g].end())
                continue;
            owners += (networks++ ? ", " : "") + _networks.groupNames[g];
            found = it->second;
        }
        if (networks > 1) {
            _error = where + "\"" + name + "\" names a node of several networks (" + owners +
                     "); a cluster list cannot tell them apart, a table with a header line of network names can";
            return false;
        }
        if (!found) {
            _error = where + "\"" + name + "\" is no node of any network";
            return false;
        }
        if (!take(found->group, found->id, name, where, lineNo, out))
            return false;
    }
    // A line of nothing but "-" gets here too: it is counted in lines but makes no cluster.
    out.EndCluster();
    return true;
}
