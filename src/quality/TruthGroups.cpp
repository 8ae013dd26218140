/*
 * Reads orthology groups and labels the nodes of the networks with group indexes. Both readers end
 * in the stream version, which resets the tables, then handles each data line twice: once to judge
 * whether it looks like an ortholog pair, once to assign its members. A node keeps one label, and
 * a second, different group ends the read. After a failed parse the labels set so far remain, so
 * they are usable only when Read returned true.
 */
#include "quality/TruthGroups.h"

#include <fstream>
#include <map>
#include <sstream>

#include "util/tools.h"

bool TruthGroups::Read(const std::string& file, const ProteinHolder& networks)
{
    std::ifstream in(file);
    if (!in) {
        _error = file + ": cannot open truth file";
        return false;
    }
    return Read(in, file, networks);
}

bool TruthGroups::Read(std::istream& in, const std::string& name, const ProteinHolder& networks)
{
    const unsigned N = unsigned(networks.groupNames.size());
    _labels.assign(N, {});
    _labelLine.assign(N, {});
    for (unsigned g = 0; g < N; ++g) {
        _labels[g].assign(networks.nodesById[g].size() + 1, NONE);
        _labelLine[g].assign(networks.nodesById[g].size() + 1, 0);
    }
    _groupIds.clear();
    _annotated = _unknownNames = 0;
    // A group id on several lines is one group.
    std::map<std::string, int> indexOf;

    // Lines of two names whose first is a protein: a list of ortholog pairs, not of groups. Such
    // a list is refused, also where it put a protein into two groups before its end.
    unsigned dataLines = 0, pairLines = 0;
    // Refuses when more than half of the data lines look like pairs: 3 of 4 is refused, 2 of 4 is
    // accepted, and so is input without data lines. A refusal replaces any message already in
    // _error.
    auto looksLikePairs = [&] {
        if (dataLines == 0 || 2ull * pairLines <= dataLines)
            return false;
        _error = name + ": looks like a list of ortholog pairs (" + std::to_string(pairLines) + " of " +
                 std::to_string(dataLines) +
                 " lines hold two names, the first a protein of a network); --truth takes orthology groups, one "
                 "per line: a group id, then its member proteins, and --truth-pairs such pairs";
        return true;
    };
    std::string line;
    for (unsigned lineNo = 1; std::getline(in, line); ++lineNo) {
        chompNewline(line);
        std::istringstream words(line);
        std::string groupId;
        if (!(words >> groupId) || groupId[0] == '#')
            continue;
        ++dataLines;
        {
            // A second stream over the same line, so that words stays just behind the group id for
            // the member loop.
            std::istringstream fields(line);
            std::string first, second, more;
            fields >> first >> second;
            fixProteinName(first);
            // Exactly two words count. The break below keeps a name found in several networks from
            // counting its line more than once.
            if (!second.empty() && !(fields >> more))
                for (unsigned g = 0; g < N; ++g)
                    if (networks.nodesByName[g].count(first)) {
                        ++pairLines;
                        break;
                    }
        }
        // emplace leaves a known id unchanged and returns its old index, so a group may continue
        // on a later line. The index equals the id's position in _groupIds, which the conflict
        // message relies on.
        const auto ins = indexOf.emplace(groupId, int(_groupIds.size()));
        if (ins.second)
            _groupIds.push_back(groupId);
        const int label = ins.first->second;
        std::string member;
        while (words >> member) {
            fixProteinName(member);
            bool found = false;
            for (unsigned g = 0; g < N; ++g) {
                const auto it = networks.nodesByName[g].find(member);
                if (it == networks.nodesByName[g].end())
                    continue;
                found = true;
                const unsigned id = it->second->id;
                int& slot = _labels[g][id];
                // Repeating a protein within its own group is accepted, and the NONE test below
                // keeps it from being counted twice.
                if (slot != NONE && slot != label) {
                    _error = name + ":" + std::to_string(lineNo) + ": protein \"" + member + "\" of network \"" +
                             networks.groupNames[g] + "\" is already in group \"" + _groupIds[size_t(slot)] +
                             "\" (line " + std::to_string(_labelLine[g][id]) + ")";
                    // Called for its message only: if the lines so far look mostly like pairs,
                    // that explanation replaces the conflict just written. The read fails either
                    // way.
                    looksLikePairs();
                    return false;
                }
                if (slot == NONE) {
                    slot = label;
                    _labelLine[g][id] = lineNo;
                    ++_annotated;
                }
            }
            // Counted after all networks were tried, once per occurrence, so a name repeated in
            // the input adds up.
            _unknownNames += !found;
        }
    }
    return !looksLikePairs();
}
