/*
 * Builds a ranked list of similar partners for the nodes of each pair of groups, stored per
 * ordered pair as one flat entry array plus offsets. The constructor settles where each pair's
 * similarity comes from, then runs one job per pair. A job reads the finished sources and writes
 * only the slots (i, j) and (j, i), so the outer vectors need their full size before the first job
 * starts. _fill leaves the lists empty, scans all node pairs with bounded heaps, or hands over to
 * _fillListed. Both scans rank by similarity plus tieBreak but store the similarity alone.
 */
#include "precalc/NodeCandidates.h"

#include <algorithm>
#include <utility>

#include "precalc/DataHolder.h"
#include "precalc/NodeDistance.h"
#include "threads/Threading.h"
#include "util/ProgressBar.h"

namespace {

// A fixed scramble of (v, w), below 2^-32: breaks exact ties between equally similar nodes
// without favouring low identifiers, whose order follows the protein names.
double tieBreak(uint32_t v, uint32_t w)
{
    // The order of the arguments matters: both fill paths pass the node of the lower group first,
    // so a pair gets the same key in each.
    uint64_t x = (uint64_t(v) << 32 | w) + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    // The low 32 bits become a fraction in [0, 1), scaled to less than 1e-9, so similarities
    // further apart than that keep their order.
    return double(uint32_t(x)) * (1.0 / 4294967296.0) * 1e-9;
}

struct FillJob {
    unsigned g, h;
};

} // namespace

NodeCandidates::NodeCandidates(const DataHolder& holder, unsigned perNode, ThreadPool* pool, bool degreeFallback)
    : _holder(holder), _perNode(perNode), _groups(holder.groupCount()), _degreeFallback(degreeFallback)
{
    const UserSettings& s = holder.settings();
    _sources.resize(size_t(_groups) * _groups);
    _offsets.resize(size_t(_groups) * _groups);
    _entries.resize(size_t(_groups) * _groups);
    std::vector<FillJob> jobs;
    uint64_t rows = 0;
    for (unsigned i = 0; i < _groups; ++i) {
        for (unsigned j = i + 1; j < _groups; ++j) {
            const unsigned p = holder.pairIdx(i, j);
            // The terms that the combined score of the pair was built from.
            double sum = 0.0;
            if (s.pairWeightNodeDist > 0 && presentTable(holder.nodeDistScores(), p))
                sum += s.pairWeightNodeDist;
            if (s.pairWeightGraphlets > 0 && presentTable(holder.graphletScores(), p))
                sum += s.pairWeightGraphlets;
            if (s.pairWeightSeqSim > 0 && presentTable(holder.seqSimScores(), p))
                sum += s.pairWeightSeqSim;
            // Dividing by the weights present brings the combined distance back to a 0 to 1 scale:
            // with weights 1 and 0.5 the sum is 1.5, and a combined score of 0.3 gives similarity
            // 1 - 0.3 / 1.5 = 0.8. Without a term the table stays null, which also avoids dividing
            // by zero.
            PairSource source;
            if (sum > 0 && presentTable(holder.combinedScores(), p)) {
                source.table = holder.combinedScores()[p].get();
                source.inverseWeightSum = 1.0 / sum;
            }
            // Both directions share one source; similarity() swaps the identifiers when g > h.
            _sources[size_t(i) * _groups + j] = _sources[size_t(j) * _groups + i] = source;
            jobs.push_back({i, j});
            rows += holder.nodeCount(j);
        }
    }
    // Collecting takes tens of seconds on large networks.
    ProgressBar bar(uint32_t(std::min<uint64_t>(rows, 0xFFFFFFFFu)));
    runIndexed(pool, jobs.size(), [this, &jobs, &bar](size_t k) { _fill(jobs[k].g, jobs[k].h, bar); });
}

// Needs non-zero identifiers, which similarity() checks before it calls this.
double NodeCandidates::_degreeSimilarity(unsigned g, unsigned v, unsigned h, unsigned w) const
{
    return 1.0 - calcNodeDegreeDistance(_holder.defaultMappings()[g].nodeById[v], _holder.defaultMappings()[h].nodeById[w]);
}

// Needs two different groups and v no larger than the node count of g. Identifier 0 gives an empty
// range, because the first two offsets are both 0.
NodeCandidates::Range NodeCandidates::candidates(unsigned g, unsigned v, unsigned h) const
{
    const size_t slot = size_t(g) * _groups + h;
    const Entry* base = _entries[slot].data();
    const std::vector<uint32_t>& offsets = _offsets[slot];
    return {base + offsets[v], base + offsets[v + 1]};
}

void NodeCandidates::_fill(unsigned i, unsigned j, ProgressBar& bar)
{
    const unsigned ni = _holder.nodeCount(i), nj = _holder.nodeCount(j);
    if (!_degreeFallback && !scored(i, j)) {
        // All-zero offsets make every range empty while candidates() can still read offsets[v + 1]
        // for the last node.
        _offsets[size_t(i) * _groups + j].assign(size_t(ni) + 2, 0);
        _offsets[size_t(j) * _groups + i].assign(size_t(nj) + 2, 0);
        return;
    }
    const PairSource& source = _sources[size_t(i) * _groups + j];
    const PairScoreTable* table = source.table;
    // An unlisted pair scores the background value; if that already means similarity 0 or less,
    // only listed pairs can become candidates and the full scan is unnecessary.
    if (table && !table->isDense() && table->uniformUnlisted() &&
        1.0 - table->background() * source.inverseWeightSum <= 0.0) {
        _fillListed(i, j, bar);
        return;
    }
    // A node cannot have more partners than the other group has nodes: with perNode 10 and 4 nodes
    // in j, each node of i reserves 4 places.
    const unsigned keepI = std::min(_perNode, nj), keepJ = std::min(_perNode, ni);
    // Bounded min-heaps (worst kept candidate on top) per node of both groups, keyed by the
    // similarity plus the tie-break.
    typedef std::pair<double, uint32_t> Keyed;
    // The standard heap functions put the largest element on top, so the reversed comparison puts
    // the smallest key there.
    auto worse = [](const Keyed& a, const Keyed& b) { return a.first > b.first; };
    std::vector<Keyed> heapsI(size_t(ni + 1) * keepI), heapsJ(size_t(nj + 1) * keepJ);
    std::vector<unsigned> sizeI(ni + 1, 0), sizeJ(nj + 1, 0);
    auto offer = [&worse](Keyed* heap, unsigned& size, unsigned keep, const Keyed& item) {
        if (size < keep) {
            heap[size++] = item;
            // A full heap changes only for a key above its worst one; testing keep first avoids
            // reading heap[0] when nothing is to be kept.
            std::push_heap(heap, heap + size, worse);
        } else if (keep && item.first > heap[0].first) {
            std::pop_heap(heap, heap + size, worse);
            heap[size - 1] = item;
            std::push_heap(heap, heap + size, worse);
        }
    };
    auto consider = [&](unsigned x, unsigned y, double s) {
        // Pairs without similarity are dropped, so a node may end with fewer than keep candidates,
        // or none.
        if (s <= 0)
            return;
        const double key = s + tieBreak(x, y);
        offer(heapsI.data() + size_t(x) * keepI, sizeI[x], keepI, {key, y});
        offer(heapsJ.data() + size_t(y) * keepJ, sizeJ[y], keepJ, {key, x});
    };
    // Rows of the table are the nodes of j: read along them.
    for (unsigned y = 1; y <= nj; ++y) {
        for (unsigned x = 1; x <= ni; ++x)
            consider(x, y, similarity(i, x, j, y));
        bar.Step();
    }
    auto store = [&](unsigned g, unsigned h, unsigned n, std::vector<Keyed>& heaps, std::vector<unsigned>& sizes,
                     unsigned keep) {
        const size_t slot = size_t(g) * _groups + h;
        std::vector<uint32_t>& offsets = _offsets[slot];
        std::vector<Entry>& entries = _entries[slot];
        offsets.assign(size_t(n) + 2, 0);
        entries.clear();
        for (unsigned v = 1; v <= n; ++v) {
            offsets[v] = uint32_t(entries.size());
            Keyed* heap = heaps.data() + size_t(v) * keep;
            // Sorting with the reversed comparison leaves the largest key first, the order
            // candidates() promises.
            std::sort_heap(heap, heap + sizes[v], worse);
            for (unsigned k = 0; k < sizes[v]; ++k)
                entries.push_back({heap[k].second, float(similarity(g, v, h, heap[k].second))});
        }
        // The closing offset ends the last node's range. Three nodes with 2, 0 and 3 candidates
        // give the offsets 0, 0, 2, 2, 5.
        offsets[n + 1] = uint32_t(entries.size());
    };
    store(i, j, ni, heapsI, sizeI, keepI);
    store(j, i, nj, heapsJ, sizeJ, keepJ);
}

void NodeCandidates::_fillListed(unsigned i, unsigned j, ProgressBar& bar)
{
    const unsigned ni = _holder.nodeCount(i), nj = _holder.nodeCount(j);
    const PairSource& source = _sources[size_t(i) * _groups + j];
    const PairScoreTable& table = *source.table;
    struct Listed {
        uint32_t x, y;
        double key;  // the similarity plus the tie-break, as the heaps of the dense path rank them
    };
    std::vector<Listed> listed;
    listed.reserve(table.listedCount());
    for (unsigned y = 1; y <= nj; ++y) {
        const uint32_t* columns = table.rowColumns(y);
        const double* values = table.rowValues(y);
        for (unsigned k = 0, n = table.rowSize(y); k < n; ++k) {
            // The same formula as in similarity(), so the ranking agrees with the value stored
            // later.
            const double s = 1.0 - values[k] * source.inverseWeightSum;
            if (s > 0)
                listed.push_back({columns[k], y, s + tieBreak(columns[k], y)});
        }
        bar.Step();
    }
    // Each side: the listed pairs by node, best first, the first perNode of every node kept.
    auto store = [&](unsigned g, unsigned h, unsigned n, bool byX) {
        auto owner = [byX](const Listed& l) { return byX ? l.x : l.y; };
        // One vector serves both directions: it is sorted again by the other owner for the second
        // call, which saves a copy of the listed pairs.
        std::sort(listed.begin(), listed.end(), [&](const Listed& a, const Listed& b) {
            return owner(a) != owner(b) ? owner(a) < owner(b) : a.key > b.key;
        });
        const size_t slot = size_t(g) * _groups + h;
        std::vector<uint32_t>& offsets = _offsets[slot];
        std::vector<Entry>& entries = _entries[slot];
        offsets.assign(size_t(n) + 2, 0);
        entries.clear();
        size_t k = 0;
        for (unsigned v = 1; v <= n; ++v) {
            offsets[v] = uint32_t(entries.size());
            // k advances past the surplus pairs too, so the next node starts at its own first
            // pair: with perNode 10 and 13 listed pairs, 10 are stored and k moves by 13. This
            // relies on owners lying in 1..n, as k moves only while the owner equals v.
            for (unsigned kept = 0; k < listed.size() && owner(listed[k]) == v; ++k) {
                const uint32_t other = byX ? listed[k].y : listed[k].x;
                if (kept++ < _perNode)
                    entries.push_back({other, float(similarity(g, v, h, other))});
            }
        }
        offsets[n + 1] = uint32_t(entries.size());
    };
    store(i, j, ni, true);
    store(j, i, nj, false);
}
