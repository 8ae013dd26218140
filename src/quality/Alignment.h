#pragma once
#include <cstddef>
#include <utility>
#include <vector>

// A multiple alignment as clusters of nodes (network, identifier), networks in group order. A
// cluster of a one-to-one alignment (a korvel result) holds at most one node per network; a
// cluster of other aligners may hold several. A node stands in at most one cluster; nodes the
// file does not list stand in none.
struct Alignment {
    unsigned groups = 0;
    // Position or cluster lines read, empty ones included.
    size_t lines = 0;
    // Cluster c holds members[start[c] .. start[c + 1]).
    std::vector<size_t> start{0};
    std::vector<std::pair<unsigned, unsigned>> members;

    size_t clusterCount() const { return start.size() - 1; }
    void Reset(unsigned groupCount)
    {
        groups = groupCount;
        lines = 0;
        start.assign(1, 0);
        members.clear();
    }
    void Add(unsigned group, unsigned id) { members.emplace_back(group, id); }
    // Closes the cluster of the members added since the last call; a line without nodes makes none.
    void EndCluster()
    {
        ++lines;
        if (members.size() > start.back())
            start.push_back(members.size());
    }
};
