#include "model/MoveEvaluator.h"

#include <algorithm>
#include <type_traits>

#include "model/EdgeMarks.h"
#include "model/GEDScore.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "precalc/PairScoreTable.h"
#include "util/SortedColumns.h"

namespace {

// Direction codes of the edges of two nodes (the partners at p and at q) by the other node's
// identifier: bits 0-1 the first node's code, 2-3 the second's, above them the stamp of the pair
// that wrote them, so that a new pair voids the last one's marks without clearing them and a
// read chooses by the stamp without a branch.
class PartnerMarks {
public:
    // first .. last: Adjacency entries of each node; size: identifiers that codes() may be asked.
    void mark(const uint32_t* first, const uint32_t* firstEnd, const uint32_t* second, const uint32_t* secondEnd,
              size_t size)
    {
        if (_marks.size() < size)
            _marks.resize(size, 0);
        if (++_stamp == 1u << STAMP_BITS) {
            std::fill(_marks.begin(), _marks.end(), 0u);
            _stamp = 1;
        }
        const uint32_t base = _stamp << 4;
        uint16_t* marks = _marks.data();
        for (const uint32_t* e = first; e != firstEnd; ++e)
            marks[Adjacency::idOf(*e)] = uint16_t(base | Adjacency::codeOf(*e));
        for (const uint32_t* e = second; e != secondEnd; ++e) {
            uint16_t& m = marks[Adjacency::idOf(*e)];
            m = uint16_t(base | fresh(m, base) | Adjacency::codeOf(*e) << 2);
        }
    }
    // Both codes of id (0 = no edge, also for id 0, which no edge names).
    unsigned codes(unsigned id) const
    {
        return fresh(_marks[id], _stamp << 4);
    }

private:
    // 16-bit marks (a table that stays in the first-level cache), so the stamp wraps every
    // 4095 pairs and the table is cleared then.
    static constexpr unsigned STAMP_BITS = 12;
    // The codes of a mark written under base, 0 for an older one.
    static uint32_t fresh(uint32_t mark, uint32_t base)
    {
        const uint32_t codes = uint16_t(mark - base);
        return codes & -uint32_t(codes < 16);
    }
    std::vector<uint16_t> _marks;
    uint32_t _stamp = 0;
};

} // namespace

// Per thread: the edge marks of the two moved nodes and of their two partners, and the
// positions of the moved nodes' neighbours.
struct MoveEvaluator::Scratch {
    EdgeMarks a, b;
    PartnerMarks partners;
    struct Near {
        uint32_t position;
        uint32_t degree;  // of the neighbour standing there
        uint8_t codeA, codeB;
        // Offsets in _change of the pair's change at p (g code codeA -> codeB) and at q.
        uint8_t changeP, changeQ;
    };
    std::vector<Near> near;  // sized for two nodes of the largest degree; nearCount in use
    size_t nearCount = 0;
    uint32_t codeAB = 0, codeBA = 0;
    std::vector<EditPart> edits;  // by other group
    std::vector<uint32_t> vp, vq;  // by group: the nodes at p and at q
    std::vector<double> tables;    // by other group: the pair's table part of the move

    static Scratch& get()
    {
        static thread_local Scratch scratch;
        return scratch;
    }
};

MoveEvaluator::Kind::Kind(const std::vector<const PairScoreTable*>& tables, unsigned groups, double factor)
    : _groups(groups), _pairs(tables.size()), _byGroups(size_t(groups) * groups, nullptr), _rows(groups)
{
    // Calls fn(node of g, node of h, value) for every element of a pair's table that the rows
    // keep, g being the pair's first group (byFirst) or its second, in ascending h node per g node.
    auto visit = [](const Pair& r, bool byFirst, auto&& fn) {
        const PairScoreTable& t = *r.table;
        if (!t.isDense()) {
            for (unsigned y = 1; y < t.height(); ++y) {
                const uint32_t* columns = t.rowColumns(y);
                const double* values = t.rowValues(y);
                for (unsigned k = 0, n = t.rowSize(y); k < n; ++k)
                    byFirst ? fn(columns[k], y, values[k]) : fn(y, columns[k], values[k]);
            }
            return;
        }
        const FastMatrix<double>& dense = t.denseTable();
        for (unsigned y = 1; y < dense.height; ++y)
            for (unsigned x = 1; x < dense.width; ++x)
                if (dense(x, y) != r.background)
                    byFirst ? fn(x, y, dense(x, y)) : fn(y, x, dense(x, y));
    };
    for (unsigned i = 0; i < groups; ++i) {
        for (unsigned j = i + 1; j < groups; ++j) {
            const unsigned p = pairIndex(i, j, groups);
            Pair& r = _pairs[p];
            _byGroups[size_t(i) * groups + j] = _byGroups[size_t(j) * groups + i] = &r;
            r.table = tables[p];
            if (!r.table)
                continue;
            r.factor = factor;
            if (!r.table->isDense()) {
                r.uniform = r.table->uniformUnlisted();
                r.background = r.table->background();
                continue;
            }
            const FastMatrix<double>& dense = r.table->denseTable();
            const unsigned width = dense.width, height = dense.height;
            r.uniform = true;
            r.background = height > 1 ? dense(0, 1) : (width > 1 ? dense(1, 0) : 0.0);
            size_t others = 0;
            for (unsigned y = 1; y < height; ++y)
                for (unsigned x = 1; x < width; ++x)
                    others += dense(x, y) != r.background;
            r.direct = others * 10 > size_t(width) * height;
        }
    }
    // The pair of g and h when its elements go into rows, null otherwise.
    auto rowPair = [&](unsigned g, unsigned h) -> const Pair* {
        const Pair* r = g == h ? nullptr : &_pairs[pairIndex(std::min(g, h), std::max(g, h), groups)];
        return r && r->table && !r->direct ? r : nullptr;
    };
    for (unsigned g = 0; g < groups; ++g) {
        Rows& rows = _rows[g];
        size_t ids = 0, otherIds = 0;  // identifiers of g's nodes and of the others', the empty one included
        for (unsigned h = 0; h < groups; ++h)
            if (const Pair* r = rowPair(g, h)) {
                ids = std::max<size_t>(ids, g < h ? r->table->width() : r->table->height());
                otherIds = std::max<size_t>(otherIds, g < h ? r->table->height() : r->table->width());
            }
        if (!ids)
            continue;
        rows.start.assign(ids * groups + 1, 0);
        for (unsigned h = 0; h < groups; ++h)
            if (const Pair* r = rowPair(g, h))
                visit(*r, g < h, [&](unsigned id, unsigned, double) { ++rows.start[size_t(id) * groups + h + 1]; });
        for (size_t k = 1; k < rows.start.size(); ++k)
            rows.start[k] += rows.start[k - 1];
        const bool narrow = otherIds <= 0x8000;
        if (narrow)
            rows.narrow.assign(rows.start.back() + SORTED_COLUMNS_PAD, 0);
        else
            rows.others.assign(rows.start.back() + SORTED_COLUMNS_PAD, 0);
        rows.values.assign(rows.start.back() + 1, 0.0);
        std::vector<uint32_t> fill(rows.start.begin(), rows.start.end() - 1);
        for (unsigned h = 0; h < groups; ++h)
            if (const Pair* r = rowPair(g, h))
                visit(*r, g < h, [&](unsigned id, unsigned other, double value) {
                    const uint32_t k = fill[size_t(id) * groups + h]++;
                    if (narrow)
                        rows.narrow[k] = uint16_t(other);
                    else
                        rows.others[k] = other;
                    rows.values[k] = value;
                });
    }
}

inline __attribute__((always_inline)) void MoveEvaluator::Kind::_two(const Pair& r, const Rows& rows, unsigned h,
                                                                     bool gFirst, unsigned id, unsigned o1,
                                                                     unsigned o2, double& v1, double& v2) const
{
    // Rows hold interior elements only: the empty node reads the table's border.
    if (r.direct || !id || !o1 || !o2) {
        v1 = gFirst ? (*r.table)(id, o1) : (*r.table)(o1, id);
        v2 = gFirst ? (*r.table)(id, o2) : (*r.table)(o2, id);
        return;
    }
    const size_t k = size_t(id) * _groups + h;
    const uint32_t first = rows.start[k], n = rows.start[k + 1] - first;
    const double* values = rows.values.data() + first;
    uint32_t at[2];
    if (rows.narrow.empty())
        findSortedColumns(rows.others.data() + first, n, {o1, o2}, at);
    else
        findSortedColumns(rows.narrow.data() + first, n, {o1, o2}, at);
    const double miss1 = r.uniform ? r.background : (gFirst ? r.table->unlisted(id, o1) : r.table->unlisted(o1, id));
    const double miss2 = r.uniform ? r.background : (gFirst ? r.table->unlisted(id, o2) : r.table->unlisted(o2, id));
    // values[n] is readable: both reads happen, and only the choice depends on the finds.
    v1 = pickDouble(at[0] < n, values[at[0]], miss1);
    v2 = pickDouble(at[1] < n, values[at[1]], miss2);
}

void MoveEvaluator::Kind::addDeltas(unsigned g, unsigned a, unsigned b, const uint32_t* vp, const uint32_t* vq,
                                    double* out) const
{
    const Rows& rows = _rows[g];
    const Pair* const* pairs = _byGroups.data() + size_t(g) * _groups;
    for (unsigned h = 0; h < _groups; ++h) {
        const Pair* r = pairs[h];
        if (!r || r->factor == 0.0)
            continue;
        double avp, avq, bvp, bvq;
        _two(*r, rows, h, g < h, a, vp[h], vq[h], avp, avq);
        _two(*r, rows, h, g < h, b, vp[h], vq[h], bvp, bvq);
        out[h] += r->factor * (bvp + avq - avp - bvq);
    }
}

void MoveEvaluator::Kind::prefetch(unsigned g, unsigned id) const
{
    const Rows& rows = _rows[g];
    const size_t k = size_t(id) * _groups;
    if (!id || k + _groups >= rows.start.size())
        return;
    auto lines = [](const auto* first, const auto* last) {
        for (const char* c = reinterpret_cast<const char*>(first); c < reinterpret_cast<const char*>(last); c += 64)
            __builtin_prefetch(c);
    };
    if (rows.narrow.empty())
        lines(rows.others.data() + rows.start[k], rows.others.data() + rows.start[k + _groups]);
    else
        lines(rows.narrow.data() + rows.start[k], rows.narrow.data() + rows.start[k + _groups]);
    lines(rows.values.data() + rows.start[k], rows.values.data() + rows.start[k + _groups]);
}

MoveEvaluator::MoveEvaluator(const DataHolder& holder) : _holder(holder)
{
    const UserSettings& s = holder.settings();
    const unsigned n = holder.groupCount();
    const double length = double(holder.maxNodeCount());
    double weights = 0.0;
    for (double w : {s.weightPairsum, s.weightGED, s.weightGraphlets, s.weightNodeDist, s.weightSeqSim})
        if (w > 0)
            weights += w;
    // Every alignment scores the same when no weight is positive: every move is worth 0.
    const double global = weights > 0 && holder.pairCount() > 0 && length > 0
                              ? 1.0 / (weights * double(holder.pairCount()))
                              : 0.0;
    _terms.resize(holder.pairCount());
    auto addKind = [&](const PairScoreTables& tables, double factor) {
        std::vector<const PairScoreTable*> present(holder.pairCount(), nullptr);
        bool any = false;
        for (unsigned p = 0; p < holder.pairCount(); ++p)
            any |= (present[p] = presentTable(tables, p)) != nullptr;
        if (!any || factor == 0.0)
            return;
        _kinds.emplace_back(present, n, factor);
    };
    // All pair weights 0 leaves the position scores undivided.
    const double pairsumFactor =
        s.weightPairsum > 0 ? global * s.weightPairsum / (length * (s.pairWeightSum != 0.0 ? s.pairWeightSum : 1.0))
                            : 0.0;
    if (s.weightPairsum > 0)
        addKind(holder.combinedScores(), pairsumFactor);
    if (s.weightGraphlets > 0)
        addKind(holder.graphletScores(), global * s.weightGraphlets / length);
    if (s.weightNodeDist > 0)
        addKind(holder.nodeDistScores(), global * s.weightNodeDist / length);
    if (s.weightSeqSim > 0)
        addKind(holder.seqSimScores(), global * s.weightSeqSim / length);
    for (unsigned i = 0; i < n; ++i) {
        for (unsigned j = i + 1; j < n; ++j) {
            const unsigned p = holder.pairIdx(i, j);
            PairTerms& t = _terms[p];
            if (s.weightPairsum > 0) {
                t.pairsumFactor = pairsumFactor;
                t.pairsumEdit = s.pairWeightGED;
            }
            const double maxGED = holder.pairMaxGED()[p];
            if (s.weightGED > 0 && maxGED != 0.0)
                t.gedFactor = global * s.weightGED * 0.5 / maxGED;
        }
    }
    // Classes hold the first group's code in bits 0-1 and the second's in bits 2-3.
    for (unsigned gc = 0; gc < 4; ++gc) {
        for (unsigned hc = 0; hc < 4; ++hc) {
            _cost[1][gc][hc] = holder.gedScores()[gc | (hc << 2)];
            _cost[0][gc][hc] = holder.gedScores()[hc | (gc << 2)];
        }
    }
    for (unsigned first = 0; first < 2; ++first)
        for (unsigned from = 0; from < 4; ++from)
            for (unsigned to = 0; to < 4; ++to)
                for (unsigned hc = 0; hc < 4; ++hc)
                    _change[first][from * 16 + to * 4 + hc] = _cost[first][to][hc] - _cost[first][from][hc];
    _nodeAdded = holder.gedScores()[GEDInfo::NODE_ADDED];
    _nodeRemoved = holder.gedScores()[GEDInfo::NODE_REMOVED];
}

double MoveEvaluator::_positionCost(const MatchingAgent& agent, unsigned pairIndex, unsigned position) const
{
    const MatchingPair& pair = *agent.pairs()[pairIndex];
    GEDInfo info;
    pair.getPairGED(position, info);
    double cost = 0.0;
    for (unsigned c = 0; c < GEDInfo::CLASSES; ++c)
        cost += double(info[c]) * _holder.gedScores()[c];
    return cost;
}

// Inlined into the loop over the pairs: a call per pair costs a tenth of its edit part.
inline __attribute__((always_inline)) void MoveEvaluator::_editDelta(const MatchingAgent& agent, Scratch& s,
                                                                     unsigned pairIndex, unsigned g, unsigned h,
                                                                     unsigned p, unsigned q, EditPart& out) const
{
    const PairTerms& t = _terms[pairIndex];
    const NodeMapping& mg = agent.mappings()[g];
    const NodeMapping& mh = agent.mappings()[h];
    const bool gFirst = g < h;
    const unsigned a = mg.ids[p], b = mg.ids[q];    // a moves p -> q, b moves q -> p
    const unsigned vp = mh.ids[p], vq = mh.ids[q];  // the other group stays

    const bool pairsumEdit = t.pairsumFactor != 0.0 && t.pairsumEdit != 0.0;
    out.ged = t.gedFactor != 0.0 || pairsumEdit;
    out.pairsum = pairsumEdit;
    if (!out.ged)
        return;

    const double(&cost)[4][4] = _cost[gFirst];
    const double* change = _change[gFirst];
    auto nodeCost = [this, gFirst](unsigned gid, unsigned hid) {
        const unsigned first = gFirst ? gid : hid, second = gFirst ? hid : gid;
        return !first && second ? _nodeAdded : (first && !second ? _nodeRemoved : 0.0);
    };
    const Adjacency& adj = _holder.edges()[h];
    const uint32_t *pFirst = adj.begin(vp), *pEnd = adj.end(vp), *qFirst = adj.begin(vq), *qEnd = adj.end(vq);
    s.partners.mark(pFirst, pEnd, qFirst, qEnd, size_t(_holder.maxNodeCount()) + 1);
    const uint32_t* hIds = mh.ids.data();

    double dP = 0.0, dQ = 0.0, dNeighbours = 0.0;
    // The loop over the near positions in two forms, so that the one without position scores
    // asks nothing about them per position.
    auto sums = [&](auto withPairsum) {
        for (const Scratch::Near *near = s.near.data(), *end = near + s.nearCount; near != end; ++near) {
            const unsigned codes = s.partners.codes(hIds[near->position]);
            const unsigned hp = codes & 3, hq = codes >> 2;
            dP += change[near->changeP + hp];
            dQ += change[near->changeQ + hq];
            if (decltype(withPairsum)::value) {
                const double beforeP = cost[near->codeA][hp], afterP = cost[near->codeB][hp];
                const double beforeQ = cost[near->codeB][hq], afterQ = cost[near->codeA][hq];
                dNeighbours +=
                    (afterP + afterQ - beforeP - beforeQ) / double(near->degree + adj.degree(hIds[near->position]));
            }
        }
    };
    if (pairsumEdit)
        sums(std::true_type());
    else
        sums(std::false_type());
    // The pair {p, q} itself: the g edge between a and b is seen from the other end afterwards.
    const unsigned hpq = s.partners.codes(vq) & 3, hqp = s.partners.codes(vp) >> 2;
    const double dPQatP = change[s.codeAB * 16 + s.codeBA * 4 + hpq];
    const double dPQatQ = change[s.codeBA * 16 + s.codeAB * 4 + hqp];
    const double dNodeP = nodeCost(b, vp) - nodeCost(a, vp);
    const double dNodeQ = nodeCost(a, vq) - nodeCost(b, vq);

    out.gedDelta = t.gedFactor * (2.0 * (dP + dQ) + dPQatP + dPQatQ + dNodeP + dNodeQ);
    if (pairsumEdit) {
        // A position score carries its edit cost divided by the degrees there (none at degree 0).
        auto perDegree = [](double c, unsigned d) { return d ? c / double(d) : 0.0; };
        const Adjacency& gAdj = _holder.edges()[g];
        const unsigned degA = gAdj.degree(a), degB = gAdj.degree(b);
        const unsigned degVp = adj.degree(vp), degVq = adj.degree(vq);
        const double costP = _positionCost(agent, pairIndex, p);
        const double costQ = _positionCost(agent, pairIndex, q);
        const double own = perDegree(costP + dP + dPQatP + dNodeP, degB + degVp) - perDegree(costP, degA + degVp) +
                           perDegree(costQ + dQ + dPQatQ + dNodeQ, degA + degVq) - perDegree(costQ, degB + degVq);
        out.pairsumDelta = t.pairsumFactor * t.pairsumEdit * (dNeighbours + own);
    }
}

double MoveEvaluator::swapDelta(const MatchingAgent& agent, unsigned g, unsigned p, unsigned q, uint32_t others) const
{
    const NodeMapping& mg = agent.mappings()[g];
    const unsigned a = mg.ids[p], b = mg.ids[q];
    if (p == q || (!a && !b))
        return 0.0;
    Scratch& s = Scratch::get();
    const size_t marks = size_t(_holder.maxNodeCount()) + 1;
    const Adjacency& adj = _holder.edges()[g];
    s.a.mark(adj.begin(a), adj.end(a), marks);
    s.b.mark(adj.begin(b), adj.end(b), marks);
    s.codeAB = s.a.code(b);
    s.codeBA = s.b.code(a);
    // The positions whose g node is a neighbour of a or b, each once: only the position pairs
    // {p, k} and {q, k} of those change (elsewhere both g codes are 0 and the pairs trade costs).
    auto near = [](unsigned position, unsigned degree, unsigned codeA, unsigned codeB) {
        return Scratch::Near{position, degree, uint8_t(codeA), uint8_t(codeB), uint8_t(codeA * 16 + codeB * 4),
                             uint8_t(codeB * 16 + codeA * 4)};
    };
    if (s.near.size() < 2 * size_t(_holder.maxDegree()))
        s.near.resize(2 * size_t(_holder.maxDegree()));  // once per thread: no allocation per move
    Scratch::Near* nearEnd = s.near.data();
    const unsigned* gIndex = agent.index()[g].data();
    for (const uint32_t* e = adj.begin(a); e != adj.end(a); ++e) {
        const unsigned y = Adjacency::idOf(*e);
        const unsigned k = gIndex[y - 1];
        if (k != q)
            *nearEnd++ = near(k, adj.degree(y), Adjacency::codeOf(*e), s.b.code(y));
    }
    for (const uint32_t* e = adj.begin(b); e != adj.end(b); ++e) {
        const unsigned y = Adjacency::idOf(*e);
        const unsigned k = gIndex[y - 1];
        if (k != p && s.a.code(y) == 0)
            *nearEnd++ = near(k, adj.degree(y), 0, Adjacency::codeOf(*e));
    }
    s.nearCount = size_t(nearEnd - s.near.data());
    const unsigned n = _holder.groupCount();
    if (s.edits.size() < n) {
        s.edits.resize(n);
        s.vp.resize(n);
        s.vq.resize(n);
        s.tables.resize(n);
    }
    // Every pair reads the edges of the two partners and the table rows of the two moved nodes,
    // all far apart in memory: ask for them all first, so that their cache misses overlap.
    for (unsigned h = 0; h < n; ++h) {
        const NodeMapping& mh = agent.mappings()[h];
        s.vp[h] = mh.ids[p];
        s.vq[h] = mh.ids[q];
        s.tables[h] = 0.0;
        if (h == g)
            continue;
        _holder.edges()[h].prefetch(s.vp[h]);
        _holder.edges()[h].prefetch(s.vq[h]);
    }
    for (const Kind& kind : _kinds) {
        kind.prefetch(g, a);
        kind.prefetch(g, b);
    }
    // The edit parts first: the table rows asked for above arrive meanwhile.
    for (unsigned h = 0; h < n; ++h)
        if (h != g && ((others >> h) & 1))
            _editDelta(agent, s, _holder.pairIdx(std::min(g, h), std::max(g, h)), g, h, p, q, s.edits[h]);
    for (const Kind& kind : _kinds)
        kind.addDeltas(g, a, b, s.vp.data(), s.vq.data(), s.tables.data());
    // Each pair's table part, then its edit terms, then the sum over the pairs: the order of the
    // pairs' own scores.
    double delta = 0.0;
    for (unsigned h = 0; h < n; ++h) {
        if (h == g || !((others >> h) & 1))
            continue;
        double pair = s.tables[h];
        const EditPart& edit = s.edits[h];
        if (edit.ged)
            pair += edit.gedDelta;
        if (edit.pairsum)
            pair += edit.pairsumDelta;
        delta += pair;
    }
    return delta;
}
