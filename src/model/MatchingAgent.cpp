/*
 * Holds one alignment of several groups, as a list of node ids by position for each group, and
 * edits, copies and scores it. A swap or reordering moves ids and updates the inverse index in
 * step; swapEntries and reorderEntries also take the affected positions out of the pairs' edit
 * counts before the move and put them back after it. Global scores are means over the pairs, some
 * of them cached behind flags that those edits set. Other methods sum pair scores over a set of
 * groups or at single positions, partly into buffers that the next call on the same thread
 * overwrites.
 */
#include "model/MatchingAgent.h"

#include <algorithm>
#include <cstdio>

#include "config/StateWriter.h"
#include "model/AgentCommand.h"
#include "model/PositionStamps.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"

std::atomic<int> MatchingAgent::counterID{0};

namespace {

// Number of the lowest set bit. The mask must not be 0, for which the builtin is undefined; the
// loops here call it only while bits remain.
unsigned lowestGroup(uint32_t mask)
{
    return unsigned(__builtin_ctz(mask));
}

// Fills the 2^(groups-1) subsets that contain group 0 breadth first: every entry extends an
// earlier one by a group above its last group, and its score is the parent's plus
// term(k, i) for every group k of the parent. So each entry costs one term per parent group.
template <typename Entry, typename Term, typename Decorate>
void fillSubsetTable(Entry* table, unsigned groups, Term term, Decorate decorate)
{
    const unsigned total = 1u << (groups - 1);
    Entry& root = table[0];
    root.size = 1;
    root.groupMask = 1;
    root.score = 0.0;
    root.lastGroup = 0;
    decorate(root, 0u);
    unsigned count = 1;
    // With 3 groups, total is 4: {0} yields {0,1} and {0,2}, then {0,1} yields {0,1,2} with
    // term(0,1) + term(0,2) + term(1,2), and the table is full.
    for (unsigned taken = 0; count < total; ++taken) {
        const Entry parent = table[taken];
        // Extending only by groups above the last one makes each subset arise from a single
        // parent, so none appears twice.
        for (unsigned i = parent.lastGroup + 1; i < groups; ++i) {
            double score = parent.score;
            for (uint32_t rest = parent.groupMask; rest; rest &= rest - 1)
                score += term(lowestGroup(rest), i);
            Entry& child = table[count++];
            child.size = parent.size + 1;
            child.groupMask = parent.groupMask | (1u << i);
            child.score = score;
            child.lastGroup = i;
            decorate(child, parent.groupMask);
        }
    }
}

// Mean of a score over the pairs.
template <double (MatchingPair::*Score)() const>
double meanOverPairs(const std::vector<std::unique_ptr<MatchingPair>>& pairs)
{
    // Needs at least one pair, as the sum is divided by their number.
    double sum = 0.0;
    for (const auto& pair : pairs)
        sum += (pair.get()->*Score)();
    return sum / double(pairs.size());
}

// The same, kept in value until dirty is set again.
template <double (MatchingPair::*Score)() const>
double cachedMeanOverPairs(const std::vector<std::unique_ptr<MatchingPair>>& pairs, bool& dirty, double& value)
{
    // Both dirty and value are the agent's own fields, passed by reference, so that one template
    // serves each cached mean.
    if (!dirty)
        return value;
    value = meanOverPairs<Score>(pairs);
    dirty = false;
    return value;
}

} // namespace

// _inverse is given _mappings while that is still empty; it reads the mappings only at the hold
// below, which therefore has to follow their assignment.
MatchingAgent::MatchingAgent(const DataHolder& holder, const std::vector<NodeMapping>& defaults)
    : _settings(&holder.settings()), _holder(&holder), _inverse(holder, _mappings), _index(_inverse.groups())
{
    const unsigned groups = holder.groupCount();
    const unsigned length = holder.maxNodeCount();
    health = _settings->basicHealth;
    life = 0;
    id = counterID++;
    lastOperator = 1;
    previousOperator = 0;
    markGlobalDirty();

    _mappings.assign(defaults.begin(), defaults.begin() + groups);
    _inverse.hold();
    _nodeCounts.resize(groups);
    _maxNodeCount = 0;
    for (unsigned g = 0; g < groups; ++g) {
        const unsigned nodes = holder.nodeCount(g);
        // The last position a group fills by default, not its size. Groups of 5 and 8 nodes give 4
        // and 7, so _maxNodeCount is 7 and loops over positions run up to and including it.
        _nodeCounts[g] = nodes - 1;
        _maxNodeCount = std::max(_maxNodeCount, _nodeCounts[g]);
    }

    _groupCount = groups;
    // Only cells with row below column are set. With 3 groups, pair (0,2) is at 2 and pair (1,2)
    // at 5; a lookup must put the smaller group first.
    _pairGrid.assign(size_t(groups) * groups, nullptr);
    for (unsigned a = 0; a < groups; ++a) {
        // This order puts the pairs of group 0 first, so _pairs[i] joins groups 0 and i + 1 for i
        // below groups - 1, which serialize relies on.
        for (unsigned b = a + 1; b < groups; ++b) {
            _pairs.push_back(std::make_unique<MatchingPair>(a, b, holder, _mappings[a], _mappings[b], _inverse,
                                                            _index[a], _index[b], _nodeCounts));
            _pairGrid[a * groups + b] = _pairs.back().get();
        }
    }

    const unsigned subsets = 1u << (groups - 1);
    // Sized here as well, so that the thread that makes the agents never allocates for them later.
    if (tupleScratch().size() < length)
        tupleScratch().resize(length);
    _subMappings.resize(subsets);
    _subMappingCount = subsets;
    _pairFlags.assign(_pairs.size(), false);
    // Room for the two positions of a swap and the neighbours of both nodes, so that collecting
    // them does not allocate.
    _editPositions.reserve(2 + 2 * size_t(holder.maxDegree()));
    _maskPairs.reserve(_pairs.size());

    _mappings[0].hashIfInvalid();
}

std::vector<double>& MatchingAgent::tupleScratch()
{
    static thread_local std::vector<double> scores;
    return scores;
}

MatchingAgent::~MatchingAgent() = default;

// Prepares an idle agent for storage by one of three settings: drop the position scores, pack them
// relative to the same pairs of the source agents, or just bring them up to date.
void MatchingAgent::releaseIndex(const MatchingAgent* const* sources, unsigned sourceCount)
{
    if (_settings->releasePositionScores) {
        for (const auto& pair : _pairs)
            pair->releaseScores();
    } else if (_settings->sharePositionScores) {
        static thread_local std::vector<const MatchingPair*> from;
        for (size_t p = 0; p < _pairs.size(); ++p) {
            // Packing takes the scores as they are, so stale ones are filled in first, while the
            // index can still be used.
            _pairs[p]->fillStalePositions();
            from.clear();
            // The agent may be among its own sources; its scores cannot serve as the reference for
            // packing themselves.
            for (unsigned i = 0; i < sourceCount; ++i)
                if (sources[i] != this)
                    from.push_back(sources[i]->_pairs[p].get());
            _pairs[p]->packScores(from.data(), unsigned(from.size()));
        }
    } else if (_settings->pairWeightGED != 0.0) {
        // Scores without edit counts need no index: they stay stale until read.
        for (const auto& pair : _pairs)
            pair->fillStalePositions();
    }
    // Last, because filling stale positions above may read the index.
    _inverse.release();
}

void MatchingAgent::holdPositionScores() const
{
    for (const auto& pair : _pairs)
        pair->holdScores();
}

// Brings back dropped position scores in full. Does nothing when the first pair still has its
// scores, held or packed, since that pair stands for the others.
void MatchingAgent::refillPositionScores()
{
    // The pairs of an agent give their scores back and take them again together.
    if (_pairs.empty() || _pairs[0]->scoresHeld() || _pairs[0]->scoresPacked())
        return;
    // Filling the scores may take the index again; it is given back only if it was released on
    // entry, so the agent's state in that respect is unchanged.
    const bool indexHeld = _inverse.held();
    for (const auto& pair : _pairs) {
        pair->holdScores();
        pair->fillStalePositions();
    }
    if (!indexHeld)
        _inverse.release();
}

void MatchingAgent::serialize(StateWriter& out)
{
    // The first pair is written twice with different arguments, once with -1 and once as number 0;
    // the loop then covers the pairs of group 0 with each other group.
    _pairs[0]->serialize(out, -1);
    for (unsigned i = 0; i + 1 < unsigned(_mappings.size()); ++i)
        _pairs[i]->serialize(out, int(i));
    char value[32];
    std::snprintf(value, sizeof(value), "%u", unsigned(life));
    out.AddCmd(AgentCommand::LIFE, value, false);
    // A reproducible run is resumed with the exact health of each agent.
    std::snprintf(value, sizeof(value), _settings->randomSeed ? "%.9g" : "%g", double(health));
    out.AddCmd(AgentCommand::HEALTH, value, false);
    std::snprintf(value, sizeof(value), "%u", unsigned(lastOperator));
    out.AddCmd(AgentCommand::LAST_OPERATOR, value, false);
}

// Makes this agent the same alignment as other, with its cached scores and flags, but starts life
// and health afresh and keeps its own id and operator fields. Both agents must have the same
// groups, because mappings and pairs are matched by number.
void MatchingAgent::copyFromAgent(const MatchingAgent& other)
{
    life = 0;
    health = _settings->basicHealth;
    // No rebuild from the old mappings is needed, as the loop below replaces the entries of each
    // group.
    _inverse.holdForWriting();
    // A source that released its index has complete mappings, which determine it.
    const bool copyIndex = other.indexHeld();
    for (size_t g = 0; g < _mappings.size(); ++g) {
        _mappings[g] = other._mappings[g];
        if (copyIndex)
            _index[g] = other._index[g];
        else
            GEDPopulateIndex(_mappings[g], _index[g]);
    }
    _nodeCounts = other._nodeCounts;
    _maxNodeCount = other._maxNodeCount;
    for (size_t p = 0; p < _pairs.size(); ++p)
        _pairs[p]->copyFromPair(*other._pairs[p]);
    // Flags and values are copied together: a clean flag beside an old value would return the
    // score of the previous alignment.
    _dirtyGlobalGED = other._dirtyGlobalGED;
    _globalGED = other._globalGED;
    _dirtyGlobalPairSum = other._dirtyGlobalPairSum;
    _globalPairSum = other._globalPairSum;
    _dirtyGlobalScore = other._dirtyGlobalScore;
    _globalScore = other._globalScore;
    _pairFlags = other._pairFlags;
    _mappings[0].hashIfInvalid();
}

void MatchingAgent::recomputeMaxNodeCount()
{
    _maxNodeCount = 0;
    for (unsigned c : _nodeCounts)
        _maxNodeCount = std::max(_maxNodeCount, c);
}

// Puts the agent back to the holder's default alignment and recounts the last positions from the
// node counts. Everything cached described the old alignment, so the pairs and the global means
// are marked dirty.
void MatchingAgent::resetToDefaults()
{
    life = 0;
    health = _settings->basicHealth;
    _maxNodeCount = 0;
    _inverse.holdForWriting();
    for (size_t g = 0; g < _mappings.size(); ++g) {
        _mappings[g] = _holder->defaultMappings()[g];
        GEDPopulateIndex(_mappings[g], _index[g]);
        _nodeCounts[g] = _holder->nodeCount(unsigned(g)) - 1;
        _maxNodeCount = std::max(_maxNodeCount, _nodeCounts[g]);
    }
    for (const auto& pair : _pairs)
        pair->makeDirtyPair();
    std::fill(_pairFlags.begin(), _pairFlags.end(), false);
    markGlobalDirty();
    _mappings[0].hashIfInvalid();
}

// Fills _editPositions with the given positions and those of the neighbours of their nodes. A
// neighbour does not move itself, but its edge counts depend on where the edited node lies. If
// positions 2 and 5 are edited and the node at 2 has neighbours at 5 and 9, the list gains 9 only.
void MatchingAgent::_collectEditPositions(unsigned group, const unsigned* positions, unsigned count)
{
    _inverse.hold();
    const NodeMapping& m = _mappings[group];
    const std::vector<unsigned>& index = _index[group];
    // Sized for the largest degree, so that an edit of as many positions never allocates again.
    const size_t bound = size_t(count) * (1 + size_t(_holder->maxDegree()));
    if (_editPositions.capacity() < bound)
        _editPositions.reserve(bound);
    _editPositions.clear();
    // Each position once, or its change is counted twice; the counts are sums of integers, in any order.
    PositionStamps& seen = PositionStamps::forThread();
    seen.start(m.ids.size());
    for (unsigned i = 0; i < count; ++i)
        if (seen.first(positions[i]))
            _editPositions.push_back(positions[i]);
    // Runs after the edited positions are stamped, so a neighbour that is itself edited is not
    // added again.
    const Adjacency& edges = _holder->edges()[group];
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t id = m.ids[positions[i]];
        for (const uint32_t* e = edges.begin(id); e != edges.end(id); ++e) {
            // Ids start at 1 and index entries at 0, hence the - 1; id 0 marks an empty slot.
            const unsigned k = index[Adjacency::idOf(*e) - 1];
            if (seen.first(k))
                _editPositions.push_back(k);
        }
    }
}

void MatchingAgent::swapEntries(unsigned g, unsigned p, unsigned q)
{
    exchangeEntries(g, p, q, true);
}

// Swaps without correcting edit counts that are current. They keep describing the alignment before
// the swap, and match it again once the same two positions are swapped back.
void MatchingAgent::trialSwapEntries(unsigned g, unsigned p, unsigned q)
{
    exchangeEntries(g, p, q, false);
}

// Exchanges the entries of group g at p and q, either of which may be empty. Ids and index change
// first, then the scores of g's pairs at both positions are marked, and the global means go dirty.
void MatchingAgent::exchangeEntries(unsigned g, unsigned p, unsigned q, bool adjustCounts)
{
    NodeMapping& m = _mappings[g];
    // Exchanging a position with itself or two empty slots changes nothing, so cached scores stay
    // valid.
    if (p == q || (!m.ids[p] && !m.ids[q]))
        return;
    _inverse.hold();
    std::vector<unsigned>& index = _index[g];
    // Only g's pairs change. Pairs whose counts are stale are recounted when next read, so the
    // edited positions are collected only where some pair of g keeps its counts current.
    auto pairWith = [this, g](unsigned h) {
        return g < h ? _pairGrid[g * _groupCount + h] : _pairGrid[h * _groupCount + g];
    };
    bool adjust = false;
    for (unsigned h = 0; adjustCounts && h < _groupCount; ++h)
        adjust |= h != g && !pairWith(h)->gedInfoStale();
    if (adjust) {
        const unsigned edited[2] = {p, q};
        // One list serves both halves: the same two nodes occupy p and q afterwards and the other
        // neighbours stay put, so the set of affected positions is the same.
        _collectEditPositions(g, edited, 2);
        for (unsigned h = 0; h < _groupCount; ++h)
            if (h != g && !pairWith(h)->gedInfoStale())
                pairWith(h)->takeOutCounts(_editPositions);
    }
    // Between taking out and putting back, so the old counts are computed from the old places and
    // the new ones from the new. An empty slot has no index entry to update.
    std::swap(m.ids[p], m.ids[q]);
    if (m.ids[p])
        index[m.ids[p] - 1] = p;
    if (m.ids[q])
        index[m.ids[q] - 1] = q;
    for (unsigned h = 0; h < _groupCount; ++h) {
        if (h == g)
            continue;
        MatchingPair* pair = pairWith(h);
        if (adjust && !pair->gedInfoStale())
            pair->putBackCounts(_editPositions);
        pair->markEditedPositionScores(p);
        pair->markEditedPositionScores(q);
    }
    markGlobalDirty();
}

// Applies one reordering of the given positions to each listed group. The three loops must stay in
// this order: counts of the old alignment are taken out of all edited pairs before any group
// moves, as a pair may have both its groups in the list.
void MatchingAgent::reorderEntries(const std::vector<unsigned>& groups, const unsigned* positions,
                                   const unsigned* order, unsigned count)
{
    // A pair is affected if either of its groups is reordered.
    auto edited = [&groups](const MatchingPair* pair) {
        return std::find(groups.begin(), groups.end(), pair->groupFirst()) != groups.end() ||
               std::find(groups.begin(), groups.end(), pair->groupSecond()) != groups.end();
    };
    // The positions whose counts can change in a pair are the edited ones and those of the
    // first group's neighbours of the first group's nodes there: a set that the reordering
    // leaves as it is, so it is collected again afterwards instead of being kept per pair.
    for (const auto& pair : _pairs)
        if (edited(pair.get()) && !pair->gedInfoStale()) {
            _collectEditPositions(pair->groupFirst(), positions, count);
            pair->takeOutCounts(_editPositions);
        }
    for (unsigned g : groups)
        reorderMappingEntryForGroup(g, positions, order, count);
    for (const auto& pair : _pairs) {
        if (!edited(pair.get()))
            continue;
        if (!pair->gedInfoStale()) {
            _collectEditPositions(pair->groupFirst(), positions, count);
            pair->putBackCounts(_editPositions);
        }
        // Done for stale pairs too: position scores are marked apart from the edit counts.
        for (unsigned i = 0; i < count; ++i)
            pair->markEditedPositionScores(positions[i]);
    }
    markGlobalDirty();
}

// When the mean is dirty, the pairs may first be given their conserved edge counts in one joint
// step; if that is declined, each pair works alone.
double MatchingAgent::getGlobalScore() const
{
    if (!_dirtyGlobalScore || !MatchingPair::giveConservedTogether(_pairs))
        return cachedMeanOverPairs<&MatchingPair::getFinalScore>(_pairs, _dirtyGlobalScore, _globalScore);
    const double score = cachedMeanOverPairs<&MatchingPair::getFinalScore>(_pairs, _dirtyGlobalScore, _globalScore);
    // The counts belong to this evaluation only, so they are withdrawn before the alignment can
    // change under them.
    for (const auto& pair : _pairs)
        pair->giveConserved(nullptr);
    return score;
}

double MatchingAgent::getGlobalPairSumScore() const
{
    return cachedMeanOverPairs<&MatchingPair::getPairSumScore>(_pairs, _dirtyGlobalPairSum, _globalPairSum);
}

double MatchingAgent::getGlobalGEDScore() const
{
    return cachedMeanOverPairs<&MatchingPair::getGEDScore>(_pairs, _dirtyGlobalGED, _globalGED);
}

double MatchingAgent::getGlobalGraphletSumScore() const
{
    return meanOverPairs<&MatchingPair::getGraphletSumScore>(_pairs);
}

double MatchingAgent::getGlobalNodeDistSumScore() const
{
    return meanOverPairs<&MatchingPair::getNodeDistSumScore>(_pairs);
}

double MatchingAgent::getGlobalSeqSimSumScore() const
{
    return meanOverPairs<&MatchingPair::getSeqSimSumScore>(_pairs);
}

double MatchingAgent::getGlobalEdgeCorrectness() const
{
    return meanOverPairs<&MatchingPair::getEdgeCorrectness>(_pairs);
}

// Sums the given classes of edit counts over the pairs.
unsigned MatchingAgent::_rawEdgeCount(const unsigned* classes, unsigned count) const
{
    unsigned total = 0;
    for (const auto& pair : _pairs) {
        uint32_t edges = 0;
        for (unsigned i = 0; i < count; ++i)
            edges += pair->gedInfo()[classes[i]];
        // An edge is met at the positions of both its end nodes, so the count is twice the number
        // of edges. One edge between positions 2 and 6 adds 1 at each, and 2 / 2 gives 1.
        total += edges / 2;
    }
    return total;
}

unsigned MatchingAgent::getGlobalGEDRawFull() const
{
    // A directed edge is outgoing at one end and incoming at the other, so both classes must be
    // listed for the halving to come out right.
    static const unsigned oneGroupOnly[] = {
        GEDInfo::edgeClass(EDGE_OUT, NO_EDGE), GEDInfo::edgeClass(EDGE_IN, NO_EDGE), GEDInfo::REMOVED_UNDIRECTED,
        GEDInfo::edgeClass(NO_EDGE, EDGE_OUT), GEDInfo::edgeClass(NO_EDGE, EDGE_IN), GEDInfo::ADDED_UNDIRECTED};
    return _rawEdgeCount(oneGroupOnly, 6);
}

unsigned MatchingAgent::getGlobalGEDRawPartial() const
{
    // Three mirrored couples, such as (in, out) and (out, in): the two ends of one edge fall into
    // the two classes of a couple.
    static const unsigned otherDirection[] = {
        GEDInfo::edgeClass(EDGE_IN, EDGE_OUT),  GEDInfo::edgeClass(EDGE_BOTH, EDGE_OUT),
        GEDInfo::edgeClass(EDGE_OUT, EDGE_IN),  GEDInfo::edgeClass(EDGE_BOTH, EDGE_IN),
        GEDInfo::edgeClass(EDGE_OUT, EDGE_BOTH), GEDInfo::edgeClass(EDGE_IN, EDGE_BOTH)};
    return _rawEdgeCount(otherDirection, 6);
}

unsigned MatchingAgent::getGlobalGEDRawSubstituted() const
{
    static const unsigned conserved[] = {GEDInfo::edgeClass(EDGE_OUT, EDGE_OUT), GEDInfo::edgeClass(EDGE_IN, EDGE_IN),
                                         GEDInfo::CONSERVED_UNDIRECTED};
    return _rawEdgeCount(conserved, 3);
}

// Compares pairs by number, so both agents need the same groups.
unsigned MatchingAgent::getGlobalDistanceTo(const MatchingAgent* other) const
{
    unsigned distance = 0;
    for (size_t p = 0; p < _pairs.size(); ++p)
        distance += _pairs[p]->getDistanceTo(other->_pairs[p].get());
    return distance;
}

double MatchingAgent::subTupleScore(unsigned groupMask, unsigned position) const
{
    double score;
    const uint32_t at = position;
    subTupleScores(groupMask, &at, 1, &score);
    return score;
}

// Writes to out[i] the sum, at positions[i], of the scores of the pairs that lie inside groupMask.
void MatchingAgent::subTupleScores(unsigned groupMask, const uint32_t* positions, unsigned count, double* out) const
{
    // The breadth-first order of the subset tables: each group of the set in increasing order,
    // with the pairs it forms with the groups below it, so that the sum is the same to the bit.
    // Read by several jobs at once: the list is the thread's.
    static thread_local std::vector<const MatchingPair*> inside;
    inside.clear();
    // Group 0 has no group below it and is skipped. For mask 1011 in binary, groups 0, 1 and 3,
    // the list becomes (0,1), (0,3), (1,3).
    for (uint32_t above = groupMask & ~1u; above; above &= above - 1) {
        const unsigned i = lowestGroup(above);
        for (uint32_t below = groupMask & ((1u << i) - 1); below; below &= below - 1)
            inside.push_back(pair(lowestGroup(below), i));
    }
    MatchingPair::sumPairScores(inside.data(), unsigned(inside.size()), positions, count, out);
}

// Scores each set of groups that contains group 0 by the sum of its pairs' final scores. The table
// is a snapshot: later edits do not update it, so it has to be filled again before a draw that
// should reflect them.
void MatchingAgent::setSubMappingsScores()
{
    fillSubsetTable(
        _subMappings.data(), unsigned(_mappings.size()),
        [this](unsigned k, unsigned i) { return pair(k, i)->getFinalScore(); },
        [](SubMappingScore&, uint32_t) {});
}

// Draws a size, then one set of that size with a chance proportional to its score, and returns its
// mask. Reads the table that setSubMappingsScores fills.
unsigned MatchingAgent::GetNextSubMappingsIdToSwapIn(MTRand& rand)
{
    const unsigned groups = unsigned(_mappings.size());
    const unsigned size = rand.randInt(groups - 2) + 1;
    double sum = 0.0;
    for (unsigned i = 0; i < _subMappingCount; ++i)
        if (_subMappings[i].size == size)
            sum += _subMappings[i].score;
    if (_subMappingCount == 1)
        return _subMappings[0].groupMask;

    // Suppose {0,1} scores 0.6 and {0,2} scores 0.2, so sum is 0.8. A draw of 0.8 gives r = 0.64,
    // which passes 0.6 and stops at 0.8, returning binary 101.
    const double r = rand.rand() * sum;
    double running = 0.0;
    for (unsigned i = 0; i + 1 < _subMappingCount; ++i) {
        if (_subMappings[i].size != size)
            continue;
        running += _subMappings[i].score;
        if (r < running)
            return _subMappings[i].groupMask;
    }
    return _subMappings[_subMappingCount - 1].groupMask;
}

// Leaves in tupleScratch, for positions 0 to _maxNodeCount, the summed scores of the pairs with
// both groups in groupMask. The buffer is the thread's, so results must be read on the same thread
// before another agent's call there replaces them.
void MatchingAgent::SetSpecificSubTuplesIDScores(unsigned groupMask)
{
    _maskPairs.clear();
    // For mask 101 in binary, only pair (0,2) passes.
    for (const auto& pair : _pairs)
        if ((groupMask >> pair->groupFirst() & 1u) && (groupMask >> pair->groupSecond() & 1u))
            _maskPairs.push_back(pair.get());

    // Pair by pair keeps each pair's scores contiguous; every position still sums its pairs
    // in pair order.
    std::vector<double>& scores = tupleScratch();
    if (scores.size() < _holder->maxNodeCount())
        scores.resize(_holder->maxNodeCount());
    std::fill(scores.begin(), scores.begin() + _maxNodeCount + 1, 0.0);
    for (const MatchingPair* pair : _maskPairs)
        for (unsigned p = 0; p <= _maxNodeCount; ++p)
            scores[p] += pair->getPairScore(p);
}

// Selects the count positions with the largest values of scoreOf, so scoreOf decides what is
// worst. The result is in heap order, not sorted, with the smallest kept score at out[0].
void MatchingAgent::getWorstSubTuples(PairInfo* out, unsigned count,
                                      double (MatchingAgent::*scoreOf)(unsigned) const) const
{
    const unsigned positions = _maxNodeCount + 1;
    // When each position is wanted there is nothing to select; they are returned in position
    // order.
    if (count == positions) {
        for (unsigned i = 0; i < positions; ++i)
            out[i] = PairInfo{(this->*scoreOf)(i), i};
        return;
    }
    // Placeholders that real scores of -1 or more push out, so the heap has its full size from the
    // start.
    for (unsigned i = 0; i < count; ++i)
        out[i] = PairInfo{-1.0, 0xFFFFFFFFu};
    if (count == 0)
        return;

    // A min-heap of the count largest scores: a score at least the smallest kept replaces it.
    for (unsigned p = 0; p < positions; ++p) {
        const double score = (this->*scoreOf)(p);
        if (out[0].score > score)
            continue;
        // The hole sinks to a leaf along the smaller children, then rises until its parent is not
        // larger than the new score. With count 2 and scores 0.5, 0.9, 0.7, the heap goes from
        // {0.5, 0.9} to {0.7, 0.9}: 0.9 moves up, then back down as 0.7 rises past it.
        unsigned hole = 0;
        for (;;) {
            const unsigned left = 2 * hole + 1;
            if (left >= count)
                break;
            const unsigned right = left + 1;
            const unsigned child = (right < count && out[right].score < out[left].score) ? right : left;
            out[hole] = out[child];
            hole = child;
        }
        while (hole > 0) {
            const unsigned parent = (hole - 1) / 2;
            if (!(out[parent].score > score))
                break;
            out[hole] = out[parent];
            hole = parent;
        }
        out[hole] = PairInfo{score, p};
    }
}

// Copies one entry from source. The node displaced here keeps its old index entry until it is
// placed again, so ids and index agree only once the caller has placed all nodes concerned. No
// score is marked dirty.
void MatchingAgent::setMappingOneEntryForGroup(const MatchingAgent* source, unsigned group, unsigned position)
{
    _inverse.hold();
    const NodeMapping& from = source->_mappings[group];
    NodeMapping& to = _mappings[group];
    const uint32_t nodeId = from.ids[position];
    to.ids[position] = nodeId;
    if (nodeId != 0)
        _index[group][nodeId - 1] = position;
}

// Brings the node with id nodeIndex + 1 to position and sends the entry found there to the node's
// old place. No score is marked dirty.
void MatchingAgent::GreedySwapEntriesForGroup(unsigned group, unsigned position, unsigned nodeIndex)
{
    _inverse.hold();
    NodeMapping& mapping = _mappings[group];
    std::vector<unsigned>& index = _index[group];
    const unsigned other = index[nodeIndex];
    const uint32_t displaced = mapping.ids[position];
    std::swap(mapping.ids[position], mapping.ids[other]);
    // If node 4 is at position 9 and node 7 at 2, a call for position 2 with nodeIndex 3 leaves
    // index[3] = 2 and index[6] = 9.
    if (displaced != 0)
        std::swap(index[displaced - 1], index[nodeIndex]);
    else
        index[nodeIndex] = position;
}

// Position positions[i] receives the node that was at positions[order[i]]. With positions {3, 7,
// 9} and order {2, 0, 1}, the old entry of 9 goes to 3, that of 3 to 7 and that of 7 to 9. order
// must be a permutation of 0 to count - 1, or nodes are lost or doubled.
void MatchingAgent::reorderMappingEntryForGroup(unsigned group, const unsigned* positions, const unsigned* order,
                                                  unsigned count)
{
    _inverse.hold();
    NodeMapping& mapping = _mappings[group];
    if (_reorderIds.size() < count)
        _reorderIds.resize(count);
    // The old ids are saved first, since writing in place would overwrite entries still to be
    // read.
    for (unsigned i = 0; i < count; ++i)
        _reorderIds[i] = mapping.ids[positions[i]];
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t nodeId = _reorderIds[order[i]];
        mapping.ids[positions[i]] = nodeId;
        if (nodeId != 0)
            _index[group][nodeId - 1] = positions[i];
    }
}

// Clears the alignment for a caller that places the nodes itself. Group 0 keeps its entries; the
// others get markers below count and empty slots from there on, so count 3 in a mapping of length
// 5 gives three markers and two zeros.
void MatchingAgent::initializeMappingsDummy(unsigned count, float newHealth)
{
    // The markers below are no node: the index cannot be rebuilt from them.
    _inverse.hold();
    for (const auto& pair : _pairs)
        pair->makeDummyPair();
    markGlobalDirty();
    health = newHealth;
    // Positions from count on are emptied as well, so that no node of the object's earlier
    // alignment survives beside the ones the caller places.
    for (size_t g = 1; g < _mappings.size(); ++g) {
        NodeMapping& mapping = _mappings[g];
        const size_t length = mapping.size();
        for (size_t p = 0; p < length; ++p)
            mapping.ids[p] = p < count ? 0xFFFFFFFFu : 0u;
    }
}

