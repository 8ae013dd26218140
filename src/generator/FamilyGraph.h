#pragma once
#include <cstddef>
#include <utility>
#include <vector>

// Undirected simple graph whose nodes remember the ancestral node they descend
// from. Removed nodes leave a dead slot until Compacted(), so node indices stay
// valid while a branch of the family evolves. Adjacency lists are kept sorted:
// membership is a binary search, a random neighbour one index.
class FamilyGraph {
public:
    // Appends a live node without edges; returns its index.
    unsigned AddNode(unsigned ancestor);
    // False for a self-loop, a dead end point or an edge already present.
    bool AddEdge(unsigned u, unsigned v);
    bool RemoveEdge(unsigned u, unsigned v);
    // Drops the node and its edges; its slot stays dead.
    void RemoveNode(unsigned u);
    bool HasEdge(unsigned u, unsigned v) const;

    unsigned slotCount() const { return unsigned(_ancestor.size()); }
    unsigned nodeCount() const { return _alive; }
    size_t edgeCount() const { return _edges; }
    bool alive(unsigned u) const { return _isAlive[u]; }
    unsigned ancestor(unsigned u) const { return _ancestor[u]; }
    unsigned degree(unsigned u) const { return unsigned(_adjacency[u].size()); }
    const std::vector<unsigned>& neighbors(unsigned u) const { return _adjacency[u]; }

    // Every edge once, as (u, v) with u < v, in index order.
    std::vector<std::pair<unsigned, unsigned>> Edges() const;
    // Indices of the live nodes in index order.
    std::vector<unsigned> LiveNodes() const;
    // The same graph without dead slots; live nodes keep their relative order.
    FamilyGraph Compacted() const;

    unsigned MaxDegree() const;
    // Mean local clustering coefficient over the live nodes (nodes of degree < 2 count 0).
    double AverageClustering() const;
    // Edges over node pairs: the clustering a random graph of this density would have.
    double Density() const;

private:
    std::vector<unsigned> _ancestor;
    std::vector<bool> _isAlive;
    std::vector<std::vector<unsigned>> _adjacency;
    unsigned _alive = 0;
    size_t _edges = 0;
};

// About the largest degree a random graph of n nodes and this mean degree has:
// the smallest k for which fewer than one node is expected above k (Poisson degrees).
unsigned RandomGraphMaxDegree(unsigned n, double meanDegree);
