#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/MatchingPair.h"
#include "precalc/NodeMapping.h"

class DataHolder;
class MTRand;
class StateWriter;
class UserSettings;

struct SubMappingScore {
    uint32_t groupMask = 0;
    uint32_t size = 0;
    double score = 0.0;
    uint32_t lastGroup = 0;
};

struct PairInfo {
    double score;
    uint32_t index;
};

// One complete multiple alignment: N mappings, their inverse indexes, P pairs and the
// agent-level caches and bookkeeping of the search.
class MatchingAgent {
public:
    MatchingAgent(const DataHolder& holder, const std::vector<NodeMapping>& defaults);
    virtual ~MatchingAgent();
    MatchingAgent(const MatchingAgent&) = delete;
    MatchingAgent& operator=(const MatchingAgent&) = delete;

    // Adds the agent's AGENT_* lines.
    virtual void serialize(StateWriter& out);

    void copyFromAgent(const MatchingAgent& other);
    // Back to the state of a new agent: the default mappings, every cache stale, basic health.
    void resetToDefaults();

    double getGlobalScore() const;
    double getGlobalPairSumScore() const;
    double getGlobalGEDScore() const;
    double getGlobalGraphletSumScore() const;
    double getGlobalNodeDistSumScore() const;
    double getGlobalSeqSimSumScore() const;
    double getGlobalEdgeCorrectness() const;
    unsigned getGlobalGEDRawFull() const;
    unsigned getGlobalGEDRawPartial() const;
    unsigned getGlobalGEDRawSubstituted() const;
    unsigned getGlobalDistanceTo(const MatchingAgent* other) const;

    // The score of the whole tuple at a position (the sum of all pair scores there, in the
    // order of subTupleScore), cached per position: one value per position, where the pairs'
    // own scores would be N(N-1)/2. Brought up to date position by position when read:
    // O(pairs x degrees) per stale position.
    double wholeTupleScore(unsigned position) const
    {
        if (_positionDirty[position])
            _refreshPosition(position);
        return _wholeScores[position];
    }
    // Brings every stale position of the cache up to date, so that concurrent readers of this
    // agent (the offspring jobs that draw it as a parent) only read.
    void refreshPositionScores() const;
    size_t positionCacheBytes() const { return _wholeScores.capacity() * sizeof(double) + _positionDirty.capacity(); }
    // Sum of the position scores of every pair inside a set of groups that holds group 0, each
    // group of the set in increasing order with the pairs it forms with the groups below it (the
    // breadth-first order of the subset tables), so that the sum is the same to the bit however
    // it is computed. The whole set reads the cache; a smaller one computes its pairs' scores,
    // O(pairs in the set x degrees).
    double subTupleScore(unsigned groupMask, unsigned position) const;
    void setSubMappingsScores();
    unsigned GetNextSubMappingsIdToSwapIn(MTRand& rand);
    // _tupleScores[p] = subTupleScore(groupMask, p) for p = 0 .. _maxNodeCount.
    void SetSpecificSubTuplesIDScores(unsigned groupMask);
    double GetSpecificSubTupleScore(unsigned position) const { return _tupleScores[position]; }
    void getWorstSubTuples(PairInfo* out, unsigned count,
                           double (MatchingAgent::*scoreOf)(unsigned) const) const;

    void _setMappingOneEntryForGroup(const MatchingAgent* source, unsigned group, unsigned position);
    void GreedySwapEntriesForGroup(unsigned group, unsigned position, unsigned nodeIndex);
    void _reorderMappingEntryForGroup(unsigned group, const unsigned* positions, const unsigned* order,
                                       unsigned count);
    void _initializeMappingsDummy(unsigned count, float health);

    // Pair (a, b), a < b; one table read.
    MatchingPair* pair(unsigned a, unsigned b) const { return _pairGrid[a * _groupCount + b]; }
    // Exchanges group g's entries (g >= 1) at p and q with the inverse index, adjusts the
    // whole-pair edit counts of every pair of g where they are current (only the two positions
    // and those of the moved nodes' neighbours change counts, so the others need no recount),
    // and marks exactly the cached scores the exchange changed. The caller keeps the node counts.
    // O(pairs of g x the degrees at those positions).
    void swapEntries(unsigned g, unsigned p, unsigned q);
    // The same for a new order of the entries at count distinct positions, in each of the given
    // groups (>= 1): positions[i] receives what stood at positions[order[i]].
    void reorderEntries(const std::vector<unsigned>& groups, const unsigned* positions, const unsigned* order,
                        unsigned count);
    // Marks the cached whole-tuple score at a position stale (the pairs mark it themselves
    // through their view of the same flags).
    void markPositionDirty(unsigned position) { _positionDirty[position] = 1; }
    // Sets the three agent-level stale markers.
    void markGlobalDirty() { _dirtyGlobalGED = _dirtyGlobalPairSum = _dirtyGlobalScore = 1.0; }
    bool anyGlobalDirty() const
    {
        return _dirtyGlobalScore != 0.0 || _dirtyGlobalPairSum != 0.0 || _dirtyGlobalGED != 0.0;
    }

    // The id of the next agent made; atomic, so that agents may also be made inside jobs.
    static std::atomic<int> counterID;

    const UserSettings* _settings;
    const DataHolder* _holder;
    std::vector<NodeMapping> _mappings;
    std::vector<std::vector<unsigned>> _index;
    std::vector<unsigned> _nodeCounts;
    unsigned _maxNodeCount = 0;
    std::vector<MatchingPair*> _pairs;
    std::vector<bool> _pairFlags;
    float health = 0.0f;
    uint32_t life = 0;
    int id = 0;
    int lastOperator = 1;
    int previousOperator = 0;
    std::vector<SubMappingScore> _subMappings;
    unsigned _subMappingCount = 0;
    std::vector<double> _tupleScores;
    mutable double _dirtyGlobalGED = 1.0, _globalGED = 0.0;
    mutable double _dirtyGlobalPairSum = 1.0, _globalPairSum = 0.0;
    mutable double _dirtyGlobalScore = 1.0, _globalScore = 0.0;

private:
    // Recomputes the whole-tuple score at one position.
    void _refreshPosition(unsigned position) const;
    // The whole-tuple score from the position's pair scores, given in pair-index order.
    double _wholeTupleSum(const double* pairScores) const;
    // Recounts the whole-pair edit counts of every pair whose counts are stale, and brings the
    // stale positions of the cache up to date from the same per-position counts (one pass over
    // the edges for both, where a recount and a later refresh would take two); a pass that
    // visits every position of a pair gives its pair sum too. O(pairs x positions x degrees).
    void _recountStalePairs() const;
    // _editPositions = the given positions and those of group's neighbours of the group's nodes
    // there, each once.
    void _collectEditPositions(unsigned group, const unsigned* positions, unsigned count);
    // Sum over the pairs of the counters of the given edge classes, halved per pair.
    unsigned _rawEdgeCount(const unsigned* classes, unsigned count) const;

    // _pairGrid[a * N + b] = pair (a, b) for a < b, so that the subset tables find a pair
    // without computing its index.
    std::vector<MatchingPair*> _pairGrid;
    unsigned _groupCount = 0;
    // _wholeScores[p] = wholeTupleScore(p), current where _positionDirty[p] is 0.
    mutable std::vector<double> _wholeScores;
    // Pair indexes in the order of subTupleScore's sum for the set of all groups.
    std::vector<unsigned> _tupleOrder;
    mutable std::vector<char> _positionDirty;
    // Scratch of the edits and subset scores, sized once so that they allocate nothing per call.
    std::vector<const MatchingPair*> _maskPairs;
    std::vector<uint32_t> _reorderIds;
    std::vector<unsigned> _editPositions;
    std::vector<const ProteinNode*> _reorderNodes;
};
