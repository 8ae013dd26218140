#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

// The 73 node-orbit counts of the graphlets of 2 to 5 nodes (numbered as in GraphletCatalogue)
// of every node of an undirected simple graph: o_k(x) is the number of node sets holding x whose
// induced subgraph is the graphlet of orbit k, with x in the place of orbit k.
//
// How: for the rooted pattern P_k (orbit k's graphlet, rooted at a node of orbit k), hom_k(x)
// counts all maps of P_k's vertices to nodes that send the root to x and every edge to an edge,
// whether or not vertices coincide. Such counts factor over the blocks of P_k (the biconnected
// parts), and each block at the root is a sum over edges, triangles or 2-walks around x of
// products of per-node and per-edge tables, so hubs cost their degree times their triangles, not
// the number of graphlets they sit in. Grouping the maps by the vertices they merge gives
// hom_k = inj_k + Σ over merges of inj of the smaller merged pattern, so the injective counts
// follow smallest first; and inj_k(x) = Σ_j Embeddings(k, j) · o_j(x) over the orbits j of the
// same size, a triangular system solved from the densest graphlet down.
//
// All arithmetic is modulo 2^64. The results are exact while the injective counts, at most 24
// times the sum of a node's orbit counts of one graphlet size, stay below 2^64.
class OrbitCounter {
public:
    static const unsigned ORBITS = 73;

    // n nodes numbered 0..n-1; repeated edges and self-loops are ignored. Memory O(n + edges +
    // triangles).
    OrbitCounter(unsigned n, const std::vector<std::pair<unsigned, unsigned>>& edges);

    // Called with the work units done since the last call, from one thread at a time.
    typedef std::function<void(uint64_t)> Progress;
    // The units Count reports in all.
    uint64_t ProgressTotal() const;
    // counts[x * ORBITS + k] = o_k(x). threads 0: one per processor. Time about
    // Σ_v deg(v) · (deg(v) + triangles at v), plus per node the degree sum of its 2-hop
    // neighbourhood, plus per triangle and per K4 the triangles on its edges; memory one table of
    // n counts per orbit and per kernel term (128 in all) plus O(n + edges) per thread.
    void Count(unsigned threads, std::vector<uint64_t>& counts, const Progress& progress = Progress());

private:
    // A common neighbour w of the edge in slot s = (u -> v): near = slot (u -> w), far = (v -> w).
    struct Corner {
        uint32_t node;
        uint32_t near;
        uint32_t far;
    };
    // One block of a pattern at its root: the kernel that counts it and the orbits whose hom
    // tables weight its other vertices (-1: nothing hangs there).
    struct Term {
        int kernel;
        int weight[3];
        bool operator<(const Term& o) const
        {
            return std::tie(kernel, weight[0], weight[1], weight[2]) <
                   std::tie(o.kernel, o.weight[0], o.weight[1], o.weight[2]);
        }
    };
    // The blocks a pattern can have at its root, each with the vertex numbering its counting code
    // assumes (root 0). Blocks of up to four vertices may carry weights on their other vertices;
    // a five-vertex block is the whole pattern.
    enum Kernel {
        EDGE,
        TRIANGLE,
        SQUARE,        // slots 1, 3 next to the root, 2 opposite
        DIAMOND_WIDE,  // root and slot 1 of degree 3
        DIAMOND_TIP,   // root of degree 2, slot 3 the other tip
        CLIQUE4,
        CYCLE5,
        K23_TWO,       // complete bipartite 2 + 3, root on the side of two
        K23_THREE,     // root on the side of three
        HOUSE_APEX,    // square with a roof: the top of the roof
        HOUSE_EAVE,    // a corner of both the roof and the square
        HOUSE_FLOOR,   // a corner of the square only
        BOOK_SPINE,    // three triangles on one edge: an end of that edge
        BOOK_PAGE,
        GEM_HUB,       // a path of four joined to one more vertex: that vertex
        GEM_END,
        GEM_INNER,
        K23E_TWO,      // 2 + 3 with one edge inside the three: root on the side of two
        K23E_LONE,     // the vertex of the three outside that edge
        K23E_LINKED,   // an end of that edge
        WHEEL_HUB,
        WHEEL_RIM,
        K4EAR_EAR,     // a four-clique with a vertex joined to two of its vertices: that vertex
        K4EAR_BASE,    // one of the two
        K4EAR_SIDE,    // one of the other two
        K5E_LOW,       // five-clique without one edge: an end of the missing edge
        K5E_HIGH,
        CLIQUE5,
        KERNELS
    };
    // The graph of every kernel with its numbering, as digit pairs ("01 02 12": a triangle).
    static const char* const KERNEL_GRAPHS[KERNELS];

    // Per-thread work arrays, sized once; every array is zero again (or its stamp outdated) between
    // two nodes, so a node costs its neighbourhood, never n.
    struct Scratch {
        std::vector<uint64_t> walks;   // 2-walks from the current node
        std::vector<uint64_t> first;   // two accumulators per node
        std::vector<uint64_t> second;
        std::vector<uint32_t> touched;
        std::vector<uint32_t> touched2;
        std::vector<uint32_t> stamp;
        uint32_t stampValue = 0;
        std::vector<uint32_t> perSlot;
        std::vector<uint32_t> touchedSlots;
        std::vector<uint64_t> scatter;
        std::vector<Corner> cn;
        std::vector<Corner> cn2;

        Scratch(unsigned n, size_t slots) : walks(n), first(n), second(n), stamp(n), perSlot(slots) {}

        // Starts a new marking; marked(v) is then false for every node.
        void NewStamp()
        {
            if (++stampValue == 0) {
                std::fill(stamp.begin(), stamp.end(), 0u);
                stampValue = 1;
            }
        }
        void Mark(unsigned v) { stamp[v] = stampValue; }
        bool Marked(unsigned v) const { return stamp[v] == stampValue; }
    };

    // Kernels counted from the far end: a pivot node (or each triangle or K4 once, from its
    // smallest node) adds to the totals of the nodes around it.
    static bool scatters(int kernel)
    {
        return kernel == K23_THREE || kernel == K23E_LINKED || kernel == K5E_LOW || kernel == K5E_HIGH ||
               kernel == CLIQUE5;
    }

    void buildTriangles(std::vector<Scratch>& scratch, const Progress& progress);
    void buildEdgeTables(std::vector<Scratch>& scratch, const Progress& progress);
    void plan();
    uint64_t gather(const Term& term, const uint64_t* const* w, unsigned x, Scratch& s) const;
    void scatter(int kernel, unsigned pivot, Scratch& s) const;
    void twoWalks(unsigned x, Scratch& s) const;
    void scatterCliques(int kernel, unsigned u, Scratch& s) const;
    // Runs body for every node on one thread per scratch record. With sums, every thread starts
    // from a zero scatter array, and sums receives their total.
    void parallelFor(std::vector<Scratch>& scratch, const std::function<void(unsigned, Scratch&)>& body,
                      const Progress& progress, std::vector<uint64_t>* sums) const;

    unsigned _n;
    std::vector<uint32_t> _off;   // row of node v: slots _off[v] .. _off[v + 1]
    std::vector<uint32_t> _adj;   // sorted neighbours
    std::vector<uint32_t> _rev;   // slot of the reverse edge
    std::vector<uint64_t> _triOff;
    std::vector<Corner> _corners; // common neighbours of slot s: _corners[_triOff[s] .. _triOff[s + 1])
    std::vector<uint64_t> _tri;   // per slot: triangles on the edge
    std::vector<uint64_t> _square; // per slot (u -> v): pairs (b1, b2), b1 ~ u, b2 ~ v, b1 ~ b2
    std::vector<uint64_t> _fan;   // per slot (u -> v): Σ over common neighbours c of triangles on (c, v)
    std::vector<uint64_t> _clique; // per slot: ordered adjacent pairs of common neighbours
    // Per orbit: the blocks at the root, in the order the tables are built.
    std::vector<std::vector<Term>> _terms;
    std::map<Term, unsigned> _termIndex;
    std::vector<Term> _termOrder;
    std::vector<unsigned> _orbitsBySize;
    // Densest graphlets of each size first, each orbit with the denser orbits of its size that
    // contain it (orbit, embeddings).
    std::vector<unsigned> _solveOrder;
    std::vector<std::vector<std::pair<unsigned, unsigned>>> _denser;
};
