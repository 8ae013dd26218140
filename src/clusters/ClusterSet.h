#pragma once
#include <cstdint>
#include <vector>

// Ortholog clusters: each a set of nodes of two or more groups (a group may give several, its
// paralogs), every node in at most one cluster, each cluster with a confidence in [0, 1].
class ClusterSet {
public:
    static constexpr unsigned NONE = 0xFFFFFFFFu;

    struct Member {
        uint32_t group;
        uint32_t id;  // identifier within the group (1 .. n)
    };

    unsigned size() const { return unsigned(_confidence.size()); }
    const Member* begin(unsigned c) const { return _members.data() + _offsets[c]; }
    const Member* end(unsigned c) const { return _members.data() + _offsets[c + 1]; }
    double confidence(unsigned c) const { return _confidence[c]; }
    // The cluster that cluster c is the fringe of (its members were peeled off it), or NONE.
    unsigned fringeOf(unsigned c) const { return _fringeOf[c]; }
    // Number of groups with a member in cluster c (members are sorted by group).
    unsigned groupCount(unsigned c) const;

    void clear();
    // Appends a cluster; its members sorted by group, then identifier.
    void add(const Member* first, const Member* last, double confidence, unsigned fringeOf = NONE);

private:
    std::vector<uint32_t> _offsets{0};
    std::vector<Member> _members;
    std::vector<double> _confidence;
    std::vector<unsigned> _fringeOf;
};
