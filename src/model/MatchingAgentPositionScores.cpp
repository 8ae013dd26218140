/*
 * Keeps one whole-tuple score per position, the sum of the pairs' scores there, and recomputes the
 * entries marked in _positionDirty. _recountStalePairs rebuilds stale edit counts and refreshes
 * these sums in the same walk over the positions, while refreshPositionScores visits the marked
 * positions alone. subTupleScore takes the full set of groups from this cache and adds up pair
 * scores for smaller sets.
 */
#include <algorithm>

#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"

// The agent's cache of whole-tuple scores and the recount of stale edit counts that fills it.

namespace {

// Pair scores of one position, by pair index; the pairs of at most 32 groups.
const unsigned kMaxPairs = 32 * 31 / 2;

} // namespace

// Both callers add in the order of _tupleOrder, since floating-point sums of the same terms can
// differ in their last bits when the order differs.
double MatchingAgent::_wholeTupleSum(const double* pairScores) const
{
    double score = 0.0;
    for (unsigned idx : _tupleOrder)
        score += pairScores[idx];
    return score;
}

void MatchingAgent::_refreshPosition(unsigned position) const
{
    double scores[kMaxPairs];
    for (size_t i = 0; i < _pairs.size(); ++i)
        scores[i] = _pairs[i]->getPairScore(position);
    _wholeScores[position] = _wholeTupleSum(scores);
    _positionDirty[position] = 0;
}

void MatchingAgent::_recountStalePairs() const
{
    bool stale = false;
    for (const MatchingPair* pair : _pairs)
        stale = stale || pair->_dirtyGEDInfo;
    if (!stale)
        return;
    const unsigned length = unsigned(_positionDirty.size());
    // With every position stale the walk meets every pair score and can rebuild the pair sums too;
    // one clean position would leave a term out.
    const bool everyPosition = std::find(_positionDirty.begin(), _positionDirty.end(), char(0)) == _positionDirty.end();
    const bool weighted = _settings->pairWeightGED != 0.0;
    for (const MatchingPair* pair : _pairs) {
        if (pair->_dirtyGEDInfo)
            pair->_gedInfo.zero();
        if (everyPosition)
            pair->_pairSumScore = 0.0;
    }
    double scores[kMaxPairs];
    for (unsigned k = 0; k < length; ++k) {
        const bool refresh = _positionDirty[k] != 0;
        for (size_t i = 0; i < _pairs.size(); ++i) {
            const MatchingPair* pair = _pairs[i];
            const bool count = pair->_dirtyGEDInfo;
            // A pair is skipped only at a clean position, so scores is full whenever a refresh
            // sums it.
            if (!count && !refresh)
                continue;
            GEDInfo local;
            if (count || weighted)
                pair->getPairGED(k, local);
            if (count)
                pair->_gedInfo += local;
            if (refresh) {
                scores[i] = pair->pairScoreFromCounts(k, local);
                if (everyPosition)
                    pair->_pairSumScore += scores[i];
            }
        }
        if (refresh) {
            _wholeScores[k] = _wholeTupleSum(scores);
            _positionDirty[k] = 0;
        }
    }
    // The flags are cleared after the walk because it reads them at every position.
    for (const MatchingPair* pair : _pairs) {
        if (pair->_dirtyGEDInfo) {
            pair->_dirtyGEDInfo = false;
            pair->_adjustWork = 0;
        }
        if (everyPosition) {
            pair->_pairSumScore = length ? pair->_pairSumScore / double(length) : 0.0;
            pair->_dirtyPairSum = false;
        }
    }
}

void MatchingAgent::refreshPositionScores() const
{
    const unsigned length = unsigned(_positionDirty.size());
    for (unsigned p = 0; p < length; ++p)
        if (_positionDirty[p])
            _refreshPosition(p);
}

double MatchingAgent::subTupleScore(unsigned groupMask, unsigned position) const
{
    const uint32_t all = _groupCount >= 32 ? 0xFFFFFFFFu : (1u << _groupCount) - 1;
    if (groupMask == all)
        return wholeTupleScore(position);
    double score = 0.0;
    // Each pair is met once, from its higher group: mask 1011 (binary) gives (0,1), then (0,3) and
    // (1,3).
    for (uint32_t above = groupMask & ~1u; above; above &= above - 1) {
        const unsigned i = unsigned(__builtin_ctz(above));
        for (uint32_t below = groupMask & ((1u << i) - 1); below; below &= below - 1)
            score += pair(unsigned(__builtin_ctz(below)), i)->getPairScore(position);
    }
    return score;
}
