#pragma once
#include <string>
#include <vector>

// The number of groups (networks) and the counts that follow from it; set once by --grnum or GRPNUM.
struct GroupLayout {
    static constexpr unsigned MIN_GROUPS = 2;
    static constexpr unsigned MAX_GROUPS = 32;

    unsigned groupCount = 0;
    unsigned pairCount = 0;
    unsigned subsetCount = 0;

    // Sets the group count and the pair and subset counts that follow from it.
    void SetGroupCount(unsigned n);

    // The names of a GRPNAMES line: split at every blank, so that a second blank, a blank at an
    // end or a tab gives a name that CheckGroupNames refuses.
    static std::vector<std::string> SplitGroupNames(const std::string& line);
    // Why the names cannot name count groups (as many names as groups, each one word of
    // printable characters, none twice), or "" when they can.
    static std::string CheckGroupNames(const std::vector<std::string>& names, unsigned count);
};
