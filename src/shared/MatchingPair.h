/*
 * Declares the scores of one pair of groups, computed over mappings that live outside the object.
 * Results are kept in mutable caches, each with a stale flag, so const getters can refill them.
 * Whoever changes a mapping has to mark the affected caches stale before the next score is read.
 */
#pragma once
#include <vector>

#include "shared/GEDScore.h"
#include "shared/NodeMapping.h"

class DataHolder;
class ProgramState;
class UserSettings;

// Scoring view of one pair of groups (a < b) inside an agent, with a stale flag per cache.
class MatchingPair {
public:
    // The mappings, indexes and node counts are bound by reference, so they must outlive this
    // object and must not be moved to another address.
    MatchingPair(unsigned groupFirst, unsigned groupSecond, const DataHolder& holder, NodeMapping& first,
                 NodeMapping& second, std::vector<unsigned>& indexFirst, std::vector<unsigned>& indexSecond,
                 std::vector<unsigned>& nodeCounts);
    virtual ~MatchingPair() = default;
    // A copy would stay bound to the mappings of the original.
    MatchingPair(const MatchingPair&) = delete;
    MatchingPair& operator=(const MatchingPair&) = delete;
    // Adds the AGENT_MAPPING line of the first (index -1) or second mapping.
    virtual void serialize(ProgramState& state, int index);

    void makeDirtyPair();
    void copyFromPair(const MatchingPair& other);

    double getPairScore(unsigned position) const;
    double getPairSumScore() const;
    double getGEDScore() const;
    double getEdgeCorrectness() const;
    double getGraphletSumScore() const;
    double getNodeDistSumScore() const;
    double getSeqSimSumScore() const;
    double getPairGraphletScore(unsigned position) const;
    void getPairGED(unsigned position, GEDInfo& out) const;
    void _UpdateMappingGED() const;
    void _CalcFinalScore() const;
    unsigned getDistanceTo(const MatchingPair* other) const;
    bool sanityCheck() const;

    // Marks one position's cached score stale together with the whole-pair caches.
    void markPositionDirty(unsigned position)
    {
        // The position is not range checked. Marking position 3 leaves the flag of position 4 as
        // it was, so a change that also alters the score there needs a second call.
        _positionDirty[position] = 1;
        _dirtyFinal = _dirtyGEDScore = _dirtyPairSum = _dirtyGEDInfo = true;
    }

    const DataHolder* _holder;
    const UserSettings* _settings;
    unsigned _groupFirst, _groupSecond;
    NodeMapping& _mappingFirst;
    NodeMapping& _mappingSecond;
    std::vector<unsigned>& _indexFirst;
    std::vector<unsigned>& _indexSecond;
    std::vector<unsigned>& _nodeCounts;

    mutable double _gedScore = 0.0;
    mutable double _pairSumScore = 0.0;
    mutable double _finalScore = 0.0;
    mutable GEDInfo _gedInfo;
    mutable std::vector<double> _positionScore;
    // One byte per flag; a vector of bool would pack the flags into shared words.
    mutable std::vector<char> _positionDirty;
    // All start stale because the zeros above are placeholders, not computed scores.
    mutable bool _dirtyFinal = true, _dirtyGEDScore = true, _dirtyPairSum = true, _dirtyGEDInfo = true;
};
