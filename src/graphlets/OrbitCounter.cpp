#include "graphlets/OrbitCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "graphlets/GraphletCatalogue.h"

namespace {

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

const char* const KERNEL_GRAPHS[KERNELS] = {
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

// Kernels counted from the far end: a pivot node (or each triangle or K4 once, from its
// smallest node) adds to the totals of the nodes around it.
bool scatters(int kernel)
{
    return kernel == K23_THREE || kernel == K23E_LINKED || kernel == K5E_LOW || kernel == K5E_HIGH ||
           kernel == CLIQUE5;
}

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

// Orbit of the part of g that hangs at vertex v away from the block (mask), rooted at v; -1
// when nothing hangs there.
int hangingOrbit(const SmallGraph& g, unsigned block, unsigned v)
{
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
    unsigned order[SmallGraph::MAX_NODES], k = 0;
    order[k++] = v;
    for (unsigned u = 0; u < g.n; ++u)
        if (u != v && (seen >> u & 1u))
            order[k++] = u;
    return GraphletCatalogue::Get().OrbitOf(induced(g, order, k), 0);
}

inline uint64_t weight(const uint64_t* w, unsigned v)
{
    return w ? w[v] : 1;
}

inline uint64_t cube(uint64_t v)
{
    return v * v * v;
}

} // namespace

// Per-thread work arrays, sized once; every array is zero again (or its stamp outdated) between
// two nodes, so a node costs its neighbourhood, never n.
struct OrbitCounter::Scratch {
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

OrbitCounter::OrbitCounter(unsigned n, const std::vector<std::pair<unsigned, unsigned>>& edges) : _n(n)
{
    std::vector<uint64_t> both;
    both.reserve(edges.size() * 2);
    for (const auto& e : edges) {
        if (e.first == e.second || e.first >= n || e.second >= n)
            continue;
        both.push_back(uint64_t(e.first) << 32 | e.second);
        both.push_back(uint64_t(e.second) << 32 | e.first);
    }
    std::sort(both.begin(), both.end());
    both.erase(std::unique(both.begin(), both.end()), both.end());
    _off.assign(size_t(n) + 1, 0);
    _adj.resize(both.size());
    for (size_t i = 0; i < both.size(); ++i) {
        ++_off[(both[i] >> 32) + 1];
        _adj[i] = uint32_t(both[i]);
    }
    for (unsigned v = 0; v < n; ++v)
        _off[v + 1] += _off[v];
    _rev.resize(_adj.size());
    for (unsigned v = 0; v < n; ++v)
        for (uint32_t s = _off[v]; s < _off[v + 1]; ++s) {
            const unsigned u = _adj[s];
            _rev[s] = uint32_t(std::lower_bound(_adj.begin() + _off[u], _adj.begin() + _off[u + 1], v) - _adj.begin());
        }
    _Plan();
}

void OrbitCounter::_Plan()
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
                const SmallGraph b = induced(p, order, size);
                for (int kernel = 0; kernel < KERNELS && term.kernel < 0; ++kernel)
                    if (b == kernelGraphs[size_t(kernel)])
                        term.kernel = kernel;
            } while (term.kernel < 0 && std::next_permutation(order + 1, order + size));
            if (term.kernel < 0) {
                fprintf(stderr, "OrbitCounter: no kernel for a block of orbit %u\n", k);
                abort();
            }
            // A block of five vertices is the whole pattern: nothing hangs at its vertices.
            for (unsigned i = 1; i < size && size < SmallGraph::MAX_NODES; ++i)
                term.weight[i - 1] = hangingOrbit(p, block, order[i]);
            _terms[k].push_back(term);
        }
    }
    _orbitsBySize.clear();
    for (unsigned size = 2; size <= SmallGraph::MAX_NODES; ++size)
        for (unsigned k = 0; k < ORBITS; ++k)
            if (cat.Pattern(k).n == size)
                _orbitsBySize.push_back(k);
    _termIndex.clear();
    _termOrder.clear();
    for (unsigned k : _orbitsBySize)
        for (const Term& t : _terms[k])
            if (_termIndex.emplace(t, unsigned(_termOrder.size())).second)
                _termOrder.push_back(t);

    _solveOrder = _orbitsBySize;
    std::stable_sort(_solveOrder.begin(), _solveOrder.end(), [&](unsigned a, unsigned b) {
        return cat.Pattern(a).EdgeCount() > cat.Pattern(b).EdgeCount();
    });
    _denser.assign(ORBITS, {});
    for (unsigned k = 0; k < ORBITS; ++k)
        for (unsigned j = 0; j < ORBITS; ++j)
            if (j != k && cat.Embeddings(k, j))
                _denser[k].emplace_back(j, cat.Embeddings(k, j));
}

uint64_t OrbitCounter::ProgressTotal() const
{
    // Triangles (two passes), edge tables, one pass per kernel term, the final solve.
    return uint64_t(_n) * (_termOrder.size() + 4);
}

void OrbitCounter::_ParallelFor(std::vector<Scratch>& scratch, const std::function<void(unsigned, Scratch&)>& body,
                                const Progress& progress, std::vector<uint64_t>* sums) const
{
    // Small chunks: a hub costs far more than the nodes around it.
    const unsigned CHUNK = 32;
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
            std::vector<uint64_t>().swap(s.scatter);
        }
    }
}

void OrbitCounter::_BuildTriangles(std::vector<Scratch>& scratch, const Progress& progress)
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
                if (out)
                    out[found] = Corner{_adj[i], i, j};
                ++found;
                ++i;
                ++j;
            }
        }
        return found;
    };
    _ParallelFor(
        scratch,
        [&](unsigned u, Scratch&) {
            for (uint32_t s = _off[u]; s < _off[u + 1]; ++s)
                _tri[s] = merge(u, s, nullptr);
        },
        progress, nullptr);
    _triOff.assign(slots + 1, 0);
    for (size_t s = 0; s < slots; ++s)
        _triOff[s + 1] = _triOff[s] + _tri[s];
    _corners.resize(_triOff[slots]);
    _ParallelFor(
        scratch,
        [&](unsigned u, Scratch&) {
            for (uint32_t s = _off[u]; s < _off[u + 1]; ++s)
                merge(u, s, _corners.data() + _triOff[s]);
        },
        progress, nullptr);
}

void OrbitCounter::_TwoWalks(unsigned x, Scratch& s) const
{
    for (uint32_t a = _off[x]; a < _off[x + 1]; ++a) {
        const unsigned y = _adj[a];
        for (uint32_t b = _off[y]; b < _off[y + 1]; ++b) {
            const unsigned z = _adj[b];
            if (s.walks[z]++ == 0)
                s.touched.push_back(z);
        }
    }
}

void OrbitCounter::_BuildEdgeTables(std::vector<Scratch>& scratch, const Progress& progress)
{
    const size_t slots = _adj.size();
    _square.assign(slots, 0);
    _fan.assign(slots, 0);
    _clique.assign(slots, 0);
    _ParallelFor(
        scratch,
        [&](unsigned v, Scratch& s) {
            _TwoWalks(v, s);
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
                _fan[_rev[sv]] = fan;
                s.NewStamp();
                for (uint64_t c = _triOff[sv]; c < _triOff[sv + 1]; ++c)
                    s.Mark(_corners[c].node);
                uint64_t pairs = 0;
                for (uint64_t c = _triOff[sv]; c < _triOff[sv + 1]; ++c) {
                    const uint32_t va = _corners[c].near;
                    for (uint64_t d = _triOff[va]; d < _triOff[va + 1]; ++d)
                        pairs += s.Marked(_corners[d].node);
                }
                _clique[sv] = pairs;
            }
            for (uint32_t z : s.touched)
                s.walks[z] = 0;
            s.touched.clear();
        },
        progress, nullptr);
}

uint64_t OrbitCounter::_Gather(const Term& term, const uint64_t* const* w, unsigned x, Scratch& s) const
{
    const uint32_t rowEnd = _off[x + 1];
    uint64_t total = 0;
    // Corners (common neighbours) of slot a, as a range.
    auto corners = [this](uint64_t slot) {
        return std::make_pair(_corners.data() + _triOff[slot], _corners.data() + _triOff[slot + 1]);
    };
    auto markCorners = [&](uint32_t a) {
        s.NewStamp();
        for (auto c = corners(a); c.first != c.second; ++c.first)
            s.Mark(c.first->node);
    };
    // Σ over the nodes gathered in first[] of first²; empties it.
    auto sumSquares = [&]() {
        uint64_t sum = 0;
        for (uint32_t v : s.touched) {
            sum += s.first[v] * s.first[v];
            s.first[v] = 0;
        }
        s.touched.clear();
        return sum;
    };
    auto countInto = [&](unsigned v) {
        if (!s.Marked(v)) {
            s.Mark(v);
            s.touched.push_back(v);
        }
        ++s.first[v];
    };
    auto clearWalks = [&]() {
        for (uint32_t v : s.touched)
            s.walks[v] = 0;
        s.touched.clear();
    };

    switch (term.kernel) {
    case EDGE:
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            total += weight(w[0], _adj[a]);
        break;
    case TRIANGLE:
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            uint64_t inner = 0;
            for (auto c = corners(a); c.first != c.second; ++c.first)
                inner += weight(w[1], c.first->node);
            total += weight(w[0], _adj[a]) * inner;
        }
        break;
    case SQUARE:
        s.NewStamp();
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            const unsigned y = _adj[a];
            const uint64_t left = weight(w[0], y), right = weight(w[2], y);
            for (uint32_t b = _off[y]; b < _off[y + 1]; ++b) {
                const unsigned z = _adj[b];
                if (!s.Marked(z)) {
                    s.Mark(z);
                    s.touched.push_back(z);
                }
                s.first[z] += left;
                s.second[z] += right;
            }
        }
        for (uint32_t z : s.touched) {
            total += weight(w[1], z) * s.first[z] * s.second[z];
            s.first[z] = s.second[z] = 0;
        }
        s.touched.clear();
        break;
    case DIAMOND_WIDE:
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            uint64_t left = 0, right = 0;
            for (auto c = corners(a); c.first != c.second; ++c.first) {
                left += weight(w[1], c.first->node);
                right += weight(w[2], c.first->node);
            }
            total += weight(w[0], _adj[a]) * left * right;
        }
        break;
    case DIAMOND_TIP:
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            const uint64_t wy = weight(w[0], _adj[a]);
            for (auto c = corners(a); c.first != c.second; ++c.first) {
                uint64_t tip = 0;
                if (w[2]) {
                    for (auto d = corners(c.first->far); d.first != d.second; ++d.first)
                        tip += w[2][d.first->node];
                } else {
                    tip = _tri[c.first->far];
                }
                total += wy * weight(w[1], c.first->node) * tip;
            }
        }
        break;
    case CLIQUE4:
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            const uint64_t wa = weight(w[0], _adj[a]);
            markCorners(a);
            for (auto b = corners(a); b.first != b.second; ++b.first) {
                const uint64_t wab = wa * weight(w[1], b.first->node);
                for (auto c = corners(b.first->far); c.first != c.second; ++c.first)
                    if (s.Marked(c.first->node))
                        total += wab * weight(w[2], c.first->node);
            }
        }
        break;
    case CYCLE5:
        _TwoWalks(x, s);
        for (uint32_t z : s.touched) {
            uint64_t around = 0;
            for (uint32_t b = _off[z]; b < _off[z + 1]; ++b)
                around += s.walks[_adj[b]];
            total += s.walks[z] * around;
        }
        clearWalks();
        break;
    case K23_TWO:
        _TwoWalks(x, s);
        for (uint32_t z : s.touched)
            total += cube(s.walks[z]);
        clearWalks();
        break;
    case HOUSE_APEX:
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            for (auto c = corners(a); c.first != c.second; ++c.first)
                total += _square[c.first->far];
        break;
    case HOUSE_EAVE:
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            total += _tri[a] * _square[a];
        break;
    case HOUSE_FLOOR:
        _TwoWalks(x, s);
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            const unsigned y = _adj[a];
            for (uint32_t b = _off[y]; b < _off[y + 1]; ++b)
                total += _tri[b] * s.walks[_adj[b]];
        }
        clearWalks();
        break;
    case BOOK_SPINE:
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            total += cube(_tri[a]);
        break;
    case BOOK_PAGE:
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            for (auto c = corners(a); c.first != c.second; ++c.first)
                total += _tri[c.first->far] * _tri[c.first->far];
        break;
    case GEM_HUB:
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            uint64_t inner = 0;
            for (auto c = corners(a); c.first != c.second; ++c.first)
                inner += _tri[c.first->near];
            total += _tri[a] * inner;
        }
        break;
    case GEM_END:
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            for (auto c = corners(a); c.first != c.second; ++c.first)
                total += _fan[c.first->far];
        break;
    case GEM_INNER:
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            total += _tri[a] * _fan[a];
        break;
    case K23E_TWO: {
        _TwoWalks(x, s);
        s.NewStamp();
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            for (auto c = corners(a); c.first != c.second; ++c.first)
                for (auto e = corners(c.first->far); e.first != e.second; ++e.first) {
                    const unsigned v = e.first->node;
                    if (!s.Marked(v)) {
                        s.Mark(v);
                        s.touched2.push_back(v);
                    }
                    ++s.second[v];
                }
        for (uint32_t v : s.touched2) {
            total += s.walks[v] * s.second[v];
            s.second[v] = 0;
        }
        s.touched2.clear();
        clearWalks();
        break;
    }
    case K23E_LONE:
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            const unsigned d = _adj[a];
            for (uint32_t b = _off[d]; b < _off[d + 1]; ++b)
                for (auto c = corners(b); c.first != c.second; ++c.first)
                    if (s.perSlot[c.first->far]++ == 0)
                        s.touchedSlots.push_back(c.first->far);
        }
        for (uint32_t slot : s.touchedSlots) {
            total += uint64_t(s.perSlot[slot]) * s.perSlot[slot];
            s.perSlot[slot] = 0;
        }
        s.touchedSlots.clear();
        break;
    case WHEEL_HUB:
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            s.NewStamp();
            for (auto c = corners(a); c.first != c.second; ++c.first)
                for (auto d = corners(c.first->near); d.first != d.second; ++d.first)
                    countInto(d.first->node);
            total += sumSquares();
        }
        break;
    case WHEEL_RIM:
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            s.NewStamp();
            for (auto c = corners(a); c.first != c.second; ++c.first)
                for (auto d = corners(c.first->far); d.first != d.second; ++d.first)
                    countInto(d.first->node);
            total += sumSquares();
        }
        break;
    case K4EAR_EAR:
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            for (auto c = corners(a); c.first != c.second; ++c.first)
                total += _clique[c.first->far];
        break;
    case K4EAR_BASE:
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            total += _tri[a] * _clique[a];
        break;
    case K4EAR_SIDE:
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            markCorners(a);
            for (auto d = corners(a); d.first != d.second; ++d.first)
                for (auto e = corners(d.first->far); e.first != e.second; ++e.first)
                    if (s.Marked(e.first->node))
                        total += _tri[e.first->far];
        }
        break;
    default:
        break;
    }
    return total;
}

void OrbitCounter::_Scatter(int kernel, unsigned pivot, Scratch& s) const
{
    if (kernel == K5E_LOW || kernel == K5E_HIGH || kernel == CLIQUE5) {
        _ScatterCliques(kernel, pivot, s);
        return;
    }
    _TwoWalks(pivot, s);
    for (uint32_t a = _off[pivot]; a < _off[pivot + 1]; ++a) {
        const unsigned x = _adj[a];
        uint64_t part = 0;
        if (kernel == K23_THREE) {
            for (uint32_t b = _off[x]; b < _off[x + 1]; ++b)
                part += s.walks[_adj[b]] * s.walks[_adj[b]];
        } else {
            for (uint64_t c = _triOff[a]; c < _triOff[a + 1]; ++c) {
                const uint32_t far = _corners[c].far;
                for (uint64_t e = _triOff[far]; e < _triOff[far + 1]; ++e)
                    part += s.walks[_corners[e].node];
            }
        }
        s.scatter[x] += part;
    }
    for (uint32_t v : s.touched)
        s.walks[v] = 0;
    s.touched.clear();
}

void OrbitCounter::_ScatterCliques(int kernel, unsigned u, Scratch& s) const
{
    // The common neighbours of the corners of a triangle, of a slot's corner range and a sorted
    // list, kept with their slots from u.
    auto intersect = [this](const Corner* a, const Corner* aEnd, uint64_t slot, std::vector<Corner>& out) {
        out.clear();
        const Corner* b = _corners.data() + _triOff[slot];
        const Corner* bEnd = _corners.data() + _triOff[slot + 1];
        while (a != aEnd && b != bEnd) {
            if (a->node < b->node) {
                ++a;
            } else if (b->node < a->node) {
                ++b;
            } else {
                out.push_back(*a);
                ++a;
                ++b;
            }
        }
    };
    // Every triangle u < v < w once; its common neighbours cn are the fourth corners of its K4s.
    for (uint32_t a = _off[u]; a < _off[u + 1]; ++a) {
        const unsigned v = _adj[a];
        if (v < u)
            continue;
        const Corner* first = _corners.data() + _triOff[a];
        const Corner* last = _corners.data() + _triOff[a + 1];
        for (const Corner* w = first; w != last; ++w) {
            if (w->node < v)
                continue;
            intersect(first, last, w->near, s.cn);
            const uint64_t k = s.cn.size();
            if (kernel == K5E_HIGH) {
                // Each corner sees the triangle in two orders, each with k^2 pairs of fifth vertices.
                for (unsigned corner : {u, v, w->node})
                    s.scatter[corner] += 2 * k * k;
            } else if (kernel == K5E_LOW) {
                // A common neighbour sees the triangle in six orders, each with k fifth vertices.
                for (const Corner& y : s.cn)
                    s.scatter[y.node] += 6 * k;
            } else {
                // Every K4 u < v < w < z once: each of its corners counts its k5 five-cliques in
                // 6 orders of the other three (24 maps per five-clique, seen from 4 of its K4s).
                for (const Corner& z : s.cn) {
                    if (z.node < w->node)
                        continue;
                    intersect(s.cn.data(), s.cn.data() + s.cn.size(), z.near, s.cn2);
                    for (unsigned corner : {u, v, w->node, z.node})
                        s.scatter[corner] += 6 * s.cn2.size();
                }
            }
        }
    }
}

void OrbitCounter::Count(unsigned threads, std::vector<uint64_t>& counts, const Progress& progress)
{
    if (threads == 0)
        threads = std::thread::hardware_concurrency();
    threads = std::max(1u, std::min(threads, std::max(1u, _n)));
    std::vector<Scratch> scratch(threads, Scratch(_n, _adj.size()));
    counts.assign(size_t(_n) * ORBITS, 0);
    _BuildTriangles(scratch, progress);
    _BuildEdgeTables(scratch, progress);

    const size_t n = _n;
    std::vector<uint64_t> hom(n * ORBITS);
    std::vector<std::vector<uint64_t>> tables(_termOrder.size());
    for (unsigned k : _orbitsBySize) {
        uint64_t* row = &hom[k * n];
        std::fill(row, row + n, 1);
        for (const Term& t : _terms[k]) {
            std::vector<uint64_t>& table = tables[_termIndex.at(t)];
            if (table.empty()) {
                const uint64_t* w[3];
                for (unsigned i = 0; i < 3; ++i)
                    w[i] = t.weight[i] >= 0 ? &hom[size_t(t.weight[i]) * n] : nullptr;
                if (scatters(t.kernel)) {
                    _ParallelFor(
                        scratch, [&](unsigned x, Scratch& s) { _Scatter(t.kernel, x, s); }, progress, &table);
                } else {
                    table.resize(n);
                    _ParallelFor(
                        scratch, [&](unsigned x, Scratch& s) { table[x] = _Gather(t, w, x, s); }, progress,
                        nullptr);
                }
            }
            for (size_t x = 0; x < n; ++x)
                row[x] *= table[x];
        }
    }

    const GraphletCatalogue& cat = GraphletCatalogue::Get();
    _ParallelFor(
        scratch,
        [&](unsigned x, Scratch&) {
            uint64_t inj[ORBITS], orbit[ORBITS];
            for (unsigned k : _orbitsBySize) {
                uint64_t v = hom[k * n + x];
                for (const auto& q : cat.Quotients(k))
                    v -= q.second * inj[q.first];
                inj[k] = v;
            }
            for (unsigned k : _solveOrder) {
                uint64_t v = inj[k];
                for (const auto& d : _denser[k])
                    v -= d.second * orbit[d.first];
                orbit[k] = v / cat.Embeddings(k, k);
            }
            std::copy(orbit, orbit + ORBITS, &counts[size_t(x) * ORBITS]);
        },
        progress, nullptr);
}
