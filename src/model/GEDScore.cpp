#include "model/GEDScore.h"

#include <algorithm>
#include <vector>

#include "model/EdgeMarks.h"
#include "precalc/DataHolder.h"

namespace {

// Where the code of an edge in the first and in the second group sits in its edge class.
const unsigned FIRST_SHIFT = 0;
const unsigned SECOND_SHIFT = 2;

// The two nodes of a position, by identifier (0: empty slot), and their groups' edges.
struct Position {
    const Adjacency& edgesU;
    const Adjacency& edgesV;
    unsigned u, v;
};

// A real node facing an empty slot: the node and every one of its edges are removed (or
// added), whatever stands at the neighbours' positions. Returns false when both slots hold
// a node, so that the caller classifies the edges.
inline bool countNodeEdit(const Position& at, GEDInfo& info)
{
    if (at.u && at.v)
        return false;
    if (at.u) {
        info[GEDInfo::NODE_REMOVED] += 1;
        info[GEDInfo::REMOVED_UNDIRECTED] += at.edgesU.degree(at.u);
    }
    if (at.v) {
        info[GEDInfo::NODE_ADDED] += 1;
        info[GEDInfo::ADDED_UNDIRECTED] += at.edgesV.degree(at.v);
    }
    return true;
}

// The edge tests of a position go to a per-thread mark table of one of its two nodes; the
// other node's row is scanned. Each edge present in both groups is found once, from the
// scanned end; the marked node's edges that were not found have no partner edge.
EdgeMarks& threadMarks()
{
    static thread_local EdgeMarks marks;
    return marks;
}

// The two nodes of a position as marked and scanned: the node of larger degree is marked
// (on construction), since a mark costs one store and a test three dependent loads.
struct PositionSides {
    const Adjacency* marked;
    const Adjacency* scanned;
    unsigned markedId, scannedId;
    const uint32_t* partnerIds;    // the marked node's group, by position
    const unsigned* scannedIndex;  // position of each node of the scanned node's group
    bool markFirst;

    PositionSides(const DataHolder& holder, const NodeMapping& first, const NodeMapping& second, const Position& at,
                  const unsigned* indexFirst, const unsigned* indexSecond, EdgeMarks& marks)
    {
        markFirst = at.edgesU.degree(at.u) >= at.edgesV.degree(at.v);
        marked = markFirst ? &at.edgesU : &at.edgesV;
        scanned = markFirst ? &at.edgesV : &at.edgesU;
        markedId = markFirst ? at.u : at.v;
        scannedId = markFirst ? at.v : at.u;
        partnerIds = markFirst ? first.ids.data() : second.ids.data();
        scannedIndex = markFirst ? indexSecond : indexFirst;
        marks.mark(marked->begin(markedId), marked->end(markedId), size_t(holder.maxNodeCount()) + 1);
    }
    // Code of the marked node's edge to the partner of the scanned edge's other end (0: none).
    unsigned partnerCode(const EdgeMarks& marks, uint32_t scannedEdge) const
    {
        return marks.code(partnerIds[scannedIndex[Adjacency::idOf(scannedEdge) - 1]]);
    }
};

// Undirected networks: every edge has the code EDGE_BOTH, so a position only counts the
// neighbours of the scanned node whose partner is a neighbour of the marked node. Both nodes
// are real.
inline uint32_t undirectedConserved(const DataHolder& holder, const NodeMapping& first, const NodeMapping& second,
                                    const Position& at, const unsigned* indexFirst, const unsigned* indexSecond,
                                    EdgeMarks& marks)
{
    const PositionSides sides(holder, first, second, at, indexFirst, indexSecond, marks);
    uint32_t both = 0;
    for (const uint32_t* e = sides.scanned->begin(sides.scannedId); e != sides.scanned->end(sides.scannedId); ++e)
        both += sides.partnerCode(marks, *e) != 0;
    return both;
}

inline void undirectedPosition(const DataHolder& holder, const Adjacency& edgesFirst, const Adjacency& edgesSecond,
                               const NodeMapping& first, const NodeMapping& second, unsigned k, GEDInfo& info,
                               const unsigned* indexFirst, const unsigned* indexSecond, EdgeMarks& marks)
{
    const Position at{edgesFirst, edgesSecond, first.ids[k], second.ids[k]};
    if (countNodeEdit(at, info))
        return;
    const uint32_t both = undirectedConserved(holder, first, second, at, indexFirst, indexSecond, marks);
    info[GEDInfo::CONSERVED_UNDIRECTED] += both;
    info[GEDInfo::REMOVED_UNDIRECTED] += edgesFirst.degree(at.u) - both;
    info[GEDInfo::ADDED_UNDIRECTED] += edgesSecond.degree(at.v) - both;
}

// Directed networks: each scanned edge is classified by its own code and the code of the
// partner edge at the marked node; the marked node's edges of each code that no scanned edge
// met are the class of that code against no edge.
inline void directedPosition(const DataHolder& holder, const Adjacency& edgesFirst, const Adjacency& edgesSecond,
                             const NodeMapping& first, const NodeMapping& second, unsigned k, GEDInfo& info,
                             const unsigned* indexFirst, const unsigned* indexSecond, EdgeMarks& marks)
{
    const Position at{edgesFirst, edgesSecond, first.ids[k], second.ids[k]};
    if (countNodeEdit(at, info))
        return;

    const PositionSides sides(holder, first, second, at, indexFirst, indexSecond, marks);
    const unsigned scannedShift = sides.markFirst ? SECOND_SHIFT : FIRST_SHIFT;
    const unsigned markedShift = sides.markFirst ? FIRST_SHIFT : SECOND_SHIFT;
    uint32_t counts[GEDInfo::EDGE_CLASSES] = {};
    for (const uint32_t* e = sides.scanned->begin(sides.scannedId); e != sides.scanned->end(sides.scannedId); ++e) {
        counts[(Adjacency::codeOf(*e) << scannedShift) | (sides.partnerCode(marks, *e) << markedShift)] += 1;
    }
    uint32_t listed[4] = {};
    for (const uint32_t* e = sides.marked->begin(sides.markedId); e != sides.marked->end(sides.markedId); ++e)
        listed[Adjacency::codeOf(*e)] += 1;
    for (unsigned code = EDGE_OUT; code <= EDGE_BOTH; ++code) {
        uint32_t met = 0;
        for (unsigned own = EDGE_OUT; own <= EDGE_BOTH; ++own)
            met += counts[(own << scannedShift) | (code << markedShift)];
        counts[code << markedShift] = listed[code] - met;
    }
    // The class of no edge in either group collects nothing: every listed edge exists somewhere.
    for (unsigned c = GEDInfo::edgeClass(NO_EDGE, NO_EDGE) + 1; c < GEDInfo::EDGE_CLASSES; ++c)
        info[c] += counts[c];
}

} // namespace

void calcPairGEDIndexed_undirected(const DataHolder& holder, unsigned groupFirst, unsigned groupSecond,
                                   const NodeMapping& first, const NodeMapping& second, unsigned position,
                                   GEDInfo& info, const unsigned* indexFirst, const unsigned* indexSecond)
{
    undirectedPosition(holder, holder.edges()[groupFirst], holder.edges()[groupSecond], first, second, position, info,
                       indexFirst, indexSecond, threadMarks());
}

void calcPairGEDIndexed_directed(const DataHolder& holder, unsigned groupFirst, unsigned groupSecond,
                                 const NodeMapping& first, const NodeMapping& second, unsigned position,
                                 GEDInfo& info, const unsigned* indexFirst, const unsigned* indexSecond)
{
    directedPosition(holder, holder.edges()[groupFirst], holder.edges()[groupSecond], first, second, position, info,
                     indexFirst, indexSecond, threadMarks());
}

void calcPairGEDIndexed(const DataHolder& holder, unsigned groupFirst, unsigned groupSecond, const NodeMapping& first,
                        const NodeMapping& second, unsigned position, GEDInfo& info, const unsigned* indexFirst,
                        const unsigned* indexSecond)
{
    EdgeMarks& marks = threadMarks();
    const Adjacency& edgesFirst = holder.edges()[groupFirst];
    const Adjacency& edgesSecond = holder.edges()[groupSecond];
    if (holder.directed())
        directedPosition(holder, edgesFirst, edgesSecond, first, second, position, info, indexFirst, indexSecond, marks);
    else
        undirectedPosition(holder, edgesFirst, edgesSecond, first, second, position, info, indexFirst, indexSecond,
                           marks);
}

void conservedUndirected(const DataHolder& holder, unsigned groupFirst, unsigned groupSecond, const NodeMapping& first,
                         const NodeMapping& second, unsigned begin, unsigned end, const unsigned* indexFirst,
                         const unsigned* indexSecond, uint32_t* conserved)
{
    EdgeMarks& marks = threadMarks();
    const Adjacency& edgesFirst = holder.edges()[groupFirst];
    const Adjacency& edgesSecond = holder.edges()[groupSecond];
    for (unsigned k = begin; k < end; ++k) {
        const Position at{edgesFirst, edgesSecond, first.ids[k], second.ids[k]};
        conserved[k - begin] =
            at.u && at.v ? undirectedConserved(holder, first, second, at, indexFirst, indexSecond, marks) : 0;
    }
}

void conservedUndirectedPairs(const DataHolder& holder, const NodeMapping* const* mappings, const unsigned* const* index,
                              const unsigned* first, const unsigned* second, unsigned pairCount, unsigned length,
                              uint32_t* conserved)
{
    // By position q: the groups whose node at the current position has a neighbour at q.
    static thread_local std::vector<uint32_t> groupsAt;
    static thread_local std::vector<unsigned> touched;
    // By group a: the groups b above it whose pair (a, b) is counted, and each pair's slot.
    static thread_local std::vector<uint32_t> partners;
    static thread_local std::vector<unsigned> slotOf;
    const unsigned groups = holder.groupCount();
    if (groupsAt.size() < length)
        groupsAt.assign(length, 0u);
    partners.assign(groups, 0u);
    slotOf.resize(size_t(groups) * groups);
    std::fill(conserved, conserved + size_t(pairCount) * length, 0u);
    uint32_t involved = 0;
    for (unsigned j = 0; j < pairCount; ++j) {
        partners[first[j]] |= 1u << second[j];
        slotOf[first[j] * groups + second[j]] = j;
        involved |= 1u << first[j] | 1u << second[j];
    }
    const std::vector<Adjacency>& edges = holder.edges();
    for (unsigned k = 0; k < length; ++k) {
        touched.clear();
        for (uint32_t rest = involved; rest; rest &= rest - 1) {
            const unsigned g = unsigned(__builtin_ctz(rest));
            const uint32_t id = mappings[g]->ids[k];
            const unsigned* positions = index[g];
            for (const uint32_t* e = edges[g].begin(id); e != edges[g].end(id); ++e) {
                const unsigned q = positions[Adjacency::idOf(*e) - 1];
                if (!groupsAt[q])
                    touched.push_back(q);
                groupsAt[q] |= 1u << g;
            }
        }
        for (const unsigned q : touched) {
            const uint32_t at = groupsAt[q];
            groupsAt[q] = 0;
            if (!(at & (at - 1)))
                continue;
            for (uint32_t rest = at; rest; rest &= rest - 1) {
                const unsigned a = unsigned(__builtin_ctz(rest));
                for (uint32_t with = at & partners[a]; with; with &= with - 1)
                    ++conserved[size_t(slotOf[a * groups + unsigned(__builtin_ctz(with))]) * length + k];
            }
        }
    }
}

void calcWholeGEDIndexed(const DataHolder& holder, unsigned groupFirst, unsigned groupSecond, const NodeMapping& first,
                         const NodeMapping& second, GEDInfo& info, const unsigned* indexFirst,
                         const unsigned* indexSecond)
{
    const unsigned length = unsigned(first.size());
    EdgeMarks& marks = threadMarks();
    const Adjacency& edgesFirst = holder.edges()[groupFirst];
    const Adjacency& edgesSecond = holder.edges()[groupSecond];
    if (holder.directed()) {
        for (unsigned k = 0; k < length; ++k)
            directedPosition(holder, edgesFirst, edgesSecond, first, second, k, info, indexFirst, indexSecond, marks);
    } else {
        for (unsigned k = 0; k < length; ++k)
            undirectedPosition(holder, edgesFirst, edgesSecond, first, second, k, info, indexFirst, indexSecond, marks);
    }
}
