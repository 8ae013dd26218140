/*
 * Gathers the places where two parents disagree, as group and position, then spends a fixed number
 * of random swap attempts on them in a copy of the first. The list is made once from the parents,
 * so each draw is checked again against the agent's current content, and a skipped attempt still
 * counts towards the moves.
 */
#include "evolution/EvolutionDifferenceSearch.h"

#include "evolution/AgentEdits.h"
#include "evolution/EvolutionLocalSearch.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"

unsigned doDifferenceSearch(const OperatorContext& ctx, MatchingAgent* agent, const MatchingAgent* a,
                            const MatchingAgent* b, unsigned moves)
{
    agent->copyFromAgent(*a);
    const unsigned n = ctx.data.groupCount();
    const unsigned length = ctx.data.maxNodeCount();
    unsigned changed = 0;
    if (n < 2 || length < 2 || a == b)
        return changed;
    // Group 0 keeps its order in every agent, so a position names the same tuple in both parents.
    std::vector<uint32_t>& differing = ctx.scratch.differing;
    differing.clear();
    for (unsigned g = 1; g < n; ++g) {
        const uint32_t* mine = a->mappings()[g].ids.data();
        const uint32_t* theirs = b->mappings()[g].ids.data();
        // Group and position are packed into one number: with length 50, group 2 at position 7
        // gives 107, and 107 / 50 and 107 % 50 give them back.
        for (unsigned p = 0; p < length; ++p)
            if (mine[p] != theirs[p])
                differing.push_back(g * length + p);
    }
    if (differing.empty())
        return changed;
    MTRand& rand = ctx.rand;
    const unsigned last = unsigned(differing.size() - 1);
    for (unsigned m = 0; m < moves; ++m) {
        const uint32_t at = differing[rand.randInt(last)];
        const unsigned g = at / length, p = at % length;
        const uint32_t* theirs = b->mappings()[g].ids.data();
        const uint32_t* mine = agent->mappings()[g].ids.data();
        // A tuple that agrees with b in this group (from the start, or since a move) stays.
        if (mine[p] == theirs[p])
            continue;
        // An id of 0 has no index entry, so a place that is empty in b goes straight to
        // localSearchTarget.
        const unsigned q = theirs[p] && rand.randInt(1) == 0 ? agent->index()[g][theirs[p] - 1]
                                                             : localSearchTarget(ctx, agent, g, p);
        if (p == q || mine[q] == theirs[q])
            continue;
        if (swapIfImproving(ctx, agent, g, p, q))
            changed |= 1u << g;
    }
    AgentEdits::recomputeMaxNodeCount(agent);
    return changed;
}
