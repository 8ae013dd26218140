#include "evolution/OffspringRules.h"

#include "config/UserSettings.h"
#include "evolution/AgentEdits.h"
#include "evolution/EvolutionCrossover.h"
#include "evolution/EvolutionDirected.h"
#include "evolution/EvolutionGreedyInitialization.h"
#include "evolution/EvolutionGreedyMutation.h"
#include "evolution/EvolutionPMX.h"
#include "model/MatchingAgent.h"
#include "threads/MTRand.h"

namespace {

// Each rule makes the offspring into `agent`, sets `changed` to the groups it rewrote and
// returns the operator that made it; OP_UNDEF when it found nothing to change (another rule is
// drawn then).
int makeRandom(Breeding& b, MatchingAgent* agent, unsigned& changed)
{
    // The object may be recycled; a reproducible run cannot let its former content, which a
    // resumed run never had, choose the subset or stand in the groups left alone. It starts
    // from the default mappings instead, whose scores are the same for every such offspring.
    if (b.ctx.settings.randomSeed)
        agent->copyFromAgent(b.evo.scoredDefaultAgent());
    agent->setSubMappingsScores();
    changed = agent->GetNextSubMappingsIdToSwapIn(b.ctx.rand);
    initMappingRandom(b.ctx, agent, changed);
    return OP_RANDOM;
}

int makeRndMut1(Breeding& b, MatchingAgent* agent, unsigned& changed)
{
    changed = b.evo.copyParentAndDrawSubset(agent, b.ctx.rand, b.rankedParent(), true);
    const double u1 = b.ctx.rand.rand();
    doPMXMutationMulti(b.ctx, agent, changed, u1 + 0.5, 1.0);
    return OP_RNDMUT1;
}

int makePmxLike(Breeding& b, MatchingAgent* agent, unsigned& changed)
{
    changed = b.evo.copyParentAndDrawSubset(agent, b.ctx.rand, b.rankedParent(), true);
    const double u1 = b.ctx.rand.rand();
    doPMXMutationMulti(b.ctx, agent, changed, 0.95 * u1 + 0.8, 0.0);
    return OP_PMXLIKE;
}

// Two parents, the first ranked or not; when both draws hit the same agent it is mutated instead.
template <bool ranked>
int makeCrossTwo(Breeding& b, MatchingAgent* agent, unsigned& changed)
{
    MTRand& rand = b.ctx.rand;
    MatchingAgent* first = ranked ? b.rankedParent() : b.mgr.GetRandomAgent(rand);
    MatchingAgent* second = b.mgr.GetRandomAgent(rand);
    if (first != second) {
        doPMXCrossover2Multi(b.ctx, agent, b.evo.useParent(first), b.evo.useParent(second));
        changed = AgentEdits::allGroups(b.ctx.data);
        return ranked ? OP_CROSS2B : OP_CROSS2;
    }
    changed = b.evo.copyParentAndDrawSubset(agent, rand, first, true);
    const double u1 = rand.rand();
    const double y = ranked ? 1.0 - 0.5 * rand.rand() : 1.0;
    doPMXMutationMulti(b.ctx, agent, changed, 0.2 * u1 + 0.23, y);
    return ranked ? OP_RNDMUT3 : OP_RNDMUT2;
}

int makeDirected(Breeding& b, MatchingAgent* agent, unsigned& changed)
{
    MatchingAgent* parent = b.rankedParent();
    changed = b.evo.copyParentAndDrawSubset(agent, b.ctx.rand, parent, true);
    unsigned tuples, tried;
    drawDirectedMutationSizes(b.ctx.rand, parent->maxNodeCount(), tuples, tried);
    return doDirectedMutationMulti(b.ctx, agent, changed, tuples, tried) ? OP_DIRECTMUT : OP_UNDEF;
}

int makeCrossMany(Breeding& b, MatchingAgent* agent, unsigned& changed)
{
    unsigned m;
    do
        m = b.ctx.rand.randInt(7);
    while (m > 5);
    const MatchingAgent* parents[8];
    parents[0] = b.evo.useParent(b.rankedParent());
    for (unsigned i = 1; i < m + 3; ++i)
        parents[i] = b.evo.useParent(b.mgr.GetRandomAgent(b.ctx.rand));
    doOctopusCrossoverMulti(b.ctx, agent, parents, m + 3);
    changed = AgentEdits::allGroups(b.ctx.data);
    return OP_CROSSMU;
}

int makeGreedy(Breeding& b, MatchingAgent* agent, unsigned& changed)
{
    changed = b.evo.copyParentAndDrawSubset(agent, b.ctx.rand, b.rankedParent(), false);
    return doMutationGreedyMulti(b.ctx, agent, changed) ? OP_GRDMUT : OP_UNDEF;
}

} // namespace

const std::array<OffspringRule, 8> offspringRules = {{
    {OP_RANDOM, 0.1, false, makeRandom},        {OP_RNDMUT1, 0.2, false, makeRndMut1},
    {OP_PMXLIKE, 0.35, false, makePmxLike},     {OP_CROSS2, 0.5, false, makeCrossTwo<false>},
    {OP_CROSS2B, 0.6, false, makeCrossTwo<true>}, {OP_DIRECTMUT, 0.75, true, makeDirected},
    {OP_CROSSMU, 0.9, false, makeCrossMany},    {OP_GRDMUT, 1.0, true, makeGreedy},
}};

const OffspringRule& ruleFor(double u)
{
    const size_t last = offspringRules.size() - 1;
    for (size_t i = 0; i < last; ++i)
        if (u < offspringRules[i].drawnBelow)
            return offspringRules[i];
    return offspringRules[last];
}

const OffspringRule& ruleOf(int op)
{
    for (const OffspringRule& r : offspringRules)
        if (r.op == op)
            return r;
    return offspringRules[0];
}
