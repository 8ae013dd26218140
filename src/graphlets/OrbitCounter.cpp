/*
 * Counts for each node how many induced graphlets it touches in each orbit, by counting
 * homomorphisms and correcting them. The constructor builds sorted adjacency rows, and plan()
 * splits every rooted pattern into the blocks at its root, each handled by a kernel. Count()
 * builds triangle and edge tables, evaluates the kernel terms from small patterns to large, and
 * multiplies them into homomorphism counts. A final pass per node removes maps that merge vertices
 * and then occurrences inside denser graphlets. Threads share the graph and tables, and each has
 * its own Scratch.
 */
#include "graphlets/OrbitCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "graphlets/GraphletCatalogue.h"
#include "util/Console.h"

namespace {

// Takes the vertex count from the highest digit, so "01 02 12" has three vertices.
SmallGraph parseGraph(const char* edges)
{
    SmallGraph g;
    for (const char* p = edges; *p; p += p[2] ? 3 : 2) {
        const unsigned a = unsigned(p[0] - '0'), b = unsigned(p[1] - '0');
        g.n = std::max(g.n, std::max(a, b) + 1);
        g.AddEdge(a, b);
    }
    return g;
}

// The subgraph of g induced by the vertices listed in order (order[0] becomes vertex 0).
SmallGraph induced(const SmallGraph& g, const unsigned* order, unsigned count)
{
    SmallGraph r;
    r.n = count;
    for (unsigned i = 0; i < count; ++i)
        for (unsigned j = i + 1; j < count; ++j)
            if (g.HasEdge(order[i], order[j]))
                r.AddEdge(i, j);
    return r;
}

// Vertex sets (bit masks) of the blocks of the connected graph g that contain vertex 0.
std::vector<unsigned> rootBlocks(const SmallGraph& g)
{
    auto inducedMask = [&](unsigned mask) {
        unsigned order[SmallGraph::MAX_NODES], k = 0;
        for (unsigned v = 0; v < g.n; ++v)
            if (mask >> v & 1u)
                order[k++] = v;
        return induced(g, order, k);
    };
    // An edge counts as a block of two. A larger set must be connected and stay so when any one of
    // its vertices is removed, meaning that it has no cut vertex.
    auto biconnected = [&](unsigned mask) {
        const unsigned size = unsigned(__builtin_popcount(mask));
        if (size == 2) {
            const unsigned a = unsigned(__builtin_ctz(mask));
            return g.HasEdge(a, unsigned(__builtin_ctz(mask & ~(1u << a))));
        }
        if (!inducedMask(mask).Connected())
            return false;
        for (unsigned v = 0; v < g.n; ++v)
            if ((mask >> v & 1u) && !inducedMask(mask & ~(1u << v)).Connected())
                return false;
        return true;
    };
    std::vector<unsigned> candidates;
    for (unsigned mask = 1; mask < (1u << g.n); ++mask)
        if ((mask & 1u) && __builtin_popcount(mask) >= 2 && biconnected(mask))
            candidates.push_back(mask);
    // Keeps candidates that lie inside no other candidate. In a triangle the masks 3, 5 and 7 all
    // pass the test above, but 3 and 5 are the root's edges inside the triangle, so 7 alone
    // remains.
    std::vector<unsigned> blocks;
    for (unsigned m : candidates) {
        bool maximal = true;
        for (unsigned other : candidates)
            maximal = maximal && (other == m || (other & m) != m);
        if (maximal)
            blocks.push_back(m);
    }
    return blocks;
}

// Orbit of the piece of g that hangs at vertex v away from the block (mask), rooted at v; -1
// when nothing hangs there.
int hangingOrbit(const SmallGraph& g, unsigned block, unsigned v)
{
    // Flood fill from v that may not run along the block, or it would pull in the root and
    // whatever hangs at the other block vertices. In the path 0-1-2 with block {0, 1}, the fill
    // from 1 reaches 2, and the result is orbit 0, a single edge.
    unsigned seen = 1u << v, frontier = seen;
    while (frontier) {
        const unsigned u = unsigned(__builtin_ctz(frontier));
        frontier &= ~(1u << u);
        unsigned next = g.Adj(u) & ~seen;
        if (block >> u & 1u)
            next &= ~block;  // the block's own edges
        seen |= next;
        frontier |= next;
    }
    if (seen == (1u << v))
        return -1;
    // v goes first so that it becomes vertex 0, the root whose orbit is looked up.
    unsigned order[SmallGraph::MAX_NODES], k = 0;
    order[k++] = v;
    for (unsigned u = 0; u < g.n; ++u)
        if (u != v && (seen >> u & 1u))
            order[k++] = u;
    return GraphletCatalogue::Get().OrbitOf(induced(g, order, k), 0);
}

} // namespace

// The position in this list is the kernel number stored in a Term and used to choose the
// computation, so entries cannot be reordered on their own. Vertex 0 is the root. The numbering of
// the others matters too: weight[i - 1] of a term belongs to kernel vertex i.
const char* const OrbitCounter::KERNEL_GRAPHS[KERNELS] = {
    "01",
    "01 02 12",
    "01 03 12 23",
    "01 02 03 12 13",
    "01 02 12 13 23",
    "01 02 03 12 13 23",
    "01 04 12 23 34",
    "01 02 03 14 24 34",
    "03 04 13 14 23 24",
    "01 02 12 13 24 34",
    "01 02 03 12 24 34",
    "01 04 12 13 23 24",
    "01 02 03 04 12 13 14",
    "01 02 12 13 14 23 24",
    "01 02 03 04 12 23 34",
    "01 04 12 14 23 24 34",
    "01 02 04 14 23 24 34",
    "01 02 03 13 14 24 34",
    "01 02 13 14 23 24 34",
    "01 02 03 12 13 24 34",
    "01 02 03 04 12 14 23 34",
    "01 02 04 12 13 14 23 34",
    "01 02 12 13 14 23 24 34",
    "01 02 03 04 12 13 14 34",
    "01 02 03 12 13 23 24 34",
    "01 02 03 12 13 14 23 24 34",
    "01 02 03 04 12 13 14 23 24",
    "01 02 03 04 12 13 14 23 24 34",
};

// Stores the graph as compressed sorted rows: the neighbours of v are _adj[_off[v]] up to
// _adj[_off[v + 1]], and an edge takes one slot in each direction. Self-loops and edges with an
// end outside 0 to n - 1 are skipped; an edge given twice or in both directions is kept once.
OrbitCounter::OrbitCounter(unsigned n, const std::vector<std::pair<unsigned, unsigned>>& edges) : _n(n)
{
    std::vector<uint64_t> both;
    both.reserve(edges.size() * 2);
    for (const auto& e : edges) {
        if (e.first == e.second || e.first >= n || e.second >= n)
            continue;
        // With the source in the high half, sorting groups the slots by source and puts the
        // targets of a row in ascending order, which the merges and binary searches rely on.
        both.push_back(uint64_t(e.first) << 32 | e.second);
        both.push_back(uint64_t(e.second) << 32 | e.first);
    }
    std::sort(both.begin(), both.end());
    both.erase(std::unique(both.begin(), both.end()), both.end());
    _off.assign(size_t(n) + 1, 0);
    _adj.resize(both.size());
    for (size_t i = 0; i < both.size(); ++i) {
        // Counts go one place to the right so that the running sum below turns them into row
        // starts. Edges 0-1 and 1-2 on three nodes give 0 1 2 1, then 0 1 3 4.
        ++_off[(both[i] >> 32) + 1];
        _adj[i] = uint32_t(both[i]);
    }
    for (unsigned v = 0; v < n; ++v)
        _off[v + 1] += _off[v];
    _rev.resize(_adj.size());
    for (unsigned v = 0; v < n; ++v)
        for (uint32_t s = _off[v]; s < _off[v + 1]; ++s) {
            const unsigned u = _adj[s];
            // Finds the slot of the opposite direction, u to v. It exists because both directions
            // were stored above.
            _rev[s] = uint32_t(std::lower_bound(_adj.begin() + _off[u], _adj.begin() + _off[u + 1], v) - _adj.begin());
        }
    plan();
}

// Prepares everything that depends on the patterns and not on the network: terms per orbit, their
// shared evaluation order and the two orders in which orbits are solved.
void OrbitCounter::plan()
{
    const GraphletCatalogue& cat = GraphletCatalogue::Get();
    std::vector<SmallGraph> kernelGraphs;
    for (const char* edges : KERNEL_GRAPHS)
        kernelGraphs.push_back(parseGraph(edges));

    _terms.assign(ORBITS, {});
    for (unsigned k = 0; k < ORBITS; ++k) {
        const SmallGraph& p = cat.Pattern(k);
        for (unsigned block : rootBlocks(p)) {
            unsigned order[SmallGraph::MAX_NODES], size = 0;
            for (unsigned v = 0; v < p.n; ++v)
                if (block >> v & 1u)
                    order[size++] = v;
            Term term{-1, {-1, -1, -1}};
            // Number the block's vertices as its kernel does, root first.
            do {
                // order starts ascending, so all numberings with the root first can be tried. The
                // loop stops before permuting again once a kernel matches, which leaves order as
                // the matching numbering for the weights below.
                const SmallGraph b = induced(p, order, size);
                for (int kernel = 0; kernel < KERNELS && term.kernel < 0; ++kernel)
                    if (b == kernelGraphs[size_t(kernel)])
                        term.kernel = kernel;
            } while (term.kernel < 0 && std::next_permutation(order + 1, order + size));
            // A pattern without a kernel could not be counted at all, so a gap in KERNEL_GRAPHS
            // ends the program here.
            if (term.kernel < 0) {
                Console::Error("OrbitCounter: no kernel for a block of orbit %u\n", k);
                abort();
            }
            // A block of five vertices is the whole pattern: nothing hangs at its vertices.
            for (unsigned i = 1; i < size && size < SmallGraph::MAX_NODES; ++i)
                term.weight[i - 1] = hangingOrbit(p, block, order[i]);
            _terms[k].push_back(term);
        }
    }
    // Smaller patterns come first because weights and quotients refer to patterns with fewer
    // vertices.
    _orbitsBySize.clear();
    for (unsigned size = 2; size <= SmallGraph::MAX_NODES; ++size)
        for (unsigned k = 0; k < ORBITS; ++k)
            if (cat.Pattern(k).n == size)
                _orbitsBySize.push_back(k);
    // Equal terms from different blocks or orbits get one index and are evaluated once. The middle
    // of a path, orbit 2, has two equal terms, one for each edge at the root.
    _termIndex.clear();
    _termOrder.clear();
    for (unsigned k : _orbitsBySize)
        for (const Term& t : _terms[k])
            if (_termIndex.emplace(t, unsigned(_termOrder.size())).second)
                _termOrder.push_back(t);

    // Puts patterns with more edges first, as the final pass subtracts denser orbits from sparser
    // ones.
    _solveOrder = _orbitsBySize;
    std::stable_sort(_solveOrder.begin(), _solveOrder.end(), [&](unsigned a, unsigned b) {
        return cat.Pattern(a).EdgeCount() > cat.Pattern(b).EdgeCount();
    });
    // Lists, for each orbit, the other orbits of the same size whose graphlet contains it, with
    // the number of ways. Orbit 2 gets the triangle corner, orbit 3, with 2.
    _denser.assign(ORBITS, {});
    for (unsigned k = 0; k < ORBITS; ++k)
        for (unsigned j = 0; j < ORBITS; ++j)
            if (j != k && cat.Embeddings(k, j))
                _denser[k].emplace_back(j, cat.Embeddings(k, j));
}

// Must agree with the number of parallelFor calls in Count, since each reports _n nodes. 1000
// nodes and 50 terms give 54000.
uint64_t OrbitCounter::ProgressTotal() const
{
    // Triangles (two passes), edge tables, one pass per kernel term, the final solve.
    return uint64_t(_n) * (_termOrder.size() + 4);
}

// Calls body once for each node, with one worker per Scratch; the calling thread takes scratch[0].
// Without sums, body may write only to places that belong to its node. With sums, it adds into its
// own s.scatter for any node, and the per-thread arrays are added up after the join.
void OrbitCounter::parallelFor(std::vector<Scratch>& scratch, const std::function<void(unsigned, Scratch&)>& body,
                                const Progress& progress, std::vector<uint64_t>* sums) const
{
    // Small chunks: a hub costs far more than the nodes around it.
    const unsigned CHUNK = 32;
    // Workers claim chunks from this counter, so a thread stuck on a hub does not hold up the
    // others.
    std::atomic<unsigned> next(0);
    std::mutex reportLock;
    auto worker = [&](Scratch& s) {
        if (sums)
            s.scatter.assign(_n, 0);
        for (;;) {
            const unsigned begin = next.fetch_add(CHUNK);
            if (begin >= _n)
                break;
            const unsigned end = std::min(_n, begin + CHUNK);
            for (unsigned x = begin; x < end; ++x)
                body(x, s);
            // The lock keeps two workers from being inside the callback at the same time.
            if (progress) {
                std::lock_guard<std::mutex> hold(reportLock);
                progress(end - begin);
            }
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < scratch.size(); ++t)
        pool.emplace_back(worker, std::ref(scratch[t]));
    worker(scratch[0]);
    for (std::thread& t : pool)
        t.join();
    if (sums) {
        sums->assign(_n, 0);
        for (Scratch& s : scratch) {
            for (unsigned x = 0; x < _n; ++x)
                (*sums)[x] += s.scatter[x];
            // Swapping with an empty vector gives the memory back, which clear() would not do.
            std::vector<uint64_t>().swap(s.scatter);
        }
    }
}

// Lists the common neighbours of both ends for every slot. The first pass counts and the second
// fills, so that all corners fit in one array of exact size and threads write to separate ranges
// without locks.
void OrbitCounter::buildTriangles(std::vector<Scratch>& scratch, const Progress& progress)
{
    const size_t slots = _adj.size();
    _tri.assign(slots, 0);
    // Common neighbours of u and v by merging their sorted rows.
    auto merge = [&](unsigned u, uint32_t s, Corner* out) {
        const unsigned v = _adj[s];
        uint32_t i = _off[u], j = _off[v];
        uint64_t found = 0;
        while (i < _off[u + 1] && j < _off[v + 1]) {
            if (_adj[i] < _adj[j]) {
                ++i;
            } else if (_adj[i] > _adj[j]) {
                ++j;
            } else {
                // A corner keeps the common node with its slots in the row of u and in the row of
                // v. A null out is the counting pass.
                if (out)
                    out[found] = Corner{_adj[i], i, j};
                ++found;
                ++i;
                ++j;
            }
        }
        return found;
    };
    parallelFor(
        scratch,
        [&](unsigned u, Scratch&) {
            for (uint32_t s = _off[u]; s < _off[u + 1]; ++s)
                _tri[s] = merge(u, s, nullptr);
        },
        progress, nullptr);
    // The running sums give each slot its range in _corners. For a lone triangle there are six
    // slots with one corner each, so the offsets run from 0 to 6.
    _triOff.assign(slots + 1, 0);
    for (size_t s = 0; s < slots; ++s)
        _triOff[s + 1] = _triOff[s] + _tri[s];
    _corners.resize(_triOff[slots]);
    parallelFor(
        scratch,
        [&](unsigned u, Scratch&) {
            for (uint32_t s = _off[u]; s < _off[u + 1]; ++s)
                merge(u, s, _corners.data() + _triOff[s]);
        },
        progress, nullptr);
}

// Fills three values per slot from the finished triangle lists, so it has to run after
// buildTriangles.
void OrbitCounter::buildEdgeTables(std::vector<Scratch>& scratch, const Progress& progress)
{
    const size_t slots = _adj.size();
    _square.assign(slots, 0);
    _fan.assign(slots, 0);
    _clique.assign(slots, 0);
    parallelFor(
        scratch,
        [&](unsigned v, Scratch& s) {
            twoWalks(v, s);
            for (uint32_t sv = _off[v]; sv < _off[v + 1]; ++sv) {
                const unsigned u = _adj[sv];
                uint64_t sq = 0;
                for (uint32_t b = _off[u]; b < _off[u + 1]; ++b)
                    sq += s.walks[_adj[b]];
                _square[sv] = sq;
                // _fan of the reverse slot (u -> v): triangles on (c, v) for the common neighbours c.
                uint64_t fan = 0;
                for (uint64_t c = _triOff[sv]; c < _triOff[sv + 1]; ++c)
                    fan += _tri[_corners[c].near];
                // _rev pairs slots one to one, so although this writes into the row of another
                // node, no two threads write to the same place.
                _fan[_rev[sv]] = fan;
                s.NewStamp();
                for (uint64_t c = _triOff[sv]; c < _triOff[sv + 1]; ++c)
                    s.Mark(_corners[c].node);
                uint64_t pairs = 0;
                for (uint64_t c = _triOff[sv]; c < _triOff[sv + 1]; ++c) {
                    const uint32_t va = _corners[c].near;
                    // Counts ordered pairs of adjacent common neighbours of u and v. A four-clique
                    // on this edge is therefore found twice, once from each of its other two
                    // corners.
                    for (uint64_t d = _triOff[va]; d < _triOff[va + 1]; ++d)
                        pairs += s.Marked(_corners[d].node);
                }
                _clique[sv] = pairs;
            }
            // Clears just the entries in use, which costs far less than wiping the array for each
            // node of a sparse network.
            for (uint32_t z : s.touched)
                s.walks[z] = 0;
            s.touched.clear();
        },
        progress, nullptr);
}

// Fills counts with one row of ORBITS values per node, at x * ORBITS + k. Zero threads asks for
// the hardware's number.
void OrbitCounter::Count(unsigned threads, std::vector<uint64_t>& counts, const Progress& progress)
{
    if (threads == 0)
        threads = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0, and more threads than nodes would have no work. An
    // empty network still gets one worker, as parallelFor needs scratch[0].
    threads = std::max(1u, std::min(threads, std::max(1u, _n)));
    std::vector<Scratch> scratch(threads, Scratch(_n, _adj.size()));
    counts.assign(size_t(_n) * ORBITS, 0);
    buildTriangles(scratch, progress);
    buildEdgeTables(scratch, progress);

    const size_t n = _n;
    // Holds homomorphism counts with one row per orbit, at k * n + x, the other way round from
    // counts, so that a whole row can serve as a weight array.
    std::vector<uint64_t> hom(n * ORBITS);
    std::vector<std::vector<uint64_t>> tables(_termOrder.size());
    for (unsigned k : _orbitsBySize) {
        uint64_t* row = &hom[k * n];
        std::fill(row, row + n, 1);
        for (const Term& t : _terms[k]) {
            std::vector<uint64_t>& table = tables[_termIndex.at(t)];
            // An empty table has not been evaluated yet; an orbit that shares the term reuses it.
            if (table.empty()) {
                const uint64_t* w[3];
                // A hanging piece has fewer vertices than its pattern, so its row is complete by
                // now. Null means that nothing hangs at that vertex.
                for (unsigned i = 0; i < 3; ++i)
                    w[i] = t.weight[i] >= 0 ? &hom[size_t(t.weight[i]) * n] : nullptr;
                // Scattering kernels add to nodes other than x and go through the per-thread sums.
                // The others return the value for x itself, so the table can be written directly
                // once it has its full size.
                if (scatters(t.kernel)) {
                    parallelFor(
                        scratch, [&](unsigned x, Scratch& s) { scatter(t.kernel, x, s); }, progress, &table);
                } else {
                    table.resize(n);
                    parallelFor(
                        scratch, [&](unsigned x, Scratch& s) { table[x] = gather(t, w, x, s); }, progress,
                        nullptr);
                }
            }
            // Blocks share only the root, so their maps can be chosen independently and the counts
            // multiply. For orbit 2 a node of degree 3 gets 3 * 3 = 9.
            for (size_t x = 0; x < n; ++x)
                row[x] *= table[x];
        }
    }

    const GraphletCatalogue& cat = GraphletCatalogue::Get();
    parallelFor(
        scratch,
        [&](unsigned x, Scratch&) {
            uint64_t inj[ORBITS], orbit[ORBITS];
            for (unsigned k : _orbitsBySize) {
                // Subtracts the maps that send several pattern vertices to one node. Quotients
                // have fewer vertices, so their inj values are already set. In the example orbit 2
                // loses the 3 maps that merge both ends: 9 - 3 = 6.
                uint64_t v = hom[k * n + x];
                for (const auto& q : cat.Quotients(k))
                    v -= q.second * inj[q.first];
                inj[k] = v;
            }
            for (unsigned k : _solveOrder) {
                // Removes the maps whose image has extra edges; those orbits are denser and were
                // solved earlier. If the node of degree 3 lies in one triangle, orbit 2 goes from
                // 6 to 6 - 2 * 1 = 4.
                uint64_t v = inj[k];
                for (const auto& d : _denser[k])
                    v -= d.second * orbit[d.first];
                // An occurrence was counted once per automorphism that fixes the root, so the
                // division is exact. Orbit 2 has two, and 4 / 2 = 2 is the number of neighbour
                // pairs that are not adjacent.
                orbit[k] = v / cat.Embeddings(k, k);
            }
            std::copy(orbit, orbit + ORBITS, &counts[size_t(x) * ORBITS]);
        },
        progress, nullptr);
}
