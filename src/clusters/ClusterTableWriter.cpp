/*
 * Ranks the clusters by confidence and prints them as table rows. The indices from writtenOrder
 * are what write expects; write applies no threshold of its own and numbers the rows by their
 * place in that order.
 */
#include "clusters/ClusterTableWriter.h"

#include <algorithm>
#include <cstdio>

#include "clusters/ClusterSet.h"
#include "input/ProteinHolder.h"

std::vector<unsigned> ClusterTableWriter::writtenOrder(const ClusterSet& clusters, double minConfidence)
{
    std::vector<unsigned> order;
    for (unsigned c = 0; c < clusters.size(); ++c)
        if (clusters.confidence(c) >= minConfidence)
            order.push_back(c);
    // Stable, so that clusters of equal confidence keep their order in the set and with it their
    // ids.
    std::stable_sort(order.begin(), order.end(),
                     [&](unsigned a, unsigned b) { return clusters.confidence(a) > clusters.confidence(b); });
    return order;
}

void ClusterTableWriter::write(const ClusterSet& clusters, const std::vector<unsigned>& order,
                               const ProteinHolder& registry, std::ostream& out)
{
    const std::vector<std::string>& names = registry.groupNames;
    for (size_t g = 0; g < names.size(); ++g)
        out << names[g] << "\t";
    out << "cluster\tconfidence\tnetworks\tnodes\tfringeOf\n";
    // The id of every written cluster by its index in the set, 0 for none.
    std::vector<size_t> id(clusters.size(), 0);
    for (size_t k = 0; k < order.size(); ++k)
        id[order[k]] = k + 1;
    char number[32];
    for (size_t k = 0; k < order.size(); ++k) {
        const unsigned c = order[k];
        const ClusterSet::Member* m = clusters.begin(c);
        // The pointer m runs on across the group columns in a single pass, which needs members
        // sorted by group: one out of order would stop it, leaving "-" in the remaining columns.
        for (unsigned g = 0; g < names.size(); ++g) {
            if (m == clusters.end(c) || m->group != g)
                out << '-';
            for (bool first = true; m != clusters.end(c) && m->group == g; ++m, first = false)
                out << (first ? "" : ",") << registry.nodesById[g][m->id - 1]->proto->name;
            out << '\t';
        }
        snprintf(number, sizeof(number), "%.3f", clusters.confidence(c));
        out << k + 1 << '\t' << number << '\t' << clusters.groupCount(c) << '\t'
            << (clusters.end(c) - clusters.begin(c)) << '\t';
        const unsigned core = clusters.fringeOf(c);
        // NONE must be ruled out first, as it would index far past the end of id.
        if (core != ClusterSet::NONE && id[core])
            out << id[core];
        else
            out << '-';
        out << '\n';
    }
}
