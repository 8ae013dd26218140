#pragma once
#include <ostream>
#include <vector>

class ClusterSet;
class ProteinHolder;

// The network of the written clusters, for graph tools: a header line ("source", "target",
// "conserved", "networks", "edges"), then one line per pair of clusters that an edge of some
// network joins: the two cluster ids of the cluster table (the lower first), how many networks
// join them and their names (joined by ","), and the number of edges between the two clusters'
// members summed over the networks. Edges within a cluster and edges to nodes of no written
// cluster are left out. Time O(edges log edges), memory O(nodes + edges).
struct ClusterEdgeTableWriter {
    // order: the written clusters, as ClusterTableWriter::writtenOrder gives them.
    static void write(const ClusterSet& clusters, const std::vector<unsigned>& order, const ProteinHolder& registry,
                      std::ostream& out);
};
