#include "quality/AlignmentTableReader.h"

#include <cstdlib>
#include <sstream>

#include "util/tools.h"

namespace {

const unsigned NO_GROUP = 0xFFFFFFFFu;

// The columns around the networks in korvel's .tsv: a tuple number first, its figures last.
const char* const TUPLE_COLUMN = "tuple";
const char* const FIGURE_COLUMNS[] = {"score", "conserved_edges", "sim_pairs", "sim_sum"};
const size_t FIGURES = sizeof(FIGURE_COLUMNS) / sizeof(FIGURE_COLUMNS[0]);

bool isNumber(const std::string& text, bool whole)
{
    if (whole) {
        unsigned v = 0;
        return parseUnsigned(text.c_str(), v);
    }
    char* end = nullptr;
    strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

} // namespace

bool AlignmentTableReader::Read(std::istream& in, const std::string& name, Alignment& out)
{
    _Begin(out);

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
            // korvel's own table frames the network columns with its tuple columns.
            _figures = fields.size() > FIGURES + 1 && fields[0] == TUPLE_COLUMN;
            for (size_t k = 0; _figures && k < FIGURES; ++k)
                _figures = fields[fields.size() - FIGURES + k] == FIGURE_COLUMNS[k];
            if (_figures)
                fields = std::vector<std::string>(fields.begin() + 1, fields.end() - FIGURES);
            bool header = true;
            for (const std::string& f : fields)
                header = header && _networks.GetGroupIdx(f) != NO_GROUP;
            _figures = _figures && header;
            if (header) {
                if (!_Header(fields, where))
                    return false;
                continue;
            }
        }
        if (!(_columnGroup.empty() ? _Cluster(fields, where, lineNo, out) : _Row(fields, where, lineNo, out)))
            return false;
    }
    return true;
}

bool AlignmentTableReader::_Header(const std::vector<std::string>& fields, const std::string& where)
{
    std::vector<bool> taken(_networks.groupNames.size(), false);
    for (const std::string& f : fields) {
        const unsigned g = _networks.GetGroupIdx(f);
        if (taken[g]) {
            _error = where + "the header line names network \"" + f + "\" twice";
            return false;
        }
        taken[g] = true;
        _columnGroup.push_back(g);
    }
    return true;
}

bool AlignmentTableReader::_Take(unsigned group, unsigned id, const std::string& name, const std::string& where,
                                 unsigned lineNo, Alignment& out)
{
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

bool AlignmentTableReader::_Row(std::vector<std::string>& fields, const std::string& where, unsigned lineNo,
                                Alignment& out)
{
    if (_figures) {
        if (fields.size() != _columnGroup.size() + 1 + FIGURES) {
            _error = where + "expected " + std::to_string(_columnGroup.size() + 1 + FIGURES) +
                     " fields, the tuple number, a node name or \"-\" for each network of the header and the " +
                     std::to_string(FIGURES) + " figures, found " + std::to_string(fields.size());
            return false;
        }
        for (size_t k = 0; k <= FIGURES; ++k) {
            const size_t at = k == 0 ? 0 : fields.size() - FIGURES + k - 1;
            const bool whole = k == 0 || k == 2 || k == 3;
            if (!isNumber(fields[at], whole)) {
                _error = where + "the " + (k == 0 ? std::string(TUPLE_COLUMN) : std::string(FIGURE_COLUMNS[k - 1])) +
                         " column holds \"" + fields[at] + "\", not " + (whole ? "a whole number" : "a number");
                return false;
            }
        }
        fields = std::vector<std::string>(fields.begin() + 1, fields.end() - FIGURES);
    }
    if (fields.size() != _columnGroup.size()) {
        _error = where + "expected " + std::to_string(_columnGroup.size()) +
                 " fields, a node name or \"-\" for each network of the header, found " +
                 std::to_string(fields.size());
        return false;
    }
    std::string name;
    for (size_t c = 0; c < fields.size(); ++c) {
        if (fields[c] == "-")
            continue;
        name = fields[c];
        fixProteinName(name);
        const unsigned g = _columnGroup[c];
        const auto it = _networks.nodesByName[g].find(name);
        if (it == _networks.nodesByName[g].end()) {
            _error = where + "\"" + name + "\" is no node of network \"" + _networks.groupNames[g] + "\"";
            return false;
        }
        if (!_Take(g, it->second->id, name, where, lineNo, out))
            return false;
    }
    out.EndCluster();
    return true;
}

bool AlignmentTableReader::_Cluster(const std::vector<std::string>& fields, const std::string& where,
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
        if (!_Take(found->group, found->id, name, where, lineNo, out))
            return false;
    }
    out.EndCluster();
    return true;
}
