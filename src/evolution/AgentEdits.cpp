/*
 * Edits exchange positions within single groups, where id 0 means an empty position and index maps
 * id - 1 back to its position. Group 0 is never moved, and its pair with group g is at pairs()[g -
 * 1]. swapPositions() marks only that pair and leaves the others to markChanged(), while the exact
 * swaps keep the caches usable between exchanges. The tuple functions work on a SubsetPairs that
 * collectSubsetPairs() fills beforehand.
 */
#include "evolution/AgentEdits.h"

#include <algorithm>

#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"

namespace AgentEdits {

unsigned allGroups(const DataHolder& data)
{
    const unsigned n = data.groupCount();
    // Shifting a 32-bit value by 32 is undefined, so from 32 groups on the full mask is returned
    // directly. Three groups give 8 - 1 = 7, bits 0 to 2.
    return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
}

void swapPositions(MatchingAgent* agent, unsigned g, unsigned j, unsigned r)
{
    NodeMapping& m = agent->mappings()[g];
    if (j == r || (!m.ids[j] && !m.ids[r]))
        return;
    // Never lowered: the count must stay at or above every occupied position.
    unsigned& count = agent->nodeCounts()[g];
    // With a count of 5, a swap with position 8 raises it to 8, and swapping back leaves it there.
    count = std::max(count, std::max(j, r));
    std::swap(m.ids[j], m.ids[r]);
    MatchingPair* pair = agent->pairs()[g - 1].get();
    pair->markPositionDirty(j);
    pair->markPositionDirty(r);
    std::vector<unsigned>& index = agent->index()[g];
    // An empty position has no index entry; id 0 would address one before the start.
    if (m.ids[j])
        index[m.ids[j] - 1] = j;
    if (m.ids[r])
        index[m.ids[r] - 1] = r;
}

void swapPositionsExact(MatchingAgent* agent, unsigned g, unsigned j, unsigned r, bool trial)
{
    const NodeMapping& m = agent->mappings()[g];
    if (j == r || (!m.ids[j] && !m.ids[r]))
        return;
    unsigned& count = agent->nodeCounts()[g];
    count = std::max(count, std::max(j, r));
    if (trial)
        agent->trialSwapEntries(g, j, r);
    else
        agent->swapEntries(g, j, r);
}

void recomputeMaxNodeCount(MatchingAgent* agent)
{
    agent->recomputeMaxNodeCount();
}

void recomputeNodeCounts(MatchingAgent* agent)
{
    for (size_t g = 1; g < agent->mappings().size(); ++g) {
        const std::vector<uint32_t>& ids = agent->mappings()[g].ids;
        // Visits the last position down to 1: a size of 4 gives 3, 2, 1. An empty vector ends the
        // loop at once.
        for (size_t q = ids.size(); q-- > 1;) {
            if (ids[q]) {
                agent->nodeCounts()[g] = unsigned(q);
                break;
            }
        }
    }
    recomputeMaxNodeCount(agent);
}

void markChanged(const DataHolder& data, MatchingAgent* agent, unsigned groups, bool cachesExact)
{
    const unsigned n = data.groupCount();
    agent->markGlobalDirty();
    // Here true means not yet handled in this call, so a pair of two changed groups is marked
    // once.
    std::fill(agent->pairFlags().begin(), agent->pairFlags().end(), true);
    for (unsigned k = 1; k < n; ++k) {
        // Bits wrap at 32: group 33 shares bit 1 with group 1 and counts as changed along with it.
        if (!((groups >> (k & 31)) & 1))
            continue;
        // The inner loop starts at group 1, so the pair with group 0 is handled here.
        MatchingPair* first = agent->pairs()[k - 1].get();
        if (!cachesExact)
            first->makeDirtyPair();
        GEDPopulateIndex(agent->mappings()[k], first->indexSecond());
        agent->mappings()[k].hashValid = false;
        for (unsigned l = 1; l < n; ++l) {
            if (l == k)
                continue;
            const unsigned idx = data.pairIdx(std::min(k, l), std::max(k, l));
            if (agent->pairFlags()[idx]) {
                if (!cachesExact)
                    agent->pairs()[idx]->makeDirtyPair();
                agent->pairFlags()[idx] = false;
            }
        }
    }
}

void collectSubsetPairs(const DataHolder& data, unsigned S, SubsetPairs& out)
{
    const unsigned n = data.groupCount();
    out.all.clear();
    out.groups.clear();
    for (unsigned g = 0; g < n; ++g) {
        if (!((S >> g) & 1))
            continue;
        // Group 0 contributes pairs but is not listed for moving. S = 11 (groups 0, 1 and 3) gives
        // the pairs (0,1), (0,3) and (1,3), and the groups 1 and 3.
        if (g > 0)
            out.groups.push_back(g);
        for (unsigned h = g + 1; h < n; ++h)
            if ((S >> h) & 1)
                out.all.push_back(data.pairIdx(g, h));
    }
}

double sumPairScores(const MatchingAgent* agent, const SubsetPairs& sp, unsigned pos)
{
    double sum = 0.0;
    for (unsigned idx : sp.all)
        sum += agent->pairs()[idx]->getPairScore(pos);
    return sum;
}

void swapTuples(MatchingAgent* agent, const SubsetPairs& sp, unsigned p, unsigned q)
{
    // The callers read scores between exchanges, so every cache stays exact.
    for (unsigned g : sp.groups)
        swapPositionsExact(agent, g, p, q);
}

void trialSwapTuples(MatchingAgent* agent, const SubsetPairs& sp, unsigned p, unsigned q)
{
    // A second call with the same p and q takes the exchange back, though raised node counts stay
    // raised.
    for (unsigned g : sp.groups)
        swapPositionsExact(agent, g, p, q, true);
}

} // namespace AgentEdits
