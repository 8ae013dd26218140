/*
 * Counts, for one block of a pattern rooted at a node, the maps of that block into the graph, by
 * two routes. gather stands at the root and returns its count. scatter stands at another vertex of
 * the block and adds shares into s.scatter, so a root's total is complete only when all pivots
 * have run. Both read the corner ranges, and gather also the per-slot tables, so those must be
 * built first. Both borrow the thread's Scratch arrays and must leave the counters zero and the
 * touched lists empty, because the next call relies on that instead of clearing n entries.
 */
#include "graphlets/OrbitCounter.h"

#include <algorithm>

// The counting code of every kernel at one node: the hom count of a block of a rooted pattern
// whose root is that node, with the other vertices of the block weighted by the hom tables of
// what hangs at them.

namespace {

// A null table stands for a vertex with nothing hanging on it, which contributes a factor of 1.
inline uint64_t weight(const uint64_t* w, unsigned v)
{
    return w ? w[v] : 1;
}

// Three vertices chosen independently from the same v candidates, coincidences included: v = 2
// gives 8 maps.
inline uint64_t cube(uint64_t v)
{
    return v * v * v;
}

} // namespace

// Leaves in s.walks[z] the number of y with x ~ y ~ z, and lists each reached z once in s.touched.
// Node x itself is reached once per neighbour, so walks[x] is its degree. Expects walks all zero
// and touched empty; the caller resets both.
void OrbitCounter::twoWalks(unsigned x, Scratch& s) const
{
    for (uint32_t a = _off[x]; a < _off[x + 1]; ++a) {
        const unsigned y = _adj[a];
        for (uint32_t b = _off[y]; b < _off[y + 1]; ++b) {
            const unsigned z = _adj[b];
            // A zero count before the increment means a first visit, so touched gets no duplicates
            // and no stamp is needed.
            if (s.walks[z]++ == 0)
                s.touched.push_back(z);
        }
    }
}

// w[0], w[1] and w[2] weight the block's vertices 1, 2 and 3; the five-vertex kernels ignore them.
// Vertices that are not adjacent in the pattern may fall on the same node, and no case filters
// that out, since hom counts include such maps.
uint64_t OrbitCounter::gather(const Term& term, const uint64_t* const* w, unsigned x, Scratch& s) const
{
    const uint32_t rowEnd = _off[x + 1];
    uint64_t total = 0;
    // Corners (common neighbours) of slot a, as a range.
    auto corners = [this](uint64_t slot) {
        return std::make_pair(_corners.data() + _triOff[slot], _corners.data() + _triOff[slot + 1]);
    };
    // A fresh stamp makes the marks of the previous slot lapse without touching the array.
    auto markCorners = [&](uint32_t a) {
        s.NewStamp();
        for (auto c = corners(a); c.first != c.second; ++c.first)
            s.Mark(c.first->node);
    };
    // Σ over the nodes gathered in first[] of first²; empties it.
    auto sumSquares = [&]() {
        // Squaring picks two vertices independently among the same candidates: first[v] = 3 stands
        // for 9 ordered pairs.
        uint64_t sum = 0;
        for (uint32_t v : s.touched) {
            sum += s.first[v] * s.first[v];
            s.first[v] = 0;
        }
        s.touched.clear();
        return sum;
    };
    // Call NewStamp before each round that ends in sumSquares. With a stale mark, a node would be
    // counted but not listed, and its count would leak into later sums.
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
    // Each triangle is met from both of its other corners, so both assignments of w[0] and w[1]
    // are covered; without weights the result is twice the triangles at x.
    case TRIANGLE:
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            uint64_t inner = 0;
            for (auto c = corners(a); c.first != c.second; ++c.first)
                inner += weight(w[1], c.first->node);
            total += weight(w[0], _adj[a]) * inner;
        }
        break;
    // Collects the 2-walks to each opposite node z twice, once weighted for vertex 1 and once for
    // vertex 3; their product pairs every left middle with every right one. On a plain 4-cycle, x
    // and its opposite node both have 2 walks, giving 4 + 4 = 8.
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
    // Vertices 2 and 3 are both common neighbours of the edge x - y and independent of each other,
    // so their sums multiply.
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
    // Vertices 1 and 2 form the middle edge, and the far slot leads to its common neighbours, the
    // candidates for vertex 3. Node x is among them. Unweighted, their number is already in _tri.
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
    // A node on the corner list of the far slot sees y and b; its mark adds that it sees x. One
    // four-clique at x gives 3 · 2 · 1 = 6 maps.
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
    // The two vertices opposite the root are adjacent, and each is joined to x by a 2-walk.
    // Summing over ordered pairs counts both directions: a lone 5-cycle gives 2.
    case CYCLE5:
        twoWalks(x, s);
        for (uint32_t z : s.touched) {
            uint64_t around = 0;
            for (uint32_t b = _off[z]; b < _off[z + 1]; ++b)
                around += s.walks[_adj[b]];
            total += s.walks[z] * around;
        }
        clearWalks();
        break;
    // The other vertex of the side of two is z, and the three middles are independent 2-walks from
    // x to z.
    case K23_TWO:
        twoWalks(x, s);
        for (uint32_t z : s.touched)
            total += cube(s.walks[z]);
        clearWalks();
        break;
    // The far slot is the edge under the roof, and _square holds the ways to complete the square
    // below it.
    case HOUSE_APEX:
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            for (auto c = corners(a); c.first != c.second; ++c.first)
                total += _square[c.first->far];
        break;
    // Slot a is the edge shared by roof and square, so the apex and the two floor corners are
    // chosen independently.
    case HOUSE_EAVE:
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            total += _tri[a] * _square[a];
        break;
    // y is the eave next to x and slot b the edge under the roof. _tri[b] picks the apex, and the
    // walks from x to the other eave pick the second floor corner.
    case HOUSE_FLOOR:
        twoWalks(x, s);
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
    // The far slot is the spine; x is one page and the other two are free, hence the square.
    case BOOK_PAGE:
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            for (auto c = corners(a); c.first != c.second; ++c.first)
                total += _tri[c.first->far] * _tri[c.first->far];
        break;
    // With x as hub, slot a leads to one inner path vertex and the corner is the other. _tri[a]
    // and _tri[near] pick the path end beside each.
    case GEM_HUB:
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            uint64_t inner = 0;
            for (auto c = corners(a); c.first != c.second; ++c.first)
                inner += _tri[c.first->near];
            total += _tri[a] * inner;
        }
        break;
    // For the far slot (y -> c), c is the hub and y the inner vertex next to x; _fan supplies the
    // remaining two path vertices.
    case GEM_END:
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            for (auto c = corners(a); c.first != c.second; ++c.first)
                total += _fan[c.first->far];
        break;
    case GEM_INNER:
        for (uint32_t a = _off[x]; a < rowEnd; ++a)
            total += _tri[a] * _fan[a];
        break;
    // second[v] counts the linked pairs seen by both x and v, and walks[v] the lone third vertex.
    // They need separate touched lists because each array has its own set of nodes to reset.
    case K23E_TWO: {
        twoWalks(x, s);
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
    // perSlot[y -> c] becomes the number of neighbours of x that see both y and c. Its square
    // picks the two vertices of the side of two.
    case K23E_LONE:
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            const unsigned d = _adj[a];
            for (uint32_t b = _off[d]; b < _off[d + 1]; ++b)
                for (auto c = corners(b); c.first != c.second; ++c.first)
                    if (s.perSlot[c.first->far]++ == 0)
                        s.touchedSlots.push_back(c.first->far);
        }
        for (uint32_t slot : s.touchedSlots) {
            // Widened before multiplying: 70000 squared no longer fits in 32 bits.
            total += uint64_t(s.perSlot[slot]) * s.perSlot[slot];
            s.perSlot[slot] = 0;
        }
        s.touchedSlots.clear();
        break;
    // For each rim vertex y, first[v] counts the rim vertices between y and the opposite v, all
    // inside x's neighbourhood; the square picks the two sides.
    case WHEEL_HUB:
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            s.NewStamp();
            for (auto c = corners(a); c.first != c.second; ++c.first)
                for (auto d = corners(c.first->near); d.first != d.second; ++d.first)
                    countInto(d.first->node);
            total += sumSquares();
        }
        break;
    // Here y is the hub, so the second step follows the far slot (y -> c) instead of the near one.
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
    // x and y are the two side vertices, and d - e is the edge that carries the ear, so the last
    // factor is the triangles on that edge.
    case K4EAR_SIDE:
        for (uint32_t a = _off[x]; a < rowEnd; ++a) {
            markCorners(a);
            for (auto d = corners(a); d.first != d.second; ++d.first)
                for (auto e = corners(d.first->far); e.first != e.second; ++e.first)
                    if (s.Marked(e.first->node))
                        total += _tri[e.first->far];
        }
        break;
    // Kernels handled by scatter end here and yield 0.
    default:
        break;
    }
    return total;
}

// The pivot is one vertex of the side of two, and the root x is its neighbour. The 2-walks from
// the pivot are computed once and shared by all its neighbours; gathering at x would repeat them
// for each pair. The clique kernels need no walks and leave early.
void OrbitCounter::scatter(int kernel, unsigned pivot, Scratch& s) const
{
    if (kernel == K5E_LOW || kernel == K5E_HIGH || kernel == CLIQUE5) {
        scatterCliques(kernel, pivot, s);
        return;
    }
    twoWalks(pivot, s);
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

// Handles only the triangles whose smallest node is u, so a full pass over all nodes meets each
// one once. The merge in intersect needs both lists sorted by node, and out must not be the list
// being read.
void OrbitCounter::scatterCliques(int kernel, unsigned u, Scratch& s) const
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
            // k is not reduced for coinciding vertices: both ends of the missing edge may land on
            // one node. In a five-clique k is 2, so each triangle adds 8 to its corners for
            // K5E_HIGH, or 12 to each common neighbour for K5E_LOW.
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
                    // Only the fourth corner is held in ascending order; the search for the fifth
                    // below still uses the whole of cn, since it may be any node.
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

