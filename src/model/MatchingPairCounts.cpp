#include "model/MatchingPair.h"

#include <iterator>

#include "precalc/DataHolder.h"

// The edit counts of a pair, whole and by position, and the scores made from them.

namespace {

// The only classes that counts of undirected networks fill, in ascending order.
const unsigned undirectedClasses[] = {GEDInfo::REMOVED_UNDIRECTED, GEDInfo::ADDED_UNDIRECTED,
                                      GEDInfo::CONSERVED_UNDIRECTED, GEDInfo::NODE_ADDED, GEDInfo::NODE_REMOVED};
static_assert(GEDInfo::REMOVED_UNDIRECTED < GEDInfo::ADDED_UNDIRECTED &&
                  GEDInfo::ADDED_UNDIRECTED < GEDInfo::CONSERVED_UNDIRECTED &&
                  GEDInfo::CONSERVED_UNDIRECTED < GEDInfo::NODE_ADDED && GEDInfo::NODE_ADDED < GEDInfo::NODE_REMOVED,
              "the undirected classes are summed in the order of the full loop");

// Most classes count nothing: skipping them adds only zeros less, and spares the chain of
// additions that every class would wait on. Undirected counts are given as their five classes,
// in the order of the full loop, so the sum is the same double.
double undirectedCost(uint32_t removed, uint32_t added, uint32_t conserved, uint32_t nodeAdded, uint32_t nodeRemoved,
                      const double* costs)
{
    const uint32_t counts[] = {removed, added, conserved, nodeAdded, nodeRemoved};
    double cost = 0.0;
    for (unsigned i = 0; i < std::size(undirectedClasses); ++i)
        if (counts[i])
            cost += double(counts[i]) * costs[undirectedClasses[i]];
    return cost;
}

// An undirected position's counts as countsAt counts them (a node facing an empty slot loses,
// or gains, all its edges), from its two nodes, their degrees and its conserved edges.
struct UndirectedCounts {
    uint32_t removed, added, conserved, nodeAdded, nodeRemoved;
    unsigned degrees;

    UndirectedCounts(const Adjacency& edgesFirst, const Adjacency& edgesSecond, uint32_t u, uint32_t v, uint32_t both)
    {
        const unsigned degreeFirst = edgesFirst.degree(u), degreeSecond = edgesSecond.degree(v);
        removed = degreeFirst - both;
        added = degreeSecond - both;
        conserved = both;
        nodeAdded = v && !u;
        nodeRemoved = u && !v;
        degrees = degreeFirst + degreeSecond;
    }
    // The edit cost of a position score, 0 where no edge or node can be edited.
    double cost(const double* costs) const
    {
        return degrees ? undirectedCost(removed, added, conserved, nodeAdded, nodeRemoved, costs) : 0.0;
    }
};

double editCost(const GEDInfo& info, const double* costs, bool directed)
{
    if (!directed)
        return undirectedCost(info[GEDInfo::REMOVED_UNDIRECTED], info[GEDInfo::ADDED_UNDIRECTED],
                              info[GEDInfo::CONSERVED_UNDIRECTED], info[GEDInfo::NODE_ADDED],
                              info[GEDInfo::NODE_REMOVED], costs);
    double cost = 0.0;
    for (unsigned c = 0; c < GEDInfo::CLASSES; ++c)
        if (info[c])
            cost += double(info[c]) * costs[c];
    return cost;
}

} // namespace

bool MatchingPair::giveConservedTogether(const std::vector<std::unique_ptr<MatchingPair>>& pairs)
{
    if (pairs.empty())
        return false;
    const DataHolder& holder = *pairs[0]->_holder;
    const UserSettings& settings = *pairs[0]->_settings;
    // The final score recounts a pair's whole counts only through its edit score.
    if (holder.directed() || settings.pairWeightGED == 0.0 || !(settings.weightGED > 0))
        return false;
    static thread_local std::vector<unsigned> first, second;
    static thread_local std::vector<const MatchingPair*> recounted;
    static thread_local std::vector<const NodeMapping*> mappings;
    static thread_local std::vector<const unsigned*> index;
    static thread_local std::vector<uint32_t> conserved;
    first.clear();
    second.clear();
    recounted.clear();
    uint32_t groups = 0;
    for (const auto& pair : pairs) {
        if (!pair->_dirtyGEDInfo)
            continue;
        first.push_back(pair->_groupFirst);
        second.push_back(pair->_groupSecond);
        recounted.push_back(pair.get());
        groups |= 1u << pair->_groupFirst | 1u << pair->_groupSecond;
    }
    // Pair by pair, each group's neighbours are looked up once for every pair it is in; together,
    // once. The counts of all those pairs are held at once: very long mappings count pair by pair.
    const unsigned length = holder.maxNodeCount();
    const size_t entries = recounted.size() * size_t(length);
    if (recounted.size() <= unsigned(__builtin_popcount(groups)) || entries > (size_t(1) << 22))
        return false;
    mappings.assign(holder.groupCount(), nullptr);
    index.assign(holder.groupCount(), nullptr);
    for (const MatchingPair* pair : recounted) {
        mappings[pair->_groupFirst] = &pair->_mappingFirst;
        mappings[pair->_groupSecond] = &pair->_mappingSecond;
        index[pair->_groupFirst] = pair->indexFirst().data();
        index[pair->_groupSecond] = pair->indexSecond().data();
    }
    if (conserved.size() < entries)
        conserved.resize(entries);
    conservedUndirectedPairs(holder, mappings.data(), index.data(), first.data(), second.data(),
                             unsigned(recounted.size()), length, conserved.data());
    for (size_t j = 0; j < recounted.size(); ++j)
        recounted[j]->giveConserved(conserved.data() + j * length);
    return true;
}

bool MatchingPair::takeOutCounts(const std::vector<unsigned>& positions)
{
    unsigned work = 0;
    for (unsigned k : positions)
        work += degreesAt(k);
    // A recount visits every edge of both groups from both ends; out and back in visit twice.
    if (_adjustWork + 4 * work > 2 * _holder->pairEdgeCount()[_pairIndex]) {
        _dirtyGEDInfo = true;
        return false;
    }
    _adjustWork += 4 * work;
    _index.hold();
    GEDInfo out;
    for (unsigned k : positions)
        countsAt(k, out);
    for (unsigned c = 0; c < GEDInfo::CLASSES; ++c)
        _gedInfo[c] -= out[c];
    return true;
}

void MatchingPair::putBackCounts(const std::vector<unsigned>& positions)
{
    _index.hold();
    for (unsigned k : positions)
        countsAt(k, _gedInfo);
}

double MatchingPair::calcPairScore(unsigned position) const
{
    if (_settings->pairWeightGED != 0.0 && !_holder->directed()) {
        _index.hold();
        uint32_t both;
        conservedUndirected(*_holder, _groupFirst, _groupSecond, _mappingFirst, _mappingSecond, position, position + 1,
                            _indexFirst.data(), _indexSecond.data(), &both);
        const UndirectedCounts at(_holder->edges()[_groupFirst], _holder->edges()[_groupSecond],
                                  _mappingFirst.ids[position], _mappingSecond.ids[position], both);
        return storeScore(position, scoreFromCost(combinedAt(position), at.cost(_holder->gedScores()), at.degrees));
    }
    GEDInfo local;
    if (_settings->pairWeightGED != 0.0)
        getPairGED(position, local);
    return storePairScore(position, local);
}

double MatchingPair::undirectedScoreOf(uint32_t u, uint32_t v, uint32_t conserved) const
{
    const UndirectedCounts at(_holder->edges()[_groupFirst], _holder->edges()[_groupSecond], u, v, conserved);
    const double combined = (*_holder->combinedScores()[_pairIndex])(u, v);
    return asCached(scoreFromCost(combined, at.cost(_holder->gedScores()), at.degrees));
}

double MatchingPair::exactPairScore(unsigned position) const
{
    GEDInfo local;
    if (_settings->pairWeightGED != 0.0)
        getPairGED(position, local);
    return scoreFromCounts(position, local);
}

double MatchingPair::scoreFromCounts(unsigned position, const GEDInfo& local) const
{
    return scoreFromCounts(local, combinedAt(position), _settings->pairWeightGED != 0.0 ? degreesAt(position) : 0);
}

double MatchingPair::scoreFromCounts(const GEDInfo& local, double combined, unsigned degrees) const
{
    const bool edits = _settings->pairWeightGED != 0.0 && degrees > 0;
    return scoreFromCost(combined, edits ? editCost(local, _holder->gedScores(), _holder->directed()) : 0.0, degrees);
}

double MatchingPair::scoreFromCost(double combined, double cost, unsigned degrees) const
{
    const UserSettings& settings = *_settings;
    double score = combined;
    if (settings.pairWeightGED != 0.0 && degrees > 0)
        score += settings.pairWeightGED * cost / double(degrees);
    // All pair weights 0 leaves only a BLAST hit (or 0) in the table entry; keep it undivided.
    if (settings.pairWeightSum != 0.0)
        score /= settings.pairWeightSum;
    return score;
}

double MatchingPair::getGEDScore() const
{
    if (!_dirtyGEDScore)
        return _gedScore;
    updateMappingGED();
    // A pair that admits no edit cost at all (no edges and no node cost) has nothing to edit.
    const double maxGED = _holder->pairMaxGED()[_pairIndex];
    _gedScore = maxGED != 0.0 ? editCost(_gedInfo, _holder->gedScores(), _holder->directed()) * 0.5 / maxGED : 0.0;
    _dirtyGEDScore = false;
    return _gedScore;
}

void MatchingPair::getPairGED(unsigned position, GEDInfo& out) const
{
    _index.hold();
    countsAt(position, out);
}

void MatchingPair::countsAt(unsigned position, GEDInfo& out) const
{
    calcPairGEDIndexed(*_holder, _groupFirst, _groupSecond, _mappingFirst, _mappingSecond, position, out,
                       _indexFirst.data(), _indexSecond.data());
}

void MatchingPair::updateMappingGED() const
{
    if (!_dirtyGEDInfo)
        return;
    _index.hold();
    _gedInfo.zero();
    if (_settings->pairWeightGED != 0.0) {
        // The whole count is the sum of the positions' counts: the stale position scores are
        // taken from the same counts, so that reading them later (a crossover ranking this
        // agent's tuples) costs no second pass over the edges.
        const unsigned length = _positionCount;
        // The table sum takes the positions in order, as the similarity term's own pass does.
        const bool sum = _tableSumWanted && _mappingFirst.size() == length && _mappingSecond.size() == length;
        double tableSum = 0.0;
        // Where every position is stale, the exact scores computed here are all the pair sum
        // needs (with a float cache it is the sum of the exact scores, in position order).
        bool pairSum = _dirtyPairSum && _form != Form::WIDE;
        double scoreSum = 0.0;
        // Positions whose scores went back are counted only.
        const bool store = scoresHeld();
        // The counts of an undirected position are its conserved edges and the two degrees:
        // the conserved edges of all positions come from one pass, which spares a call and the
        // choice of the variant per position, and the loop keeps the five classes that can
        // count instead of a record of all of them per position.
        if (!_holder->directed()) {
            const uint32_t* conserved = _givenConserved;
            if (!conserved) {
                static thread_local std::vector<uint32_t> scratch;
                if (scratch.size() < length)
                    scratch.resize(length);
                conservedUndirected(*_holder, _groupFirst, _groupSecond, _mappingFirst, _mappingSecond, 0, length,
                                    _indexFirst.data(), _indexSecond.data(), scratch.data());
                conserved = scratch.data();
            }
            const Adjacency& edgesFirst = _holder->edges()[_groupFirst];
            const Adjacency& edgesSecond = _holder->edges()[_groupSecond];
            // combinedAt's table, found once: the look-up itself is inline.
            const PairScoreTable& table = *_holder->combinedScores()[_pairIndex];
            const uint32_t* idsFirst = _mappingFirst.ids.data();
            const uint32_t* idsSecond = _mappingSecond.ids.data();
            uint32_t removed = 0, added = 0, kept = 0, nodesAdded = 0, nodesRemoved = 0;
            for (unsigned k = 0; k < length; ++k) {
                const UndirectedCounts at(edgesFirst, edgesSecond, idsFirst[k], idsSecond[k], conserved[k]);
                removed += at.removed;
                added += at.added;
                kept += at.conserved;
                nodesAdded += at.nodeAdded;
                nodesRemoved += at.nodeRemoved;
                if (!store || !positionStale(k)) {
                    if (sum)
                        tableSum += table(idsFirst[k], idsSecond[k]);
                    pairSum = false;
                    continue;
                }
                const double combined = table(idsFirst[k], idsSecond[k]);
                tableSum += combined;
                const double score = scoreFromCost(combined, at.cost(_holder->gedScores()), at.degrees);
                scoreSum += score;
                storeScore(k, score);
            }
            _gedInfo[GEDInfo::REMOVED_UNDIRECTED] = removed;
            _gedInfo[GEDInfo::ADDED_UNDIRECTED] = added;
            _gedInfo[GEDInfo::CONSERVED_UNDIRECTED] = kept;
            _gedInfo[GEDInfo::NODE_ADDED] = nodesAdded;
            _gedInfo[GEDInfo::NODE_REMOVED] = nodesRemoved;
        } else {
            for (unsigned k = 0; k < length; ++k) {
                if (!store || !positionStale(k)) {
                    countsAt(k, _gedInfo);
                    if (sum)
                        tableSum += combinedAt(k);
                    pairSum = false;
                    continue;
                }
                GEDInfo local;
                countsAt(k, local);
                _gedInfo += local;
                const double combined = combinedAt(k);
                tableSum += combined;
                const double score = scoreFromCounts(local, combined, degreesAt(k));
                scoreSum += score;
                storeScore(k, score);
            }
        }
        if (sum) {
            _tableSum = tableSum;
            _tableSumReady = true;
        }
        if (pairSum) {
            _pairSumScore = length ? scoreSum / double(length) : 0.0;
            _dirtyPairSum = false;
        }
        if (store)
            _someStale = false;
    } else {
        calcWholeGEDIndexed(*_holder, _groupFirst, _groupSecond, _mappingFirst, _mappingSecond, _gedInfo,
                            _indexFirst.data(), _indexSecond.data());
    }
    _dirtyGEDInfo = false;
    _adjustWork = 0;
    _givenConserved = nullptr;
}
