#include "BenchNetworks.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Network names of a data set, from its manifest "index name nodes edges ..." (# comments).
std::vector<std::string> networkNames(const std::string& dir)
{
    std::ifstream manifest(dir + "/networks.txt");
    std::vector<std::string> names;
    std::string line;
    while (std::getline(manifest, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string index, name;
        if (fields >> index >> name)
            names.push_back(name);
    }
    return names;
}

std::unique_ptr<BenchNetworks> load(const std::string& dataset, bool directed)
{
    const std::string dir = std::string(KORVEL_SHARED_DATA_DIR) + "/" + dataset;
    const std::vector<std::string> names = networkNames(dir);
    if (names.size() < 2) {
        std::fprintf(stderr, "bench: data set %s not found under %s\n", dataset.c_str(), KORVEL_SHARED_DATA_DIR);
        return nullptr;
    }
    auto nets = std::make_unique<BenchNetworks>();
    UserSettings& s = nets->settings;
    const unsigned n = unsigned(names.size());
    s.groupCount = n;
    s.pairCount = n * (n - 1) / 2;
    s.subsetCount = 1u << ((n - 1) % 32);
    s.noWorkfiles = 1;
    s.forceUndirectedEdges = directed ? 0 : 1;
    nets->registry.SetupGroups(n);
    nets->data.SetupGroups(n);
    for (unsigned g = 0; g < n; ++g) {
        nets->registry.SetGroupName(names[g]);
        if (!nets->registry.ReadNetworkEdgelist(dir + "/networks/" + names[g] + ".el", g))
            return nullptr;
    }
    s.CheckAndApply();
    nets->data.holder = &nets->registry;
    if (!nets->registry.Prepare() || !nets->data.Precalc())
        return nullptr;
    return nets;
}

} // namespace

BenchNetworks* BenchNetworks::get(const std::string& dataset, bool directed)
{
    static std::map<std::pair<std::string, bool>, std::unique_ptr<BenchNetworks>> loaded;
    const auto key = std::make_pair(dataset, directed);
    auto it = loaded.find(key);
    if (it == loaded.end())
        it = loaded.emplace(key, load(dataset, directed)).first;
    return it->second.get();
}
