#pragma once
#include <istream>
#include <string>
#include <vector>

#include "input/ProteinHolder.h"

// Functional-orthology groups: one group per line, a group id followed by its
// member protein names (blank or tab separated). A group may hold several
// proteins of one network; a name stands for the node of that name in every
// network that has one. Proteins in no group are unannotated.
class TruthGroups {
public:
    static constexpr int NONE = -1;

    // False with "file:line: what" in error() when a protein is put into two
    // different groups. Names that are no node of any network are counted, not rejected.
    bool Read(const std::string& file, const ProteinHolder& networks);
    bool Read(std::istream& in, const std::string& name, const ProteinHolder& networks);

    // Group index of node id of network g, or NONE.
    int label(unsigned g, unsigned id) const { return _labels[g][id]; }
    size_t groupCount() const { return _groupIds.size(); }
    size_t annotatedNodes() const { return _annotated; }
    size_t unknownNames() const { return _unknownNames; }
    const std::string& error() const { return _error; }

private:
    std::vector<std::vector<int>> _labels;
    // _labelLine[g][id]: line that annotated the node, for the error message.
    std::vector<std::vector<unsigned>> _labelLine;
    std::vector<std::string> _groupIds;
    size_t _annotated = 0;
    size_t _unknownNames = 0;
    std::string _error;
};
