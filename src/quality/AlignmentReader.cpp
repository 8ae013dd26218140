/*
 * Parses a mapping file line by line: the single header line fixes which network each column
 * belongs to, and each position line after it is resolved to node identifiers through that order
 * and closed as one cluster. Reading stops at the first fault with its message in _error; the
 * output then still holds what was added up to that point.
 */
#include "quality/AlignmentReader.h"

#include <cstdlib>

#include "util/tools.h"

namespace {

const char* const HEADER_TAIL = "Sco\tGed\tAdd\tRem\tFlp";

// An empty text gives one empty field and a trailing tab a trailing empty field, which position
// relies on: "a<TAB>b<TAB>" becomes "a", "b" and "".
std::vector<std::string> splitTabs(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = text.find('\t', start);
        fields.push_back(text.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

bool endsWith(const std::string& text, const std::string& tail)
{
    // The size test comes first, since the subtraction would wrap for a text shorter than the
    // tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// strtod skips leading blanks by itself and trailing spaces are skipped here; anything else after
// the number, or no number at all, fails.
bool isNumber(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    strtod(begin, &end);
    if (end == begin)
        return false;
    while (*end == ' ')
        ++end;
    return *end == '\0';
}

std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

} // namespace

bool AlignmentReader::Read(std::istream& in, const std::string& name, Alignment& out)
{
    begin(out);

    std::string line;
    unsigned lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        chompNewline(line);
        const std::string where = name + ":" + std::to_string(lineNo) + ": ";
        if (line.compare(0, 2, "##") == 0) {
            if (endsWith(line, HEADER_TAIL) && !header(line, where))
                return false;
            continue;
        }
        if (line.empty())
            continue;
        if (_columnGroup.empty()) {
            _error = where + "position line before the column header line (\"## name1<TAB>...<TAB> Sco...\")";
            return false;
        }
        if (!position(line, where, lineNo, out))
            return false;
    }
    if (_columnGroup.empty()) {
        _error = name + ": no column header line (\"## name1<TAB>...<TAB> Sco<TAB>Ged<TAB>Add<TAB>Rem<TAB>Flp\")";
        return false;
    }
    return true;
}

bool AlignmentReader::header(const std::string& text, const std::string& where)
{
    if (!_columnGroup.empty()) {
        _error = where + "a second column header line";
        return false;
    }
    const size_t skip = text.compare(0, 3, "## ") == 0 ? 3 : 2;
    std::vector<std::string> fields = splitTabs(text.substr(skip));
    // The tail matched by the caller holds four tabs, so at least five fields exist. "##
    // a<TAB>b<TAB> Sco..." splits into seven fields, of which the two names stay.
    fields.resize(fields.size() - 5); // the five score columns
    const unsigned N = unsigned(_networks.groupNames.size());
    std::vector<bool> taken(N, false);
    // Equal counts with no unknown and no repeated name mean that each network has exactly one
    // column, in whatever order.
    bool ok = fields.size() == N;
    for (size_t c = 0; ok && c < fields.size(); ++c) {
        const unsigned g = _networks.GetGroupIdx(fields[c]);
        ok = g < N && !taken[g];
        if (ok) {
            taken[g] = true;
            _columnGroup.push_back(g);
        }
    }
    if (!ok) {
        _columnGroup.clear();
        _error = where + "the column header names the networks (" + joined(fields) +
                 "), but the networks given are (" + joined(_networks.groupNames) + ")";
    }
    return ok;
}

bool AlignmentReader::position(const std::string& line, const std::string& where, unsigned lineNo, Alignment& out)
{
    const unsigned N = out.groups;
    std::vector<std::string> fields = splitTabs(line);
    // Every name is followed by a tab, and so is the score: one empty field trails.
    if (fields.size() > N && fields.back().empty())
        fields.pop_back();
    // With two networks, "a<TAB>-<TAB> 0.5<TAB>" leaves three fields and "a<TAB>-<TAB>" two, the
    // score being optional. "a<TAB>" also has two, as its empty field is not dropped, and fails
    // below as an empty name.
    if (fields.size() < N || fields.size() > N + 1 || (fields.size() == N + 1 && !isNumber(fields[N]))) {
        _error = where + "malformed position line: expected " + std::to_string(N) +
                 " tab-separated names (or \"-\") and a score";
        return false;
    }
    for (unsigned c = 0; c < N; ++c) {
        const std::string& nodeName = fields[c];
        const unsigned g = _columnGroup[c];
        const std::string& network = _networks.groupNames[g];
        if (nodeName.empty()) {
            _error = where + "malformed position line: empty name in the column of network \"" + network + "\"";
            return false;
        }
        if (nodeName == "-")
            continue;
        const auto& byName = _networks.nodesByName[g];
        const auto it = byName.find(nodeName);
        if (it == byName.end()) {
            _error = where + "\"" + nodeName + "\" is no node of network \"" + network + "\"";
            return false;
        }
        const unsigned id = it->second->id;
        // Keeping the line number rather than a flag lets the message point to the first
        // occurrence.
        if (_seenOn[g][id] != 0) {
            _error = where + "node \"" + nodeName + "\" of network \"" + network + "\" stands twice (also on line " +
                     std::to_string(_seenOn[g][id]) + ")";
            return false;
        }
        _seenOn[g][id] = lineNo;
        out.Add(g, id);
    }
    out.EndCluster();
    return true;
}
