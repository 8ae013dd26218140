/*
 * Tries b's arrangement region by region directly on the offspring: each exchange is priced, made
 * and logged, and the log decides what happens at the end of the region. A negative sum of deltas
 * keeps the exchanges, anything else plays the log backwards. Group 0 is never exchanged, so its
 * nodes serve as fixed anchors for finding the matching tuple. The exchanges leave the maximum
 * node count to one recomputation after the last region.
 */
#include "evolution/EvolutionTransplant.h"

#include <algorithm>

#include "evolution/AgentEdits.h"
#include "model/MatchingAgent.h"
#include "model/MoveEvaluator.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"

namespace {

// Fills `region` with node v of group g and its nearest neighbours, breadth first.
void collectRegion(const OperatorContext& ctx, unsigned g, unsigned v, std::vector<unsigned>& region)
{
    const ProteinNode* const* nodes = ctx.data.defaultMappings()[g].nodeById;
    region.assign(1, v);
    // Indexed, not iterated, since push_back may move the storage while the list is being read as
    // its own queue. A node without neighbours gives a region of one.
    for (size_t next = 0; next < region.size() && region.size() < REGION_SIZE; ++next) {
        for (unsigned y : nodes[region[next]]->neighborIds) {
            if (std::find(region.begin(), region.end(), y) == region.end())
                region.push_back(y);
            if (region.size() == REGION_SIZE)
                break;
        }
    }
}

} // namespace

unsigned doRegionTransplant(const OperatorContext& ctx, MatchingAgent* agent, const MatchingAgent* a,
                            const MatchingAgent* b, unsigned regions)
{
    agent->copyFromAgent(*a);
    const unsigned n = ctx.data.groupCount();
    unsigned changed = 0;
    if (n < 2 || a == b)
        return changed;
    OperatorScratch& scratch = ctx.scratch;
    std::vector<unsigned>& region = scratch.list;
    std::vector<OperatorScratch::Swap>& done = scratch.swaps;
    const std::vector<std::vector<unsigned>>& index = agent->index();
    const std::vector<NodeMapping>& theirs = b->mappings();
    for (unsigned r = 0; r < regions; ++r) {
        const unsigned g = ctx.rand.randInt(n - 1);
        const unsigned count = ctx.data.nodeCount(g);
        if (count == 0)
            continue;
        collectRegion(ctx, g, 1 + ctx.rand.randInt(count - 1), region);
        done.clear();
        double delta = 0.0;
        for (unsigned u : region) {
            const unsigned p = b->index()[g][u - 1];
            // Example: if b's tuple holds node 7 of group 0, t is where the offspring has node 7;
            // without such a node it is the current position of u itself.
            const unsigned anchor = theirs[0].ids[p];
            const unsigned t = anchor ? index[0][anchor - 1] : index[g][u - 1];
            for (unsigned h = 1; h < n; ++h) {
                const unsigned w = theirs[h].ids[p];
                if (!w)
                    continue;
                const unsigned q = index[h][w - 1];
                if (q == t)
                    continue;
                // Must come before the exchange: it prices the agent as the earlier exchanges left
                // it, so the deltas add up to the change of the whole region.
                delta += ctx.moveEvaluator->swapDelta(*agent, h, t, q);
                AgentEdits::swapPositionsExact(agent, h, t, q);
                done.push_back({h, t, q});
            }
        }
        // A sum of exactly 0 is undone too, and the mask gets only the groups of kept regions.
        if (delta < 0.0) {
            for (const OperatorScratch::Swap& s : done)
                changed |= 1u << s.group;
            continue;
        }
        // Later exchanges may move what earlier ones placed, so only the reverse order restores
        // the arrangement.
        for (size_t i = done.size(); i-- > 0;)
            AgentEdits::swapPositionsExact(agent, done[i].group, done[i].p, done[i].q);
    }
    AgentEdits::recomputeMaxNodeCount(agent);
    return changed;
}
