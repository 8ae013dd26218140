#include "evolution/AgentEdits.h"

#include <algorithm>

#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"

namespace AgentEdits {

unsigned allGroups(const DataHolder& data)
{
    const unsigned n = data.groupCount();
    return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
}

void swapPositions(MatchingAgent* agent, unsigned g, unsigned j, unsigned r)
{
    NodeMapping& m = agent->_mappings[g];
    if (j == r || (!m.nodes[j] && !m.nodes[r]))
        return;
    // Never lowered: the count must stay at or above every occupied position.
    unsigned& count = agent->_nodeCounts[g];
    count = std::max(count, std::max(j, r));
    std::swap(m.ids[j], m.ids[r]);
    std::swap(m.nodes[j], m.nodes[r]);
    MatchingPair* pair = agent->_pairs[g - 1];
    pair->markPositionDirty(j);
    pair->markPositionDirty(r);
    std::vector<unsigned>& index = agent->_index[g];
    if (m.ids[j])
        index[m.ids[j] - 1] = j;
    if (m.ids[r])
        index[m.ids[r] - 1] = r;
}

void swapPositionsExact(MatchingAgent* agent, unsigned g, unsigned j, unsigned r)
{
    const NodeMapping& m = agent->_mappings[g];
    if (j == r || (!m.nodes[j] && !m.nodes[r]))
        return;
    unsigned& count = agent->_nodeCounts[g];
    count = std::max(count, std::max(j, r));
    agent->swapEntries(g, j, r);
}

void recomputeMaxNodeCount(MatchingAgent* agent)
{
    unsigned m = 0;
    for (unsigned c : agent->_nodeCounts)
        m = std::max(m, c);
    agent->_maxNodeCount = m;
}

void recomputeNodeCounts(MatchingAgent* agent)
{
    for (size_t g = 1; g < agent->_mappings.size(); ++g) {
        const std::vector<const ProteinNode*>& nodes = agent->_mappings[g].nodes;
        for (size_t q = nodes.size(); q-- > 1;) {
            if (nodes[q]) {
                agent->_nodeCounts[g] = unsigned(q);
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
    std::fill(agent->_pairFlags.begin(), agent->_pairFlags.end(), true);
    for (unsigned k = 1; k < n; ++k) {
        if (!((groups >> (k & 31)) & 1))
            continue;
        MatchingPair* first = agent->_pairs[k - 1];
        if (!cachesExact)
            first->makeDirtyPair();
        GEDPopulateIndex(agent->_mappings[k], first->_indexSecond);
        agent->_mappings[k].hashValid = false;
        for (unsigned l = 1; l < n; ++l) {
            if (l == k)
                continue;
            const unsigned idx = data.pairIdx(std::min(k, l), std::max(k, l));
            if (agent->_pairFlags[idx]) {
                if (!cachesExact)
                    agent->_pairs[idx]->makeDirtyPair();
                agent->_pairFlags[idx] = false;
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
        sum += agent->_pairs[idx]->getPairScore(pos);
    return sum;
}

void swapTuples(MatchingAgent* agent, const SubsetPairs& sp, unsigned p, unsigned q)
{
    // The callers read scores between exchanges, so every cache stays exact.
    for (unsigned g : sp.groups)
        swapPositionsExact(agent, g, p, q);
}

} // namespace AgentEdits
