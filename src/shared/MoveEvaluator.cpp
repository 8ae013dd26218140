#include "shared/MoveEvaluator.h"

#include <algorithm>

#include "precalc/DataHolder.h"
#include "shared/GEDScore.h"
#include "shared/MatchingAgent.h"

namespace {

const FastMatrix<double>* presentTable(const std::vector<FastMatrix<double>*>& tables, unsigned pair)
{
    return pair < tables.size() && tables[pair] && !tables[pair]->empty() ? tables[pair] : nullptr;
}

unsigned degreeOf(const ProteinNode* node)
{
    return node ? unsigned(node->neighborIds.size()) : 0u;
}

// Direction code of the edges between node `from` and node `to` of one group, seen from `from`:
// bit 0 = from -> to, bit 1 = to -> from. Identifier 0 (an empty slot) has no edges.
struct EdgeRows {
    const unsigned char* out;  // by target identifier
    const unsigned char* in;   // by source identifier
    EdgeRows(const DataHolder& holder, unsigned group, unsigned from)
        : out(holder.connectionColumnWise[group]->column(from)), in(holder.connection[group]->row(from))
    {
    }
    unsigned code(unsigned to) const { return unsigned(out[to]) | (unsigned(in[to]) << 1); }
};

} // namespace

MoveEvaluator::MoveEvaluator(const DataHolder& holder) : _holder(holder)
{
    const UserSettings& s = holder.settings;
    const unsigned n = holder.groupCount();
    const double length = double(holder.maxNodeCount);
    double weights = 0.0;
    for (double w : {s.weightPairsum, s.weightGED, s.weightGraphlets, s.weightNodeDist, s.weightSeqSim})
        if (w > 0)
            weights += w;
    // Every alignment scores the same when no weight is positive: every move is worth 0.
    const double global = weights > 0 && holder.pairCount() > 0 && length > 0
                              ? 1.0 / (weights * double(holder.pairCount()))
                              : 0.0;
    _terms.resize(holder.pairCount());
    for (unsigned i = 0; i < n; ++i) {
        for (unsigned j = i + 1; j < n; ++j) {
            const unsigned p = holder.pairIdx(i, j);
            PairTerms& t = _terms[p];
            auto addTable = [&](const std::vector<FastMatrix<double>*>& tables, double factor) {
                const FastMatrix<double>* table = presentTable(tables, p);
                if (table && factor != 0.0) {
                    t.tables[t.tableCount] = table;
                    t.tableFactor[t.tableCount++] = factor;
                }
            };
            if (s.weightPairsum > 0) {
                t.pairsumDivisor = s.pairWeightSum != 0.0 ? s.pairWeightSum : 1.0;
                t.pairsumFactor = global * s.weightPairsum / (length * t.pairsumDivisor);
                t.pairsumEdit = s.pairWeightGED;
                addTable(holder.combinedScores, t.pairsumFactor);
            }
            if (s.weightGraphlets > 0)
                addTable(holder.graphletScores, global * s.weightGraphlets / length);
            if (s.weightNodeDist > 0)
                addTable(holder.nodeDistScores, global * s.weightNodeDist / length);
            if (s.weightSeqSim > 0)
                addTable(holder.seqSimScores, global * s.weightSeqSim / length);
            const double maxGED = holder.pairMaxGED[p];
            if (s.weightGED > 0 && maxGED != 0.0)
                t.gedFactor = global * s.weightGED * 0.5 / maxGED;
            for (unsigned c = 0; c < 16; ++c)
                t.cost[c] = holder.gedScores[c];
            t.nodeAdded = holder.gedScores[16];
            t.nodeRemoved = holder.gedScores[17];
        }
    }
}

double MoveEvaluator::_positionCost(const MatchingAgent& agent, unsigned pairIndex, unsigned position) const
{
    const MatchingPair& pair = *agent._pairs[pairIndex];
    GEDInfo info;
    pair.getPairGED(position, info);
    double cost = 0.0;
    for (unsigned c = 0; c < GEDInfo::CLASSES; ++c)
        cost += double(info[c]) * _holder.gedScores[c];
    return cost;
}

double MoveEvaluator::swapDelta(const MatchingAgent& agent, unsigned g, unsigned p, unsigned q) const
{
    if (p == q || (!agent._mappings[g].ids[p] && !agent._mappings[g].ids[q]))
        return 0.0;
    const unsigned n = _holder.groupCount();
    double delta = 0.0;
    for (unsigned h = 0; h < n; ++h)
        if (h != g)
            delta += _pairDelta(agent, _terms[_holder.pairIdx(std::min(g, h), std::max(g, h))], g, h, p, q);
    return delta;
}

double MoveEvaluator::_pairDelta(const MatchingAgent& agent, const PairTerms& t, unsigned g, unsigned h,
                                 unsigned p, unsigned q) const
{
    const NodeMapping& mg = agent._mappings[g];
    const NodeMapping& mh = agent._mappings[h];
    const bool gFirst = g < h;
    const unsigned a = mg.ids[p], b = mg.ids[q];    // a moves p -> q, b moves q -> p
    const unsigned vp = mh.ids[p], vq = mh.ids[q];  // the other group stays
    // Table element of (node of g, node of h) in the pair's (first, second) orientation.
    auto at = [gFirst](const FastMatrix<double>& table, unsigned gid, unsigned hid) {
        return gFirst ? table(gid, hid) : table(hid, gid);
    };

    double delta = 0.0;
    for (unsigned i = 0; i < t.tableCount; ++i) {
        const FastMatrix<double>& table = *t.tables[i];
        delta += t.tableFactor[i] * (at(table, b, vp) + at(table, a, vq) - at(table, a, vp) - at(table, b, vq));
    }
    const bool pairsumEdit = t.pairsumFactor != 0.0 && t.pairsumEdit != 0.0;
    if (t.gedFactor == 0.0 && !pairsumEdit)
        return delta;

    // Edit cost of an edge position pair from the codes of its g and h edges.
    auto cost = [&t, gFirst](unsigned gc, unsigned hc) { return t.cost[gFirst ? gc | (hc << 2) : hc | (gc << 2)]; };
    auto nodeCost = [&t, gFirst](unsigned gid, unsigned hid) {
        const unsigned first = gFirst ? gid : hid, second = gFirst ? hid : gid;
        return !first && second ? t.nodeAdded : (first && !second ? t.nodeRemoved : 0.0);
    };
    const EdgeRows ea(_holder, g, a), eb(_holder, g, b), ep(_holder, h, vp), eq(_holder, h, vq);
    const uint32_t* gIds = mg.ids.data();
    const uint32_t* hIds = mh.ids.data();
    const unsigned* gIndex = agent._index[g].data();
    const ProteinNode* const* gNodes = mg.nodes.data();
    const ProteinNode* const* hNodes = mh.nodes.data();

    // Only position pairs {p, k} and {q, k} change, and of those only where the node of g at k
    // is a neighbour of a or b: elsewhere both g codes are 0 and the two pairs trade costs.
    double dP = 0.0, dQ = 0.0, dNeighbours = 0.0;
    auto visit = [&](unsigned k) {
        const unsigned y = gIds[k], z = hIds[k];
        const unsigned ga = ea.code(y), gb = eb.code(y), hp = ep.code(z), hq = eq.code(z);
        const double beforeP = cost(ga, hp), afterP = cost(gb, hp);
        const double beforeQ = cost(gb, hq), afterQ = cost(ga, hq);
        dP += afterP - beforeP;
        dQ += afterQ - beforeQ;
        if (pairsumEdit)
            dNeighbours += (afterP + afterQ - beforeP - beforeQ) / double(degreeOf(gNodes[k]) + degreeOf(hNodes[k]));
    };
    if (const ProteinNode* na = gNodes[p])
        for (unsigned y : na->neighborIds) {
            const unsigned k = gIndex[y - 1];
            if (k != q)
                visit(k);
        }
    if (const ProteinNode* nb = gNodes[q])
        for (unsigned y : nb->neighborIds) {
            const unsigned k = gIndex[y - 1];
            if (k != p && ea.code(y) == 0)
                visit(k);
        }
    // The pair {p, q} itself: the g edge between a and b is seen from the other end afterwards.
    const double dPQatP = cost(eb.code(a), ep.code(vq)) - cost(ea.code(b), ep.code(vq));
    const double dPQatQ = cost(ea.code(b), eq.code(vp)) - cost(eb.code(a), eq.code(vp));
    const double dNodeP = nodeCost(b, vp) - nodeCost(a, vp);
    const double dNodeQ = nodeCost(a, vq) - nodeCost(b, vq);

    delta += t.gedFactor * (2.0 * (dP + dQ) + dPQatP + dPQatQ + dNodeP + dNodeQ);
    if (pairsumEdit) {
        const unsigned pairIndex = _holder.pairIdx(std::min(g, h), std::max(g, h));
        // A position score carries its edit cost divided by the degrees there (none at degree 0).
        auto perDegree = [](double c, unsigned d) { return d ? c / double(d) : 0.0; };
        const unsigned degA = degreeOf(gNodes[p]), degB = degreeOf(gNodes[q]);
        const unsigned degVp = degreeOf(hNodes[p]), degVq = degreeOf(hNodes[q]);
        const double costP = _positionCost(agent, pairIndex, p);
        const double costQ = _positionCost(agent, pairIndex, q);
        const double own = perDegree(costP + dP + dPQatP + dNodeP, degB + degVp) - perDegree(costP, degA + degVp) +
                           perDegree(costQ + dQ + dPQatQ + dNodeQ, degA + degVq) - perDegree(costQ, degB + degVq);
        delta += t.pairsumFactor * t.pairsumEdit * (dNeighbours + own);
    }
    return delta;
}
