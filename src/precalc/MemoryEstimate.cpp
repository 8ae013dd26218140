#include "precalc/MemoryEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sys/stat.h>
#include <vector>

#include "input/ProteinHolder.h"
#include "precalc/DataHolder.h"
#include "precalc/PairScoreTable.h"
#include "util/tools.h"

namespace {

// Bytes a similarity list spends per line in the files seen so far (two names and a score):
// the listed pairs are counted from the file's size, without reading it.
const double LIST_BYTES_PER_LINE = 24.0;
// The registry's node objects: a node with its name and lists, and each end of an edge in the
// neighbour sets and identifier lists.
const double NODE_BYTES = 256.0;
const double EDGE_END_BYTES = 150.0;

double listedPairs(const UserSettings& settings, unsigned pair)
{
    if (pair >= settings.seqSimFiles.size() || settings.seqSimFiles[pair].empty())
        return 0.0;
    struct stat info;
    if (stat(settings.seqSimFiles[pair].c_str(), &info) != 0)
        return 0.0;
    return double(info.st_size) / LIST_BYTES_PER_LINE;
}

// One pair table in the form the preparation will choose for it.
double tableBytes(uint32_t w, uint32_t h, double listed, bool dense)
{
    const size_t count = size_t(listed);
    return double(dense || PairScoreTable::prefersDense(w, h, count) ? PairScoreTable::denseBytes(w, h)
                                                                       : PairScoreTable::sparseBytes(w, h, count));
}

} // namespace

MemoryEstimate MemoryEstimate::Of(const ProteinHolder& registry, const UserSettings& settings)
{
    const unsigned groups = settings.groupCount;
    MemoryEstimate e;
    if (groups == 0)
        return e;
    std::vector<double> nodes(groups, 0.0);
    double length = 0.0;
    for (unsigned g = 0; g < groups && g < registry.nodesByName.size(); ++g) {
        double ends = 0.0;
        for (const auto& named : registry.nodesByName[g])
            ends += double(named.second->neighbors.size());
        nodes[g] = double(registry.nodesByName[g].size());
        length = std::max(length, nodes[g]);
        // The node objects, and the adjacency rows the edit counts read.
        e.tables += nodes[g] * NODE_BYTES + ends * EDGE_END_BYTES + 4.0 * (nodes[g] + 2.0) + 4.0 * ends;
    }
    // Per pair, each table the inputs ask for, dense or as its listed pairs; a graphlet table
    // lists every node's best partners, and a combined table lists those of its terms.
    const bool greedy = settings.evo_greedyInitOnInit != 0 || settings.evo_greedyInitPerRound > 0;
    double largestList = 0.0, pairs = 0.0;
    for (unsigned i = 0; i < groups; ++i) {
        for (unsigned j = i + 1; j < groups; ++j) {
            const uint32_t w = uint32_t(nodes[i]) + 1, h = uint32_t(nodes[j]) + 1;
            const double listed = listedPairs(settings, pairIndex(i, j, groups));
            const bool sigs = registry.hasGraphletSigs;
            const double candidates = sigs ? DataHolder::graphletCandidatePairs(w, h) : 0.0;
            e.tables += tableBytes(w, h, listed + candidates, registry.hasBLAST);
            if (listed > 0)
                e.tables += tableBytes(w, h, listed, false);
            if (registry.hasBLAST)
                e.tables += tableBytes(w, h, 0.0, true);
            if (sigs)
                e.tables += tableBytes(w, h, candidates, false);
            if (registry.useNodeDegreeDistance)
                e.tables += tableBytes(w, h, 0.0, false);
            if (greedy)
                e.tables += 2.0 * tableBytes(w, h, 0.0, true);
            largestList = std::max(largestList, listed);
            pairs += 1;
        }
    }
    // A list while it is read: its lines, then the work file's payload.
    e.tables += largestList * 28.0;
    // A mapping per group (the index only while the agent is made), a position score cache per
    // pair (floats unless the pair sums weigh into the final score or exact scores are asked for,
    // 16 bits with compact scores).
    const double cached = settings.widePositionScores()     ? sizeof(double)
                          : settings.compactPositionCache() ? sizeof(uint16_t)
                                                            : sizeof(float);
    // With releasePositionScores only the agents drawn as parents since they were made keep
    // their scores: about 55 % of those alive in the runs measured. Shared, an agent's scores
    // are a pointer per block of 16 and the blocks it does not share with another agent: about
    // a third of them in the runs measured.
    const bool shared = settings.sharePositionScores && !settings.releasePositionScores;
    const double keeping = settings.releasePositionScores ? 0.55 : shared ? 0.35 : 1.0;
    const double blockTables = shared ? pairs * std::ceil(length / 16.0) * sizeof(void*) : 0.0;
    e.perAgent = length * (groups * 4.0 + keeping * pairs * cached) + blockTables +
                 double(size_t(1) << (groups - 1)) * 24.0;
    e.agents = 4.5 * settings.maxAgents;
    return e;
}
