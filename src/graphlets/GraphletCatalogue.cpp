/*
 * Builds, once per process, the tables that describe the 73 orbits and how their patterns relate.
 * The constructor turns the graphlet list into one rooted pattern per orbit, then derives the
 * orbit lookup, the embedding counts and the quotients from these patterns. The lookup has to
 * exist before the quotients, which call OrbitOf on merged graphs. Graphs are compared through a
 * ten-bit edge code that gives each vertex pair its own bit.
 */
#include "graphlets/GraphletCatalogue.h"

#include <algorithm>
#include <map>

namespace {

// The graphlets in their customary order: node count, edges as digit pairs, and the orbit of
// every vertex. Within a graphlet the orbits are the classes of its automorphisms.
struct GraphletEntry {
    unsigned n;
    const char* edges;
    // One orbit per vertex: in {3, "02 12", {1, 1, 2}} vertices 0 and 1 are the ends of the path
    // and vertex 2 its middle. Entries from n onwards are zero filler and are not read.
    uint8_t orbits[SmallGraph::MAX_NODES];
};

// The entries must cover all orbits from 0 to 72. A missing one would leave an empty pattern, and
// the at() in buildOrbitTable would throw on the first rooted graph of that orbit.
const GraphletEntry GRAPHLETS[] = {
    {2, "01", {0, 0}},
    {3, "02 12", {1, 1, 2}},
    {3, "01 02 12", {3, 3, 3}},
    {4, "03 12 23", {4, 4, 5, 5}},
    {4, "03 13 23", {6, 6, 6, 7}},
    {4, "02 03 12 13", {8, 8, 8, 8}},
    {4, "03 12 13 23", {9, 10, 10, 11}},
    {4, "02 03 12 13 23", {12, 12, 13, 13}},
    {4, "01 02 03 12 13 23", {14, 14, 14, 14}},
    {5, "03 12 24 34", {15, 15, 16, 16, 17}},
    {5, "03 14 24 34", {18, 19, 19, 20, 21}},
    {5, "04 14 24 34", {22, 22, 22, 22, 23}},
    {5, "04 13 23 24 34", {24, 24, 25, 26, 26}},
    {5, "01 14 23 24 34", {27, 28, 29, 29, 30}},
    {5, "04 14 23 24 34", {31, 31, 32, 32, 33}},
    {5, "03 04 12 14 23", {34, 34, 34, 34, 34}},
    {5, "04 12 13 24 34", {35, 36, 37, 37, 38}},
    {5, "04 13 14 23 24 34", {39, 40, 40, 41, 42}},
    {5, "03 04 12 14 24 34", {43, 43, 43, 43, 44}},
    {5, "02 13 14 23 24 34", {45, 46, 47, 48, 48}},
    {5, "03 04 13 14 23 24", {49, 49, 49, 50, 50}},
    {5, "01 04 13 23 24 34", {51, 51, 52, 53, 53}},
    {5, "03 04 13 14 23 24 34", {54, 54, 54, 55, 55}},
    {5, "04 12 13 14 23 24 34", {56, 57, 57, 57, 58}},
    {5, "03 04 12 14 23 24 34", {59, 59, 60, 60, 61}},
    {5, "01 02 13 14 23 24 34", {62, 63, 63, 64, 64}},
    {5, "03 04 12 13 14 23 24 34", {65, 66, 66, 67, 67}},
    {5, "02 03 04 12 13 14 24 34", {68, 68, 68, 68, 69}},
    {5, "02 03 04 12 13 14 23 24 34", {70, 70, 71, 71, 71}},
    {5, "01 02 03 04 12 13 14 23 24 34", {72, 72, 72, 72, 72}},
};

// Numbers the pairs row by row, from 01 as bit 0 to 34 as bit 9, so a code stays below 1024. The
// triangle 01 02 12 has bits 0, 1 and 4, code 19. Argument order does not matter, but a and b must
// differ: the diagonal holds filler that equals the index of pair 01.
unsigned pairBit(unsigned a, unsigned b)
{
    static const uint8_t index[SmallGraph::MAX_NODES][SmallGraph::MAX_NODES] = {
        {0, 0, 1, 2, 3}, {0, 0, 4, 5, 6}, {1, 4, 0, 7, 8}, {2, 5, 7, 0, 9}, {3, 6, 8, 9, 0}};
    return 1u << index[a][b];
}

// g with its vertices renumbered: vertex i of the result is vertex order[i] of g.
SmallGraph relabelled(const SmallGraph& g, const unsigned* order)
{
    SmallGraph r;
    r.n = g.n;
    for (unsigned i = 0; i < g.n; ++i)
        for (unsigned j = i + 1; j < g.n; ++j)
            if (g.HasEdge(order[i], order[j]))
                r.AddEdge(i, j);
    return r;
}

// Node count and the smallest edge code over all numberings that keep root first: equal for two
// rooted graphs exactly when they are isomorphic with their roots matched.
uint32_t rootedKey(const SmallGraph& g, unsigned root, unsigned (*code)(const SmallGraph&))
{
    // The vertices after the root are listed in ascending order because next_permutation reaches
    // all arrangements only when it starts from the lowest.
    unsigned order[SmallGraph::MAX_NODES];
    unsigned k = 0;
    order[k++] = root;
    for (unsigned v = 0; v < g.n; ++v)
        if (v != root)
            order[k++] = v;
    uint32_t best = ~0u;
    do
        best = std::min(best, uint32_t(code(relabelled(g, order))));
    while (std::next_permutation(order + 1, order + g.n));
    // The code needs ten bits, so the node count above bit 16 cannot collide with it. A path of
    // three rooted at an end has codes 17 and 18 under its two numberings; the smaller gives 3 *
    // 65536 + 17 = 196625.
    return g.n << 16 | best;
}

} // namespace

// AddEdge sets a bit in the rows of both ends, so the row populations add up to twice the number
// of edges.
unsigned SmallGraph::EdgeCount() const
{
    unsigned twice = 0;
    for (unsigned v = 0; v < n; ++v)
        twice += unsigned(__builtin_popcount(Adj(v)));
    return twice / 2;
}

// Flood fill from vertex 0 on bit masks. A vertex enters the frontier once, when first seen, so
// the loop ends. The empty graph counts as not connected, a single vertex as connected.
bool SmallGraph::Connected() const
{
    if (n == 0)
        return false;
    unsigned seen = 1, frontier = 1;
    while (frontier) {
        const unsigned v = unsigned(__builtin_ctz(frontier));
        frontier &= ~(1u << v);
        const unsigned fresh = Adj(v) & ~seen;
        seen |= fresh;
        frontier |= fresh;
    }
    return seen == (1u << n) - 1;
}

const GraphletCatalogue& GraphletCatalogue::Get()
{
    // The language guarantees that a local static is initialised once even when several threads
    // arrive together.
    static const GraphletCatalogue catalogue;
    return catalogue;
}

// The code does not tell the node count: a lone edge 01 has code 1 among two vertices and among
// three. Lookups therefore combine it with g.n.
unsigned GraphletCatalogue::edgeCode(const SmallGraph& g)
{
    unsigned code = 0;
    for (unsigned a = 0; a < g.n; ++a)
        for (unsigned b = a + 1; b < g.n; ++b)
            if (g.HasEdge(a, b))
                code |= pairBit(a, b);
    return code;
}

GraphletCatalogue::GraphletCatalogue() : _patterns(ORBITS)
{
    for (const GraphletEntry& e : GRAPHLETS) {
        SmallGraph g;
        g.n = e.n;
        // Steps over a pair and its space, or over two characters at the last pair, to land on the
        // terminator.
        for (const char* p = e.edges; *p; p += p[2] ? 3 : 2)
            g.AddEdge(unsigned(p[0] - '0'), unsigned(p[1] - '0'));
        for (unsigned v = 0; v < e.n; ++v) {
            unsigned order[SmallGraph::MAX_NODES];
            unsigned k = 0;
            order[k++] = v;
            for (unsigned u = 0; u < e.n; ++u)
                if (u != v)
                    order[k++] = u;
            // Vertices of the same orbit overwrite one another here. That is harmless because
            // their rooted graphs are isomorphic; the last one stays as the pattern.
            _patterns[e.orbits[v]] = relabelled(g, order);
        }
    }
    buildOrbitTable();
    buildEmbeddings();
    buildQuotients();
}

void GraphletCatalogue::buildOrbitTable()
{
    std::map<uint32_t, int> orbitOfKey;
    for (unsigned k = 0; k < ORBITS; ++k)
        orbitOfKey[rootedKey(_patterns[k], 0, edgeCode)] = int(k);
    // Laid out as (n * 1024 + code) * 5 + v, 30720 entries in all. Whatever the loops below skip
    // keeps NO_ORBIT: disconnected graphs, codes with pairs outside n, and vertices from n
    // onwards.
    _orbitTable.assign((SmallGraph::MAX_NODES + 1) * 1024u * SmallGraph::MAX_NODES, int8_t(NO_ORBIT));
    for (unsigned n = 2; n <= SmallGraph::MAX_NODES; ++n) {
        // Mask of the pairs that exist among n vertices. For n = 3 it is 19, so code 4, the pair
        // 03, is skipped.
        unsigned usable = 0;
        for (unsigned a = 0; a < n; ++a)
            for (unsigned b = a + 1; b < n; ++b)
                usable |= pairBit(a, b);
        for (unsigned code = 0; code < 1024u; ++code) {
            if (code & ~usable)
                continue;
            SmallGraph g;
            g.n = n;
            for (unsigned a = 0; a < n; ++a)
                for (unsigned b = a + 1; b < n; ++b)
                    if (code & pairBit(a, b))
                        g.AddEdge(a, b);
            if (!g.Connected())
                continue;
            for (unsigned v = 0; v < n; ++v)
                _orbitTable[(n * 1024u + code) * SmallGraph::MAX_NODES + v] =
                    int8_t(orbitOfKey.at(rootedKey(g, v, edgeCode)));
        }
    }
}

void GraphletCatalogue::buildEmbeddings()
{
    _embeddings.assign(ORBITS * ORBITS, 0);
    for (unsigned k = 0; k < ORBITS; ++k) {
        const SmallGraph& p = _patterns[k];
        for (unsigned j = 0; j < ORBITS; ++j) {
            const SmallGraph& q = _patterns[j];
            if (q.n != p.n)
                continue;
            unsigned image[SmallGraph::MAX_NODES];
            // Starts from the identity; position 0 is left out of the permutations, so root always
            // maps to root.
            for (unsigned v = 0; v < p.n; ++v)
                image[v] = v;
            unsigned count = 0;
            do {
                bool keeps = true;
                for (unsigned a = 0; a < p.n && keeps; ++a)
                    for (unsigned b = a + 1; b < p.n && keeps; ++b)
                        keeps = !p.HasEdge(a, b) || q.HasEdge(image[a], image[b]);
                // Counts the maps that carry each edge of p to an edge of q; extra edges in q are
                // allowed. From the path rooted at its end (orbit 1) to the triangle (orbit 3)
                // both maps qualify, giving 2.
                count += keeps;
            } while (std::next_permutation(image + 1, image + p.n));
            _embeddings[k * ORBITS + j] = count;
        }
    }
}

void GraphletCatalogue::buildQuotients()
{
    _quotients.assign(ORBITS, {});
    for (unsigned k = 0; k < ORBITS; ++k) {
        const SmallGraph& p = _patterns[k];
        std::map<unsigned, unsigned> ways;
        // Set partitions as restricted growth strings: vertex 0 always starts class 0.
        unsigned cls[SmallGraph::MAX_NODES] = {};
        // top[v] is the highest class among vertices 0 to v. A vertex may join a class up to top[v
        // - 1] + 1, which gives each partition exactly one string. For three vertices they run
        // 000, 001, 010, 011, 012.
        unsigned top[SmallGraph::MAX_NODES] = {};
        for (;;) {
            unsigned classes = 0;
            for (unsigned v = 0; v < p.n; ++v)
                classes = std::max(classes, cls[v] + 1);
            // Merging two adjacent vertices would turn their edge into a loop, so such partitions
            // are dropped.
            bool independent = true;
            for (unsigned a = 0; a < p.n && independent; ++a)
                for (unsigned b = a + 1; b < p.n && independent; ++b)
                    independent = !(cls[a] == cls[b] && p.HasEdge(a, b));
            // As many classes as vertices means that nothing was merged, and that case is left
            // out.
            if (independent && classes < p.n) {
                SmallGraph q;
                q.n = classes;
                for (unsigned a = 0; a < p.n; ++a)
                    for (unsigned b = a + 1; b < p.n; ++b)
                        if (p.HasEdge(a, b))
                            q.AddEdge(cls[a], cls[b]);
                // Merging keeps a connected graph connected, and the ends of an edge stay apart,
                // so the lookup finds a real orbit. Orbit 1 has one quotient: its two ends merge,
                // leaving a single edge, orbit 0, in one way.
                ++ways[unsigned(OrbitOf(q, 0))];
            }
            // Next restricted growth string.
            unsigned v = p.n - 1;
            // Finds the last vertex whose class can still grow, raises it and resets those after
            // it: 001 is followed by 010. Vertex 0 is fixed in class 0, so reaching it ends the
            // enumeration.
            while (v > 0 && cls[v] > top[v - 1])
                --v;
            if (v == 0)
                break;
            ++cls[v];
            top[v] = std::max(top[v - 1], cls[v]);
            for (unsigned u = v + 1; u < p.n; ++u) {
                cls[u] = 0;
                top[u] = top[v];
            }
        }
        _quotients[k].assign(ways.begin(), ways.end());
    }
}
