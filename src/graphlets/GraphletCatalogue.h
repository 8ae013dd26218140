#pragma once
#include <cstdint>
#include <utility>
#include <vector>

// A graph of at most five vertices, one byte of adjacency bits per vertex. Where a root is meant,
// it is vertex 0.
struct SmallGraph {
    static const unsigned MAX_NODES = 5;
    unsigned n = 0;
    uint64_t rows = 0;

    unsigned Adj(unsigned v) const { return unsigned(rows >> (8 * v) & 0xFFu); }
    bool HasEdge(unsigned a, unsigned b) const { return (Adj(a) >> b & 1u) != 0; }
    void AddEdge(unsigned a, unsigned b) { rows |= uint64_t(1) << (8 * a + b) | uint64_t(1) << (8 * b + a); }
    unsigned EdgeCount() const;
    bool Connected() const;
    bool operator==(const SmallGraph& o) const { return n == o.n && rows == o.rows; }
};

// The 30 graphlets of 2 to 5 nodes and their 73 node orbits, numbered as the signature files
// that --grsig reads: orbit 0 is the end of an edge, 1 and 2 the end and middle of a path of
// three nodes, 3 a triangle corner, ..., 72 a corner of the five-clique. An orbit is a class of
// rooted graphs: the graphlet together with the node that plays that part.
class GraphletCatalogue {
public:
    static const unsigned ORBITS = 73;
    static const int NO_ORBIT = -1;

    // Built on first use (a few milliseconds), read-only afterwards and safe to share between threads.
    static const GraphletCatalogue& Get();

    // Orbit of vertex v of g, or NO_ORBIT when g is not connected. O(1).
    int OrbitOf(const SmallGraph& g, unsigned v) const
    {
        return _orbitTable[(g.n * 1024u + edgeCode(g)) * SmallGraph::MAX_NODES + v];
    }
    // The graphlet of orbit k with a node of that orbit as vertex 0.
    const SmallGraph& Pattern(unsigned k) const { return _patterns[k]; }
    // Injective maps of Pattern(k) onto Pattern(j) that keep every edge and send vertex 0 to vertex
    // 0 (both of the same size): how often one induced occurrence of orbit j contains orbit k as
    // a subgraph. Zero unless Pattern(j) has at least as many edges; for j = k the automorphisms
    // fixing the root.
    unsigned Embeddings(unsigned k, unsigned j) const { return _embeddings[k * ORBITS + j]; }
    // For every way of merging non-adjacent vertices of Pattern(k) (at least one merge), the orbit
    // of the merged graph at the root's class, with the number of such ways.
    const std::vector<std::pair<unsigned, unsigned>>& Quotients(unsigned k) const { return _quotients[k]; }

private:
    GraphletCatalogue();
    static unsigned edgeCode(const SmallGraph& g);
    void buildOrbitTable();
    void buildEmbeddings();
    void buildQuotients();

    std::vector<SmallGraph> _patterns;
    std::vector<int8_t> _orbitTable;
    std::vector<unsigned> _embeddings;
    std::vector<std::vector<std::pair<unsigned, unsigned>>> _quotients;
};
