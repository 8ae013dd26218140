#pragma once
#include <string>
#include <vector>

class DataHolder;
class ProteinHolder;
class UserSettings;

namespace korvel_test {

// Sizes the settings, the registry and, when given, the data holder for the named groups, as
// the group-count and group-name commands leave them: the group and pair counts, one named
// group and one empty BLAST matrix per pair in the registry, the holder's tables and its link
// to the registry.
void setupGroups(UserSettings& settings, ProteinHolder& registry, const std::vector<std::string>& names,
                 DataHolder* data = nullptr);
// prefix + "0", prefix + "1", ...
std::vector<std::string> numberedGroups(const std::string& prefix, unsigned count);

} // namespace korvel_test
