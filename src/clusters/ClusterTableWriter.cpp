#include "clusters/ClusterTableWriter.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "clusters/ClusterSet.h"
#include "input/ProteinHolder.h"

void ClusterTableWriter::write(const ClusterSet& clusters, const ProteinHolder& registry, double minConfidence,
                               std::ostream& out)
{
    const std::vector<std::string>& names = registry.groupNames;
    for (size_t g = 0; g < names.size(); ++g)
        out << names[g] << "\t";
    out << "confidence\tnetworks\tnodes\n";
    std::vector<unsigned> order(clusters.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](unsigned a, unsigned b) { return clusters.confidence(a) > clusters.confidence(b); });
    char number[32];
    for (unsigned c : order) {
        if (clusters.confidence(c) < minConfidence)
            continue;
        const ClusterSet::Member* m = clusters.begin(c);
        for (unsigned g = 0; g < names.size(); ++g) {
            if (m == clusters.end(c) || m->group != g)
                out << '-';
            for (bool first = true; m != clusters.end(c) && m->group == g; ++m, first = false)
                out << (first ? "" : ",") << registry.nodesById[g][m->id - 1]->proto->name;
            out << '\t';
        }
        snprintf(number, sizeof(number), "%.3f", clusters.confidence(c));
        out << number << '\t' << clusters.groupCount(c) << '\t' << (clusters.end(c) - clusters.begin(c)) << '\n';
    }
}
