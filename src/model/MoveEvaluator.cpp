#include "model/MoveEvaluator.h"

#include <algorithm>

#include "model/EdgeMarks.h"
#include "model/GEDScore.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "precalc/PairScoreTable.h"

// Per thread: the edge marks of the two moved nodes and of their two partners, and the
// positions of the moved nodes' neighbours.
struct MoveEvaluator::Scratch {
    EdgeMarks a, b, p, q;
    struct Near {
        uint32_t position;
        uint32_t degree;  // of the neighbour standing there
        uint8_t codeA, codeB;
    };
    std::vector<Near> near;
    uint32_t codeAB = 0, codeBA = 0;

    static Scratch& get()
    {
        static thread_local Scratch scratch;
        return scratch;
    }
};

MoveEvaluator::Table::Table(const PairScoreTable& table)
{
    if (!table.isDense()) {
        _sparse = &table;
        const unsigned width = table.width(), height = table.height();
        // The table's rows transposed: by node of the first group, sorted by the second's.
        _first.offsets.assign(size_t(width) + 1, 0);
        _first.entries.resize(table.listedCount());
        for (unsigned y = 1; y < height; ++y)
            for (unsigned k = 0, n = table.rowSize(y); k < n; ++k)
                ++_first.offsets[table.row(y)[k].x + 1];
        for (unsigned x = 1; x <= width && x < _first.offsets.size(); ++x)
            _first.offsets[x] += _first.offsets[x - 1];
        std::vector<uint32_t> fill(_first.offsets.begin(), _first.offsets.end() - 1);
        for (unsigned y = 1; y < height; ++y)
            for (unsigned k = 0, n = table.rowSize(y); k < n; ++k)
                _first.entries[fill[table.row(y)[k].x]++] = {y, table.row(y)[k].value};
        return;
    }
    const FastMatrix<double>& dense = table.denseTable();
    const unsigned width = dense.width, height = dense.height;
    _background = height > 1 ? dense(0, 1) : (width > 1 ? dense(1, 0) : 0.0);
    size_t others = 0;
    for (unsigned y = 1; y < height; ++y)
        for (unsigned x = 1; x < width; ++x)
            others += dense(x, y) != _background;
    if (others * 10 > size_t(width) * height) {
        _dense = &dense;
        return;
    }
    _corner = width && height ? dense(0, 0) : 0.0;
    _build(_first, dense, others, true);
    _build(_second, dense, others, false);
}

void MoveEvaluator::Table::_build(Rows& rows, const FastMatrix<double>& dense, size_t others, bool byX)
{
    const unsigned count = byX ? dense.width : dense.height, otherCount = byX ? dense.height : dense.width;
    rows.offsets.assign(size_t(count) + 1, 0);
    rows.empty.assign(count, 0.0);
    rows.entries.reserve(others);
    for (unsigned id = 1; id < count; ++id) {
        rows.offsets[id] = uint32_t(rows.entries.size());
        rows.empty[id] = byX ? dense(id, 0) : dense(0, id);
        for (unsigned other = 1; other < otherCount; ++other) {
            const double v = byX ? dense(id, other) : dense(other, id);
            if (v != _background)
                rows.entries.push_back({other, v});
        }
    }
    rows.offsets[count] = uint32_t(rows.entries.size());
}

const MoveEvaluator::Table::Entry* MoveEvaluator::Table::Rows::locate(unsigned id, unsigned other) const
{
    const Entry* first = entries.data() + offsets[id];
    const Entry* last = entries.data() + offsets[id + 1];
    // Rows are short: a scan reads the cache lines of the row in parallel, where each step of a
    // binary search would wait for the previous one's.
    if (last - first > 32)
        first = std::lower_bound(first, last, other, [](const Entry& e, unsigned o) { return e.other < o; });
    for (; first != last && first->other <= other; ++first)
        if (first->other == other)
            return first;
    return nullptr;
}

namespace {

// The entries of o1 and o2 in a row sorted by key (nullptr where absent), in one pass over a
// short row, by two binary searches over a long one.
template <class Entry, uint32_t Entry::*Key>
void locateTwoIn(const Entry* first, const Entry* last, unsigned o1, unsigned o2, const Entry*& e1,
                 const Entry*& e2)
{
    e1 = e2 = nullptr;
    if (last - first > 32) {
        auto find = [first, last](unsigned o) -> const Entry* {
            const Entry* e = std::lower_bound(first, last, o, [](const Entry& x, unsigned v) { return x.*Key < v; });
            return e != last && e->*Key == o ? e : nullptr;
        };
        e1 = find(o1);
        e2 = find(o2);
        return;
    }
    const unsigned top = std::max(o1, o2);
    for (; first != last && first->*Key <= top; ++first) {
        if (first->*Key == o1)
            e1 = first;
        if (first->*Key == o2)
            e2 = first;
    }
}

} // namespace

void MoveEvaluator::Table::Rows::locateTwo(unsigned id, unsigned o1, unsigned o2, const Entry*& e1,
                                           const Entry*& e2) const
{
    locateTwoIn<Entry, &Entry::other>(entries.data() + offsets[id], entries.data() + offsets[id + 1], o1, o2, e1, e2);
}

void MoveEvaluator::Table::twoAt(unsigned id, unsigned o1, unsigned o2, bool byFirst, double& v1, double& v2) const
{
    // A node of the other group that is empty reads the table's border, as at() does.
    if (_dense || !id || !o1 || !o2) {
        v1 = byFirst ? at(id, o1, true) : at(o1, id, false);
        v2 = byFirst ? at(id, o2, true) : at(o2, id, false);
        return;
    }
    if (_sparse) {
        if (byFirst) {
            const Entry *e1, *e2;
            _first.locateTwo(id, o1, o2, e1, e2);
            v1 = e1 ? e1->value : _sparse->unlisted(id, o1);
            v2 = e2 ? e2->value : _sparse->unlisted(id, o2);
        } else {
            const PairScoreTable::Entry *e1, *e2;
            const PairScoreTable::Entry* row = _sparse->row(id);
            locateTwoIn<PairScoreTable::Entry, &PairScoreTable::Entry::x>(row, row + _sparse->rowSize(id), o1, o2, e1,
                                                                          e2);
            v1 = e1 ? e1->value : _sparse->unlisted(o1, id);
            v2 = e2 ? e2->value : _sparse->unlisted(o2, id);
        }
        return;
    }
    const Entry *e1, *e2;
    (byFirst ? _first : _second).locateTwo(id, o1, o2, e1, e2);
    v1 = e1 ? e1->value : _background;
    v2 = e2 ? e2->value : _background;
}

void MoveEvaluator::Table::prefetch(unsigned id, bool byFirst) const
{
    if (_sparse) {
        if (!id)
            return;
        if (byFirst)
            __builtin_prefetch(_first.entries.data() + _first.offsets[id]);
        else
            __builtin_prefetch(_sparse->row(id));
        return;
    }
    const Rows& rows = byFirst ? _first : _second;
    if (!_dense && id && id + 1 < rows.offsets.size())
        __builtin_prefetch(rows.entries.data() + rows.offsets[id]);
}

double MoveEvaluator::Table::at(unsigned x, unsigned y, bool byFirst) const
{
    if (_dense)
        return (*_dense)(x, y);
    if (_sparse) {
        if (!byFirst || !x || !y)
            return (*_sparse)(x, y);
        const Entry* e = _first.locate(x, y);
        return e ? e->value : _sparse->unlisted(x, y);
    }
    if (!x || !y)
        return !x && !y ? _corner : (x ? _first.empty[x] : _second.empty[y]);
    return byFirst ? _first.find(x, y, _background) : _second.find(y, x, _background);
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
    // At most four tables per pair: reserved, so that the pointers into it stay valid.
    _tables.reserve(size_t(holder.pairCount()) * 4);
    for (unsigned i = 0; i < n; ++i) {
        for (unsigned j = i + 1; j < n; ++j) {
            const unsigned p = holder.pairIdx(i, j);
            PairTerms& t = _terms[p];
            auto addTable = [&](const PairScoreTables& tables, double factor) {
                const PairScoreTable* table = presentTable(tables, p);
                if (table && factor != 0.0) {
                    _tables.emplace_back(*table);
                    t.tables.push_back(&_tables.back());
                    t.tableFactor.push_back(factor);
                }
            };
            if (s.weightPairsum > 0) {
                // All pair weights 0 leaves the position scores undivided.
                const double divisor = s.pairWeightSum != 0.0 ? s.pairWeightSum : 1.0;
                t.pairsumFactor = global * s.weightPairsum / (length * divisor);
                t.pairsumEdit = s.pairWeightGED;
                addTable(holder.combinedScores(), t.pairsumFactor);
            }
            if (s.weightGraphlets > 0)
                addTable(holder.graphletScores(), global * s.weightGraphlets / length);
            if (s.weightNodeDist > 0)
                addTable(holder.nodeDistScores(), global * s.weightNodeDist / length);
            if (s.weightSeqSim > 0)
                addTable(holder.seqSimScores(), global * s.weightSeqSim / length);
            const double maxGED = holder.pairMaxGED()[p];
            if (s.weightGED > 0 && maxGED != 0.0)
                t.gedFactor = global * s.weightGED * 0.5 / maxGED;
            for (unsigned c = 0; c < GEDInfo::EDGE_CLASSES; ++c)
                t.cost[c] = holder.gedScores()[c];
            t.nodeAdded = holder.gedScores()[GEDInfo::NODE_ADDED];
            t.nodeRemoved = holder.gedScores()[GEDInfo::NODE_REMOVED];
        }
    }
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

double MoveEvaluator::swapDelta(const MatchingAgent& agent, unsigned g, unsigned p, unsigned q) const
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
    s.near.clear();
    s.near.reserve(2 * size_t(_holder.maxDegree()));  // once per thread: no allocation per move
    const unsigned* gIndex = agent.index()[g].data();
    for (const uint32_t* e = adj.begin(a); e != adj.end(a); ++e) {
        const unsigned y = Adjacency::idOf(*e);
        const unsigned k = gIndex[y - 1];
        if (k != q)
            s.near.push_back({k, adj.degree(y), uint8_t(Adjacency::codeOf(*e)), uint8_t(s.b.code(y))});
    }
    for (const uint32_t* e = adj.begin(b); e != adj.end(b); ++e) {
        const unsigned y = Adjacency::idOf(*e);
        const unsigned k = gIndex[y - 1];
        if (k != p && s.a.code(y) == 0)
            s.near.push_back({k, adj.degree(y), 0, uint8_t(Adjacency::codeOf(*e))});
    }
    const unsigned n = _holder.groupCount();
    // Every pair reads the edges of the two partners and the table rows of the two moved nodes,
    // all far apart in memory: ask for them all first, so that their cache misses overlap.
    for (unsigned h = 0; h < n; ++h) {
        if (h == g)
            continue;
        const NodeMapping& mh = agent.mappings()[h];
        _holder.edges()[h].prefetch(mh.ids[p]);
        _holder.edges()[h].prefetch(mh.ids[q]);
        for (const Table* table : _terms[_holder.pairIdx(std::min(g, h), std::max(g, h))].tables) {
            table->prefetch(a, g < h);
            table->prefetch(b, g < h);
        }
    }
    double delta = 0.0;
    for (unsigned h = 0; h < n; ++h)
        if (h != g)
            delta += _pairDelta(agent, s, _terms[_holder.pairIdx(std::min(g, h), std::max(g, h))], g, h, p, q);
    return delta;
}

double MoveEvaluator::_pairDelta(const MatchingAgent& agent, Scratch& s, const PairTerms& t, unsigned g,
                                 unsigned h, unsigned p, unsigned q) const
{
    const NodeMapping& mg = agent.mappings()[g];
    const NodeMapping& mh = agent.mappings()[h];
    const bool gFirst = g < h;
    const unsigned a = mg.ids[p], b = mg.ids[q];    // a moves p -> q, b moves q -> p
    const unsigned vp = mh.ids[p], vq = mh.ids[q];  // the other group stays

    double delta = 0.0;
    for (size_t i = 0; i < t.tables.size(); ++i) {
        // Elements of (node of g, node of h), each moved node's row read once.
        double avp, avq, bvp, bvq;
        t.tables[i]->twoAt(a, vp, vq, gFirst, avp, avq);
        t.tables[i]->twoAt(b, vp, vq, gFirst, bvp, bvq);
        delta += t.tableFactor[i] * (bvp + avq - avp - bvq);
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
    const size_t marks = size_t(_holder.maxNodeCount()) + 1;
    const Adjacency& adj = _holder.edges()[h];
    s.p.mark(adj.begin(vp), adj.end(vp), marks);
    s.q.mark(adj.begin(vq), adj.end(vq), marks);
    const uint32_t* hIds = mh.ids.data();

    double dP = 0.0, dQ = 0.0, dNeighbours = 0.0;
    for (const Scratch::Near& near : s.near) {
        const unsigned z = hIds[near.position];
        const unsigned hp = s.p.code(z), hq = s.q.code(z);
        const double beforeP = cost(near.codeA, hp), afterP = cost(near.codeB, hp);
        const double beforeQ = cost(near.codeB, hq), afterQ = cost(near.codeA, hq);
        dP += afterP - beforeP;
        dQ += afterQ - beforeQ;
        if (pairsumEdit)
            dNeighbours +=
                (afterP + afterQ - beforeP - beforeQ) / double(near.degree + adj.degree(hIds[near.position]));
    }
    // The pair {p, q} itself: the g edge between a and b is seen from the other end afterwards.
    const unsigned hpq = s.p.code(vq), hqp = s.q.code(vp);
    const double dPQatP = cost(s.codeBA, hpq) - cost(s.codeAB, hpq);
    const double dPQatQ = cost(s.codeAB, hqp) - cost(s.codeBA, hqp);
    const double dNodeP = nodeCost(b, vp) - nodeCost(a, vp);
    const double dNodeQ = nodeCost(a, vq) - nodeCost(b, vq);

    delta += t.gedFactor * (2.0 * (dP + dQ) + dPQatP + dPQatQ + dNodeP + dNodeQ);
    if (pairsumEdit) {
        const unsigned pairIndex = _holder.pairIdx(std::min(g, h), std::max(g, h));
        // A position score carries its edit cost divided by the degrees there (none at degree 0).
        auto perDegree = [](double c, unsigned d) { return d ? c / double(d) : 0.0; };
        const Adjacency& gAdj = _holder.edges()[g];
        const unsigned degA = gAdj.degree(a), degB = gAdj.degree(b);
        const unsigned degVp = adj.degree(vp), degVq = adj.degree(vq);
        const double costP = _positionCost(agent, pairIndex, p);
        const double costQ = _positionCost(agent, pairIndex, q);
        const double own = perDegree(costP + dP + dPQatP + dNodeP, degB + degVp) - perDegree(costP, degA + degVp) +
                           perDegree(costQ + dQ + dPQatQ + dNodeQ, degA + degVq) - perDegree(costQ, degB + degVq);
        delta += t.pairsumFactor * t.pairsumEdit * (dNeighbours + own);
    }
    return delta;
}
