/*
 * Derives the counts that follow from the number of groups, and splits and checks a line of group
 * names.
 */
#include "config/GroupLayout.h"

#include "util/tools.h"

void GroupLayout::SetGroupCount(unsigned n)
{
    groupCount = n;
    pairCount = n * (n - 1) / 2;
    // 4 groups give 8; the remainder keeps the shift below 32 bits.
    subsetCount = 1u << ((n - 1) % 32);
}

std::vector<std::string> GroupLayout::SplitGroupNames(const std::string& line)
{
    std::vector<std::string> names;
    size_t pos = 0;
    for (;;) {
        const size_t blank = line.find(' ', pos);
        // Adjacent or trailing blanks yield empty names, and an empty line yields one.
        names.push_back(line.substr(pos, blank == std::string::npos ? std::string::npos : blank - pos));
        if (blank == std::string::npos)
            return names;
        pos = blank + 1;
    }
}

// Returns the first problem found as a message, or an empty string when the names pass.
std::string GroupLayout::CheckGroupNames(const std::vector<std::string>& names, unsigned count)
{
    if (names.size() != count)
        return std::to_string(names.size()) + " group names for " + std::to_string(count) + " groups";
    for (size_t i = 0; i < names.size(); ++i) {
        if (!isNameWord(names[i]))
            return "group name \"" + names[i] + "\" is not one word of printable characters";
        for (size_t j = 0; j < i; ++j)
            if (names[j] == names[i])
                return "group name \"" + names[i] + "\" stands twice";
    }
    return "";
}
