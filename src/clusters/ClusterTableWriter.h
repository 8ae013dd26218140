#pragma once
#include <ostream>
#include <string>
#include <vector>

class ClusterSet;
class ProteinHolder;

// The cluster table: a header of the group names (in group order) and the columns
// "confidence", "networks" and "nodes", then one cluster per line, by falling confidence: per
// group its members' names joined by ",", or "-" for none, then the cluster's confidence (three
// decimals), the number of groups and of nodes in it. Tab-separated. Only clusters of at least
// minConfidence are written.
struct ClusterTableWriter {
    static void write(const ClusterSet& clusters, const ProteinHolder& registry, double minConfidence,
                      std::ostream& out);
};
