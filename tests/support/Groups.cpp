/*
 * Sizes the settings, the registry and the optional data holder from one list of names, so their
 * group counts agree.
 */
#include "support/Groups.h"

#include "config/UserSettings.h"
#include "input/ProteinHolder.h"
#include "precalc/DataHolder.h"

namespace korvel_test {

void setupGroups(UserSettings& settings, ProteinHolder& registry, const std::vector<std::string>& names,
                 DataHolder* data)
{
    const unsigned n = unsigned(names.size());
    settings.SetGroupCount(n);
    registry.SetupGroups(n);
    for (const std::string& name : names)
        registry.SetGroupName(name);
    // Must follow SetGroupCount, which settles pairCount. Each unordered pair of groups gets one
    // matrix: three for three groups, six for four.
    registry.blastMatrices.resize(settings.pairCount);
    if (data) {
        data->SetupGroups(n);
        data->setHolder(&registry);
    }
}

std::vector<std::string> numberedGroups(const std::string& prefix, unsigned count)
{
    std::vector<std::string> names;
    for (unsigned g = 0; g < count; ++g)
        names.push_back(prefix + std::to_string(g));
    return names;
}

} // namespace korvel_test
