#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/InverseIndex.h"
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
    ~MatchingAgent();
    MatchingAgent(const MatchingAgent&) = delete;
    MatchingAgent& operator=(const MatchingAgent&) = delete;

    // Adds the agent's AGENT_* lines.
    void serialize(StateWriter& out);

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

    // Sum of the position scores of every pair inside a set of groups that holds group 0.
    // Computed on demand from the pairs' cached position scores: a table of all 2^(N-1)
    // subsets at every position would cost each agent megabytes.
    double subTupleScore(unsigned groupMask, unsigned position) const;
    // subTupleScore at each of count positions, into out (the same sums, to the bit).
    void subTupleScores(unsigned groupMask, const uint32_t* positions, unsigned count, double* out) const;
    void setSubMappingsScores();
    unsigned GetNextSubMappingsIdToSwapIn(MTRand& rand);
    // Sets the tuple scores (below) for the pairs inside groupMask at positions 0 .. maxNodeCount().
    void SetSpecificSubTuplesIDScores(unsigned groupMask);
    double GetSpecificSubTupleScore(unsigned position) const { return tupleScratch()[position]; }
    void getWorstSubTuples(PairInfo* out, unsigned count,
                           double (MatchingAgent::*scoreOf)(unsigned) const) const;

    void setMappingOneEntryForGroup(const MatchingAgent* source, unsigned group, unsigned position);
    void GreedySwapEntriesForGroup(unsigned group, unsigned position, unsigned nodeIndex);
    void reorderMappingEntryForGroup(unsigned group, const unsigned* positions, const unsigned* order,
                                       unsigned count);
    // Groups 1.. hold the marker 0xFFFFFFFF (no node, not empty either: node() must not read
    // it) below count and empty slots from there on, for a caller that places every node.
    void initializeMappingsDummy(unsigned count, float health);

    // Pair (a, b), a < b; one table read.
    MatchingPair* pair(unsigned a, unsigned b) const { return _pairGrid[a * _groupCount + b]; }
    // Exchanges group g's entries (g >= 1) at p and q with the inverse index, adjusts the
    // whole-pair edit counts of every pair of g where they are current (only the two positions
    // and those of the moved nodes' neighbours change counts, so the others need no recount),
    // and marks exactly the cached scores the exchange changed. The caller keeps the node counts.
    // O(pairs of g x the degrees at those positions).
    void swapEntries(unsigned g, unsigned p, unsigned q);
    // swapEntries for exchanges that the caller takes back before anything reads a pair's
    // whole counts or final score (a trial, or a walk through arrangements that ends where it
    // began): the whole-pair counts are left alone, since they are right again once the
    // mappings are, and only the position scores are marked. Exchanges that stay go through
    // swapEntries or reorderEntries afterwards.
    void trialSwapEntries(unsigned g, unsigned p, unsigned q);
    // The same for a new order of the entries at count distinct positions, in each of the given
    // groups (>= 1): positions[i] receives what stood at positions[order[i]].
    void reorderEntries(const std::vector<unsigned>& groups, const unsigned* positions, const unsigned* order,
                        unsigned count);
    // Sets the three agent-level stale markers.
    void markGlobalDirty() { _dirtyGlobalGED = _dirtyGlobalPairSum = _dirtyGlobalScore = true; }
    bool anyGlobalDirty() const { return _dirtyGlobalScore || _dirtyGlobalPairSum || _dirtyGlobalGED; }
    bool globalScoreStale() const { return _dirtyGlobalScore; }

    // The id of the next agent made; atomic, so that agents may also be made inside jobs.
    static std::atomic<int> counterID;

    const UserSettings& settings() const { return *_settings; }
    // By group: the mapping (position -> node), its inverse index (node id - 1 -> position) and
    // the last position that holds a node. The index is rebuilt from the mappings on first use
    // after releaseIndex.
    const std::vector<NodeMapping>& mappings() const { return _mappings; }
    std::vector<NodeMapping>& mappings() { return _mappings; }
    const std::vector<std::vector<unsigned>>& index() const
    {
        _inverse.hold();
        return _index;
    }
    std::vector<std::vector<unsigned>>& index()
    {
        _inverse.hold();
        return _index;
    }
    // Once made and scored, an agent is only read until it dies: releaseIndex computes every
    // stale position score that needs the index, then gives the index's memory back; with
    // releasePositionScores it gives the position scores back as well. With
    // sharePositionScores it computes every stale score and packs them (MatchingPair::packScores),
    // sharing the blocks that equal those of the sources (the agents it was made from, at rest).
    // For an agent that nothing else reads or edits at the time, with complete mappings.
    void releaseIndex(const MatchingAgent* const* sources = nullptr, unsigned sourceCount = 0);
    void holdIndex() const { _inverse.hold(); }
    // Buffers for every pair's position scores, stale where given back, for an agent about to
    // be rewritten.
    void holdPositionScores() const;
    // Computes the position scores that releaseIndex gave back, exactly as they were, for an
    // agent drawn as a parent (which keeps them until it dies); nothing when it kept them. The
    // index, where rebuilt for them, is given back again. For one caller at a time.
    void refillPositionScores();
    bool indexHeld() const { return _inverse.held(); }
    const std::vector<unsigned>& nodeCounts() const { return _nodeCounts; }
    std::vector<unsigned>& nodeCounts() { return _nodeCounts; }
    unsigned maxNodeCount() const { return _maxNodeCount; }
    // Sets maxNodeCount() from nodeCounts() after they changed.
    void recomputeMaxNodeCount();
    const std::vector<std::unique_ptr<MatchingPair>>& pairs() const { return _pairs; }
    // By pair: scratch of the evolution's change marking.
    const std::vector<bool>& pairFlags() const { return _pairFlags; }
    std::vector<bool>& pairFlags() { return _pairFlags; }
    // By position: the sum of the position scores of the pairs of the subset that
    // SetSpecificSubTuplesIDScores was last called with on this thread, for whichever agent.
    // They are the scratch of the operator that set them, which reads them before it sets
    // others, so that no agent carries a double per position for them.
    const std::vector<double>& tupleScores() const { return tupleScratch(); }

    // Search bookkeeping that the evolution sets freely.
    float health = 0.0f;
    uint32_t life = 0;
    int id = 0;
    int lastOperator = 1;
    int previousOperator = 0;

private:
    friend struct AgentProbe;

    static std::vector<double>& tupleScratch();

    const UserSettings* _settings;
    const DataHolder* _holder;
    std::vector<NodeMapping> _mappings;
    InverseIndex _inverse;
    // The index's buffers, which stay the same objects when it is released.
    std::vector<std::vector<unsigned>>& _index;
    std::vector<unsigned> _nodeCounts;
    unsigned _maxNodeCount = 0;
    std::vector<std::unique_ptr<MatchingPair>> _pairs;
    std::vector<bool> _pairFlags;
    std::vector<SubMappingScore> _subMappings;
    unsigned _subMappingCount = 0;
    mutable bool _dirtyGlobalGED = true, _dirtyGlobalPairSum = true, _dirtyGlobalScore = true;
    mutable double _globalGED = 0.0, _globalPairSum = 0.0, _globalScore = 0.0;

    void exchangeEntries(unsigned g, unsigned p, unsigned q, bool adjustCounts);
    // _editPositions = the given positions and those of group's neighbours of the group's nodes
    // there, each once.
    void _collectEditPositions(unsigned group, const unsigned* positions, unsigned count);
    // Sum over the pairs of the counters of the given edge classes, halved per pair.
    unsigned _rawEdgeCount(const unsigned* classes, unsigned count) const;

    // _pairGrid[a * N + b] = pair (a, b) for a < b, so that the subset tables find a pair
    // without computing its index.
    std::vector<MatchingPair*> _pairGrid;
    unsigned _groupCount = 0;
    // Scratch of the edits and subset scores, sized once so that they allocate nothing per call.
    std::vector<const MatchingPair*> _maskPairs;
    std::vector<uint32_t> _reorderIds;
    std::vector<unsigned> _editPositions;
};
