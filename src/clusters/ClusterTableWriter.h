#pragma once
#include <ostream>
#include <string>
#include <vector>

class ClusterSet;
class ProteinHolder;

// The cluster table: a header of the group names (in group order) and the columns "cluster",
// "confidence", "networks", "nodes" and "fringeOf", then one cluster per line in the written order:
// per group its members' names joined by ",", or "-" for none, then the cluster's id, its
// confidence (three decimals), the number of groups and of nodes in it, and for a fringe the id of
// the cluster it was peeled off ("-" for other clusters and where that one is not written).
// Tab-separated.
struct ClusterTableWriter {
    // The clusters a table holds, in its order: those of at least minConfidence, by falling
    // confidence. A cluster's id is its place here, from 1, so that it is the same whatever the
    // threshold (which only cuts the tail).
    static std::vector<unsigned> writtenOrder(const ClusterSet& clusters, double minConfidence);
    static void write(const ClusterSet& clusters, const std::vector<unsigned>& order, const ProteinHolder& registry,
                      std::ostream& out);
};
