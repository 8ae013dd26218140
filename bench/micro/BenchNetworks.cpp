/*
 * Builds the settings, node registry and network tables that the micro benchmarks run on, from a
 * data set's manifest and edge lists. get looks the request up in a map that lives as long as the
 * process; on a miss, load reads the manifest, fills the settings, reads the networks and prepares
 * the registry before the data. Callers share the returned object, so a setting changed by one
 * benchmark is seen by the next that asks for the same key.
 */
#include "BenchNetworks.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>
#include <vector>

#include "input/NetworkReader.h"

namespace {

// Network names of a data set, from its manifest "index name nodes edges ..." (# comments).
std::vector<std::string> networkNames(const std::string& dir)
{
    // A missing manifest yields no lines, so load gets an empty list and reports the data set.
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

std::unique_ptr<BenchNetworks> load(const std::string& dataset, bool directed, bool similarities)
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
    // Eight networks give 28 pairs and 1 << 7 = 128 subsets.
    s.groupCount = n;
    s.pairCount = n * (n - 1) / 2;
    s.subsetCount = 1u << ((n - 1) % 32);
    s.noWorkfiles = 1;
    s.forceUndirectedEdges = directed ? 0 : 1;
    nets->registry.SetupGroups(n);
    nets->data.SetupGroups(n);
    for (unsigned g = 0; g < n; ++g) {
        nets->registry.SetGroupName(names[g]);
        if (!NetworkReader::ReadEdgeList(nets->registry, dir + "/networks/" + names[g] + ".el", g))
            return nullptr;
    }
    if (similarities) {
        s.seqSimFiles.resize(s.pairCount);
        s.seqSimFirstGroups.resize(s.pairCount, 0);
        for (unsigned i = 0; i < n; ++i) {
            for (unsigned j = i + 1; j < n; ++j) {
                const std::string file = dir + "/sims/" + names[i] + "-" + names[j] + ".sim";
                // A pair may have no list; its entries then stay as the resize above left them.
                if (!std::ifstream(file).good())
                    continue;
                s.seqSimFiles[nets->data.pairIdx(i, j)] = file;
                s.seqSimFirstGroups[nets->data.pairIdx(i, j)] = i;
            }
        }
        s.weightGED = 0.5;
        s.weightSeqSim = 0.5;
    }
    s.CheckAndApply();
    nets->data.setHolder(&nets->registry);
    if (!nets->registry.Prepare() || !nets->data.Precalc())
        return nullptr;
    return nets;
}

} // namespace

BenchNetworks* BenchNetworks::get(const std::string& dataset, bool directed, bool similarities)
{
    static std::map<std::tuple<std::string, bool, bool>, std::unique_ptr<BenchNetworks>> loaded;
    const auto key = std::make_tuple(dataset, directed, similarities);
    auto it = loaded.find(key);
    // A failed load is stored as null too, so later calls return null without reading the files
    // again.
    if (it == loaded.end())
        it = loaded.emplace(key, load(dataset, directed, similarities)).first;
    return it->second.get();
}
