#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "clusters/ClusterSet.h"

class DataHolder;
class NodeCandidates;
struct NodeMapping;

// What the cluster stage weighs.
struct ClusterParams {
    // Worth of an edge of the node whose two ends' clusters another group joins by an edge,
    // against a similarity of 1 to a member.
    double edgeWeight = 0.5;
    // Share of the other groups of a cluster that must support a member, each by a similarity
    // to one of its members there or by such a conserved edge; a node with no cluster that
    // meets it stays out.
    double support = 0.75;
    // Share of the cluster's members in those groups (with similarity data to the node's) that
    // must be among its similar nodes: a node similar to one member of a large family does not
    // agree with the family, so that clusters of real proteomes do not grow into whole protein
    // families, and a node without orthologs, which the edges alone tie to a cluster, stays out.
    double memberSupport = 0.5;
    // Share of those groups that must hold a similar member (0: no such rule).
    double similaritySupport = 0.0;
    // Members peeled off a cluster form a cluster of their own beside it (its fringe) instead of
    // being left out: nodes that the edges tie to a cluster but that are not similar to enough of
    // its members keep their conserved edges without joining the members they do not agree with.
    bool fringe = true;
    // A cluster whose networks fall into blocks that no conserved edge joins (every edge of the
    // cluster that another network's edge conserves stays inside one block) is split along them:
    // such a cluster is two families of similar sequences, each with its own partners, that the
    // similarity alone merged; the split loses no conserved edge.
    bool split = true;
    // Sweeps over all nodes at most; the stage ends sooner when a sweep moves no node.
    unsigned maxSweeps = 20;
};

// Many-to-many ortholog clusters grown from a one-to-one alignment: the positions are the first
// clusters, then every node in turn moves to the cluster that it is most similar to and shares
// most conserved edges with (the similarity counting the best member of each other group once),
// among its own and those of its similar nodes, provided that it agrees with the cluster as a
// whole (the support of most groups, the similarity to half the members); sweeps repeat until no
// node moves. Then the members that no longer agree are peeled off, the least similar first, into
// a fringe cluster beside their cluster (or left out), and the clusters whose groups no conserved
// edge joins are split along those blocks of groups. Clusters of one group are not kept.
//
// Memory: O(nodes + positions x groups + edges) besides the candidate lists; time per sweep
// O(sum over nodes of candidates x (log candidates + degree x log edges)).
class ClusterBuilder {
public:
    // The similarities come from similar (its candidate lists), the edges from data.
    ClusterBuilder(const DataHolder& data, const NodeCandidates& similar);

    // Clusters of the alignment (one mapping per group, all of one length) into out. Returns the
    // sweeps made.
    unsigned build(const std::vector<NodeMapping>& alignment, const ClusterParams& params, ClusterSet& out);

private:
    static constexpr uint32_t NONE = 0xFFFFFFFFu;

    struct Hit {
        uint32_t cluster;
        uint32_t group;
        float similarity;
    };
    // A pair of clusters joined by an edge, with the mask of the groups whose edges join them.
    struct Link {
        uint64_t key;  // cluster of one end << 32 | cluster of the other
        uint32_t groups;
    };
    // How one node stands to one cluster.
    struct Standing {
        double score = 0.0;
        uint32_t similarGroups = 0;   // groups with a similar member
        uint32_t supportGroups = 0;   // the same or with an edge conserved through them
        unsigned present = 0;         // other groups with a member
        unsigned scoredPresent = 0;   // those of them with similarity data to the node's group
        unsigned scoredMembers = 0;   // members in those groups
        unsigned similarMembers = 0;  // of them, those among the node's similar nodes
    };

    uint32_t& _clusterOf(unsigned g, unsigned id) { return _cluster[_base[g] + id - 1]; }
    // With peeledOff, an edge to a fringe counts as one to the cluster it was peeled off.
    void _collectLinks(const std::vector<uint32_t>* peeledOff = nullptr);
    uint32_t _linkGroups(uint32_t a, uint32_t b) const;
    // Gathers the similar nodes' clusters of node id of group g into _hits, sorted by cluster.
    void _gatherHits(unsigned g, unsigned id);
    // The hits of cluster c: [first, second) of _hits.
    std::pair<size_t, size_t> _hitRange(uint32_t c) const;
    // The standing of node id of group g to cluster c, its similar members being hits[first, last);
    // without its edges when its similar groups are fewer than minSimilarShare of those present
    // (it cannot join then, and the edges are the costly part).
    Standing _standing(unsigned g, unsigned id, uint32_t c, size_t first, size_t last, double edgeWeight,
                       double minSimilarShare) const;
    // One pass over all nodes; the number that moved.
    unsigned _sweep(const ClusterParams& params);
    // Whether a node of that standing may stay in the cluster, and join it.
    static bool _supported(const Standing& s, const ClusterParams& params);
    static bool _agrees(const Standing& s, const ClusterParams& params);
    // The share of the members in groups with similarity data that are similar to the node, or
    // without any, of all groups present that support it.
    static double _share(const Standing& s);
    // The nodes of every cluster: members[start[c], start[c + 1]) are cluster c's, by node index.
    void _membersByCluster(uint32_t length, std::vector<uint32_t>& start, std::vector<uint32_t>& members) const;
    unsigned _groupOf(uint32_t node) const;
    // Takes the members that do not agree with their cluster c off it, the least similar first,
    // until all that remain agree: into its fringe, cluster length + c, or out of all clusters.
    // O(peels x members x candidates) per cluster.
    void _peel(uint32_t length, const ClusterParams& params);
    // Splits the clusters [0, length) along their blocks of groups, the block of most members
    // keeping the cluster and each other one taking a new cluster, whose peeledOff entry copies
    // its cluster's. Returns the new number of clusters.
    uint32_t _split(uint32_t length, std::vector<uint32_t>& peeledOff);
    // Clusters [0, length) into out; peeledOff names, by cluster, the cluster it is the fringe of
    // (NONE for none), which must come before it.
    void _collect(uint32_t length, const std::vector<uint32_t>& peeledOff, ClusterSet& out);

    const DataHolder& _data;
    const NodeCandidates& _similar;
    unsigned _groups;
    std::vector<uint32_t> _base;     // by group: index of its node 1 in _cluster
    std::vector<uint32_t> _cluster;  // by node: its cluster or NONE
    std::vector<uint32_t> _count;    // by cluster * groups + group: members
    std::vector<Link> _links;
    std::vector<Hit> _hits;
};
