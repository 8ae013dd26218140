/*
 * Turns each network edge between two written clusters into a (source, target, group) record, then
 * sorts the records so that those of one cluster pair lie together, equal groups side by side, and
 * prints one line per run. Cluster ids are places in the given order plus one, so they match the
 * cluster table only when both are written from the same order.
 */
#include "clusters/ClusterEdgeTableWriter.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "clusters/ClusterSet.h"
#include "input/Node.h"
#include "input/ProteinHolder.h"

namespace {

struct Link {
    uint32_t source, target, group;
    bool operator<(const Link& o) const
    {
        return std::tie(source, target, group) < std::tie(o.source, o.target, o.group);
    }
};

} // namespace

void ClusterEdgeTableWriter::write(const ClusterSet& clusters, const std::vector<unsigned>& order,
                                   const ProteinHolder& registry, std::ostream& out)
{
    const std::vector<std::string>& names = registry.groupNames;
    // The id of every node's written cluster, 0 for none, by group and node identifier.
    std::vector<std::vector<uint32_t>> clusterOf(names.size());
    // Identifiers start at 1, so the extra element makes the largest one a valid index.
    for (size_t g = 0; g < names.size(); ++g)
        clusterOf[g].assign(registry.nodesById[g].size() + 1, 0);
    for (size_t k = 0; k < order.size(); ++k)
        for (const ClusterSet::Member* m = clusters.begin(order[k]); m != clusters.end(order[k]); ++m)
            clusterOf[m->group][m->id] = uint32_t(k + 1);

    // Every edge once, from its end in the lower cluster.
    std::vector<Link> links;
    for (size_t g = 0; g < names.size(); ++g)
        for (const ProteinNode* node : registry.nodesById[g]) {
            const uint32_t a = clusterOf[g][node->id];
            if (!a)
                continue;
            for (const Node* n : node->neighbors) {
                const uint32_t b = clusterOf[g][static_cast<const ProteinNode*>(n)->id];
                // Also drops ends without a cluster (b = 0). Of an edge between clusters 2 and 5,
                // only the visit from 2 adds a link.
                if (b > a)
                    links.push_back({a, b, uint32_t(g)});
            }
        }
    std::sort(links.begin(), links.end());

    out << "source\ttarget\tconserved\tnetworks\tedges\n";
    for (size_t i = 0; i < links.size();) {
        size_t j = i;
        unsigned networks = 0;
        std::string joined;
        // Counts a network at each change of group, which relies on the sort: links of groups 0,
        // 0, 2 give 2 networks and, as j - i, 3 edges.
        for (; j < links.size() && links[j].source == links[i].source && links[j].target == links[i].target; ++j)
            if (j == i || links[j].group != links[j - 1].group) {
                ++networks;
                joined += (joined.empty() ? "" : ",") + names[links[j].group];
            }
        out << links[i].source << '\t' << links[i].target << '\t' << networks << '\t' << joined << '\t' << j - i
            << '\n';
        i = j;
    }
}
