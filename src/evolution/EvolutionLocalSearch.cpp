#include "evolution/EvolutionLocalSearch.h"

#include <algorithm>

#include "evolution/AgentEdits.h"
#include "input/Adjacency.h"
#include "model/MatchingAgent.h"
#include "model/MoveEvaluator.h"
#include "precalc/DataHolder.h"
#include "precalc/NodeCandidates.h"
#include "threads/MTRand.h"

unsigned localSearchTarget(const OperatorContext& ctx, const MatchingAgent* agent, unsigned g, unsigned p)
{
    // Reads identifiers and edge rows only, never the node records: the move's evaluation reads
    // the same rows next, and the records are scattered over the heap.
    MTRand& rand = ctx.rand;
    const unsigned n = ctx.data.groupCount();
    const unsigned length = ctx.data.maxNodeCount();
    const unsigned a = agent->mappings()[g].ids[p];
    unsigned h = rand.randInt(n - 2);
    h += h >= g;
    const unsigned kind = rand.randInt(3);
    const Adjacency& gEdges = ctx.data.edges()[g];
    if (a && kind <= 1 && gEdges.degree(a)) {
        // Next to where a neighbour's partner has a neighbour: the move may conserve that edge.
        const unsigned y = Adjacency::idOf(gEdges.begin(a)[rand.randInt(gEdges.degree(a) - 1)]);
        const unsigned partner = agent->mappings()[h].ids[agent->index()[g][y - 1]];
        const Adjacency& hEdges = ctx.data.edges()[h];
        if (hEdges.degree(partner)) {
            const unsigned z = Adjacency::idOf(hEdges.begin(partner)[rand.randInt(hEdges.degree(partner) - 1)]);
            return agent->index()[h][z - 1];
        }
    } else if (a && kind == 2) {
        const NodeCandidates::Range similar = ctx.candidates->candidates(g, a, h);
        if (similar.size())
            return agent->index()[h][similar.first[rand.randInt(similar.size() - 1)].node - 1];
    }
    return rand.randInt(length - 1);
}

unsigned doLocalSearch(const OperatorContext& ctx, MatchingAgent* agent, const MatchingAgent* parent, unsigned moves)
{
    agent->copyFromAgent(*parent);
    return localSearchMoves(ctx, agent, moves);
}

unsigned localSearchMoves(const OperatorContext& ctx, MatchingAgent* agent, unsigned moves)
{
    MTRand& rand = ctx.rand;
    const unsigned n = ctx.data.groupCount();
    const unsigned length = ctx.data.maxNodeCount();
    unsigned changed = 0;
    if (n < 2 || length < 2)
        return changed;
    // Group 0 keeps its order: its two nodes change places by every other group's doing so.
    const bool firstGroup = ctx.settings.localSearchFirstGroup != 0;
    const unsigned others = ((n >= 32 ? 0u : 1u << n) - 1) & ~1u;
    const double groupShare = n > 2 ? ctx.settings.localSearchGroupShare : 0.0;
    for (unsigned m = 0; m < moves; ++m) {
        const unsigned g = firstGroup ? rand.randInt(n - 1) : 1 + rand.randInt(n - 2);
        const unsigned p = rand.randInt(length - 1);
        const unsigned q = localSearchTarget(ctx, agent, g, p);
        if (p == q)
            continue;
        // Drawn only with the setting on, so that runs without it draw as before.
        if (groupShare > 0.0 && rand.rand() < groupShare) {
            // Up to half of the groups: moving more is moving the rest.
            const unsigned size = 2 + rand.randInt(std::max(2u, n / 2) - 2);
            unsigned set = 1u << g;
            for (unsigned count = 1; count < size;) {
                const unsigned h = firstGroup ? rand.randInt(n - 1) : 1 + rand.randInt(n - 2);
                if (!((set >> h) & 1)) {
                    set |= 1u << h;
                    ++count;
                }
            }
            changed |= swapGroupsIfImproving(ctx, agent, set, p, q);
            continue;
        }
        if (g == 0) {
            if (ctx.moveEvaluator->swapDelta(*agent, 0, p, q) < 0.0) {
                for (unsigned h = 1; h < n; ++h)
                    AgentEdits::swapPositionsExact(agent, h, p, q);
                changed |= others;
            }
            continue;
        }
        // Only improving moves: annealing (worse moves taken with a probability falling over the
        // offspring's moves) ended with worse scores on the eight-network set.
        if (swapIfImproving(ctx, agent, g, p, q))
            changed |= 1u << g;
    }
    AgentEdits::recomputeMaxNodeCount(agent);
    return changed;
}

unsigned swapGroupsIfImproving(const OperatorContext& ctx, MatchingAgent* agent, unsigned groups, unsigned p,
                               unsigned q)
{
    // Among the moved groups nothing changes, so the move's delta is the sum of their deltas
    // against the other groups; with group 0 among them, the other groups move instead.
    const unsigned n = ctx.data.groupCount();
    const unsigned rest = ((n >= 32 ? 0u : 1u << n) - 1) & ~groups;
    double delta = 0.0;
    for (unsigned g = 0; g < n; ++g)
        if ((groups >> g) & 1)
            delta += ctx.moveEvaluator->swapDelta(*agent, g, p, q, rest);
    if (delta >= 0.0)
        return 0;
    const unsigned moved = groups & 1 ? rest : groups;
    for (unsigned h = 1; h < n; ++h)
        if ((moved >> h) & 1)
            AgentEdits::swapPositionsExact(agent, h, p, q);
    return moved;
}

bool swapIfImproving(const OperatorContext& ctx, MatchingAgent* agent, unsigned g, unsigned p, unsigned q)
{
    if (ctx.moveEvaluator->swapDelta(*agent, g, p, q) >= 0.0)
        return false;
    AgentEdits::swapPositionsExact(agent, g, p, q);
    return true;
}
