#pragma once
#include <set>
#include <string>

class ProteinHolder;

// What the readers of pair lists note about names that are no protein of their column's network:
// the distinct names per column, and how many lines name a protein of the other network of the
// pair there instead (a list given with its first-column group the wrong way round).
class UnknownProteins {
public:
    // Notes a name of column 0 or 1 that is not in its network.
    void note(unsigned column, const std::string& name, bool ofOtherNetwork);
    size_t distinct(unsigned column) const { return _names[column].size(); }
    // When most of the dataLines name a protein of the other network in one column, prints that
    // the columns look swapped (group names of column 0 and column 1 given) and returns true.
    bool reportSwapped(const char* reader, const std::string& file, unsigned dataLines, const std::string& firstGroup,
                       const std::string& secondGroup) const;

private:
    std::set<std::string> _names[2];
    unsigned _ofOther[2] = {0, 0};
};
