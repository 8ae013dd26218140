#include "precalc/MemoryEstimate.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "input/ProteinHolder.h"
#include "util/FastMatrix.h"
#include "util/tools.h"

MemoryEstimate MemoryEstimate::Of(const ProteinHolder& registry, const UserSettings& settings)
{
    const unsigned groups = settings.groupCount;
    MemoryEstimate e;
    if (groups == 0)
        return e;
    std::vector<double> nodes(groups, 0.0), padded(groups, 0.0);
    for (unsigned g = 0; g < groups && g < registry.nodesByName.size(); ++g) {
        nodes[g] = double(registry.nodesByName[g].size());
        padded[g] = double(size_t(1) << fastMatrixShiftFor(uint32_t(nodes[g] + 1)));
    }
    double largestPair = 0.0, largestGroup = 0.0, length = 0.0, pairs = 0.0;
    for (unsigned g = 0; g < groups; ++g) {
        // Edges and non-edges, row- and column-wise; the reader's matrix until it is transferred.
        e.tables += 4.0 * padded[g] * (nodes[g] + 1);
        largestGroup = std::max(largestGroup, (nodes[g] + 1) * (nodes[g] + 1));
        length = std::max(length, nodes[g]);
    }
    // Per pair: the combined table and the BLAST lookup (all pairs held until the combined
    // tables exist), and each node-similarity table the inputs ask for.
    const bool greedy = settings.evo_greedyInitOnInit != 0 || settings.evo_greedyInitPerRound > 0;
    for (unsigned i = 0; i < groups; ++i) {
        for (unsigned j = i + 1; j < groups; ++j) {
            const double table = padded[i] * (nodes[j] + 1) * sizeof(double);
            const unsigned p = pairIndex(i, j, groups);
            const bool listed = p < settings.seqSimFiles.size() && !settings.seqSimFiles[p].empty();
            const unsigned kinds = 2 + listed + registry.hasGraphletSigs + registry.useNodeDegreeDistance + 2 * greedy;
            e.tables += kinds * table;
            largestPair = std::max(largestPair, (nodes[i] + 1) * (nodes[j] + 1) * sizeof(double));
            pairs += 1;
        }
    }
    // The plain copy of a list or signature table while it is read, and the reader's matrix.
    e.tables += largestPair + largestGroup;
    // Mappings, node pointers and indexes per group, a position score cache per pair.
    e.perAgent = length * (sizeof(double) + groups * 16.0 + pairs * 9.0) + double(size_t(1) << (groups - 1)) * 24.0;
    e.agents = 4.5 * settings.maxAgents;
    return e;
}
