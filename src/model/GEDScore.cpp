#include "model/GEDScore.h"

#include "input/Node.h"
#include "precalc/DataHolder.h"

namespace {

// Where the code of an edge in the first and in the second group sits in its edge class.
const unsigned FIRST_SHIFT = 0;
const unsigned SECOND_SHIFT = 2;

// A real node facing an empty slot: the node and every one of its edges are removed (or
// added), whatever stands at the neighbours' positions. Returns false when both slots hold
// a node, so that the caller classifies the edges.
inline bool countNodeEdit(const ProteinNode* u, const ProteinNode* v, GEDInfo& info)
{
    if (u && v)
        return false;
    if (u) {
        info[GEDInfo::NODE_REMOVED] += 1;
        info[GEDInfo::REMOVED_UNDIRECTED] += uint32_t(u->neighborIds.size());
    }
    if (v) {
        info[GEDInfo::NODE_ADDED] += 1;
        info[GEDInfo::ADDED_UNDIRECTED] += uint32_t(v->neighborIds.size());
    }
    return true;
}

// Undirected networks: the edge u-y exists in both directions or not at all, so one row of
// each matrix answers every question: for the neighbours of v, is the partner an
// a-neighbour of u; for the neighbours of u, is the partner a b-non-neighbour of v.
inline void undirectedPosition(const DataHolder& holder, const NodeMapping& first, const NodeMapping& second,
                               unsigned k, GEDInfo& info, const unsigned* indexFirst,
                               const unsigned* indexSecond)
{
    const ProteinNode* u = first.nodes[k];
    const ProteinNode* v = second.nodes[k];
    if (!u && !v)
        return;
    if (countNodeEdit(u, v, info))
        return;

    const uint32_t* firstIds = first.ids.data();
    const uint32_t* secondIds = second.ids.data();
    const unsigned char* edgeA = holder.connection[u->group]->row(u->id);
    const unsigned char* noEdgeB = holder.notConnection[v->group]->row(v->id);

    uint32_t both = 0;
    for (unsigned x : v->neighborIds)
        both += edgeA[firstIds[indexSecond[x - 1]]];
    info[GEDInfo::CONSERVED_UNDIRECTED] += both;
    info[GEDInfo::ADDED_UNDIRECTED] += uint32_t(v->neighborIds.size()) - both;

    uint32_t onlyA = 0;
    for (unsigned y : u->neighborIds)
        onlyA += noEdgeB[secondIds[indexFirst[y - 1]]];
    info[GEDInfo::REMOVED_UNDIRECTED] += onlyA;
}

// The edges of the position's node to the other nodes of its group, as the bits of their
// EdgeCode: EDGE_OUT from the position's node to the other, EDGE_IN back.
struct EdgeCode {
    const unsigned char* out;  // indexed by target identifier
    const unsigned char* in;   // indexed by source identifier
    EdgeCode(const DataHolder& holder, const ProteinNode* node)
        : out(holder.connectionColumnWise[node->group]->column(node->id)),
          in(holder.connection[node->group]->row(node->id))
    {
    }
};

// Classifies every edge of one neighbour list of the position's node: ownCode is the known
// EdgeCode of those edges in their own group (its bits placed at ownShift), the code of the
// partner edge in the other group goes to partnerShift. The partner codes are summed bit
// by bit in registers rather than counted per class in memory, so that the table reads of
// successive neighbours stay independent and their cache misses overlap.
inline void countList(const std::vector<unsigned>& neighbours, unsigned ownCode, unsigned ownShift,
                      unsigned partnerShift, const uint32_t* otherIds, const unsigned* ownIndex,
                      const EdgeCode& partnerCode, uint32_t* counts)
{
    uint32_t out = 0, in = 0, both = 0;
    for (unsigned y : neighbours) {
        const uint32_t partner = otherIds[ownIndex[y - 1]];
        const uint32_t o = partnerCode.out[partner];
        const uint32_t i = partnerCode.in[partner];
        out += o;
        in += i;
        both += o & i;
    }
    const unsigned own = ownCode << ownShift;
    counts[own] += uint32_t(neighbours.size()) - out - in + both;
    counts[own | (EDGE_OUT << partnerShift)] += out - both;
    counts[own | (EDGE_IN << partnerShift)] += in - both;
    counts[own | (EDGE_BOTH << partnerShift)] += both;
}

// Directed networks: the edges of u are classified from u's three direction lists, the edges
// of v from v's. An edge present in both groups is met from both sides, so its classes are
// halved; edges present in one group only are met once.
inline void directedPosition(const DataHolder& holder, const NodeMapping& first, const NodeMapping& second,
                             unsigned k, GEDInfo& info, const unsigned* indexFirst, const unsigned* indexSecond)
{
    const ProteinNode* u = first.nodes[k];
    const ProteinNode* v = second.nodes[k];
    if (!u && !v)
        return;
    if (countNodeEdit(u, v, info))
        return;

    const EdgeCode codeA(holder, u);
    const EdgeCode codeB(holder, v);
    const uint32_t* firstIds = first.ids.data();
    const uint32_t* secondIds = second.ids.data();
    uint32_t counts[GEDInfo::EDGE_CLASSES] = {};

    countList(u->outOnlyIds, EDGE_OUT, FIRST_SHIFT, SECOND_SHIFT, secondIds, indexFirst, codeB, counts);
    countList(u->inOnlyIds, EDGE_IN, FIRST_SHIFT, SECOND_SHIFT, secondIds, indexFirst, codeB, counts);
    countList(u->bidirIds, EDGE_BOTH, FIRST_SHIFT, SECOND_SHIFT, secondIds, indexFirst, codeB, counts);
    countList(v->outOnlyIds, EDGE_OUT, SECOND_SHIFT, FIRST_SHIFT, firstIds, indexSecond, codeA, counts);
    countList(v->inOnlyIds, EDGE_IN, SECOND_SHIFT, FIRST_SHIFT, firstIds, indexSecond, codeA, counts);
    countList(v->bidirIds, EDGE_BOTH, SECOND_SHIFT, FIRST_SHIFT, firstIds, indexSecond, codeA, counts);

    // The class of no edge in either group collects nothing: every listed edge exists somewhere.
    for (unsigned c = GEDInfo::edgeClass(NO_EDGE, NO_EDGE) + 1; c < GEDInfo::EDGE_CLASSES; ++c) {
        const bool inBoth = GEDInfo::firstCode(c) != NO_EDGE && GEDInfo::secondCode(c) != NO_EDGE;
        info[c] += inBoth ? counts[c] / 2 : counts[c];
    }
}

} // namespace

void calcPairGEDIndexed_undirected(const DataHolder& holder, const NodeMapping& first,
                                   const NodeMapping& second, unsigned position, GEDInfo& info,
                                   const unsigned* indexFirst, const unsigned* indexSecond)
{
    undirectedPosition(holder, first, second, position, info, indexFirst, indexSecond);
}

void calcPairGEDIndexed_directed(const DataHolder& holder, const NodeMapping& first,
                                 const NodeMapping& second, unsigned position, GEDInfo& info,
                                 const unsigned* indexFirst, const unsigned* indexSecond)
{
    directedPosition(holder, first, second, position, info, indexFirst, indexSecond);
}

void calcPairGEDIndexed(const DataHolder& holder, const NodeMapping& first, const NodeMapping& second,
                        unsigned position, GEDInfo& info, const unsigned* indexFirst,
                        const unsigned* indexSecond)
{
    if (holder.directed)
        directedPosition(holder, first, second, position, info, indexFirst, indexSecond);
    else
        undirectedPosition(holder, first, second, position, info, indexFirst, indexSecond);
}

void calcWholeGEDIndexed(const DataHolder& holder, const NodeMapping& first, const NodeMapping& second,
                         GEDInfo& info, const unsigned* indexFirst, const unsigned* indexSecond)
{
    const unsigned length = unsigned(first.size());
    if (holder.directed) {
        for (unsigned k = 0; k < length; ++k)
            directedPosition(holder, first, second, k, info, indexFirst, indexSecond);
    } else {
        for (unsigned k = 0; k < length; ++k)
            undirectedPosition(holder, first, second, k, info, indexFirst, indexSecond);
    }
}
