#include "evolution/EvolutionCrossover.h"

#include <algorithm>

#include "evolution/AgentEdits.h"
#include "evolution/SubsetTables.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"

namespace {

const uint32_t UNASSIGNED = 0xFFFFFFFFu;

// Positions a parent offers: 0 .. its node-count bound (none for an all-ones bound).
unsigned parentSpan(const MatchingAgent* parent, unsigned length)
{
    const unsigned T = parent->maxNodeCount();
    return T == 0xFFFFFFFFu ? 0 : std::min(T, length - 1) + 1;
}

// What the crossover knows of each parent's positions, by parent x M + position, as group masks:
// `held`, the groups in which the parent has a node there; `taken`, those whose node there the
// offspring has received already (from any parent, at any position). `where` finds, by (parent,
// group) x stride + node id, the position of a parent's node, to keep `taken` current.
struct ParentMasks {
    const uint32_t* held;
    uint32_t* taken;
    const uint32_t* where;
    unsigned M, stride;
};

// Lists the tuples of `subset` the parents offer at positions where the offspring holds none
// of the subset's groups yet (`occupied`: by position, the groups placed there), each marked
// live when none of its nodes is placed yet; with crossoverFreeTuples only the live ones.
unsigned doOctopusCrossoverMultiPrepareDataVector(const OperatorContext& ctx, const MatchingAgent* const* parents,
                                                  unsigned count, unsigned subset, const uint32_t* occupied,
                                                  const ParentMasks& masks, CrossoverCandidate* list)
{
    // A tuple that meets a placed node, or holds no node of the subset, can never be taken:
    // leaving it out keeps the sort and the shuffles to the positions still open, which after
    // the first large subsets are few.
    const uint32_t placeable = subset & ~1u;
    const bool freeOnly = ctx.settings.crossoverFreeTuples != 0;
    std::vector<uint32_t>& positions = ctx.scratch.tuplePositions;
    std::vector<double>& sums = ctx.scratch.tupleSums;
    positions.resize(ctx.data.maxNodeCount());
    sums.resize(ctx.data.maxNodeCount());
    // The positions still open to the subset, found once for all parents: after the first
    // subsets most are closed.
    std::vector<uint32_t>& open = ctx.scratch.open;
    open.clear();
    for (unsigned pos = 0; pos < masks.M; ++pos)
        if (!(occupied[pos] & placeable))
            open.push_back(pos);
    unsigned length = 0;
    for (unsigned p = 0; p < count; ++p) {
        const unsigned span = parentSpan(parents[p], ctx.data.maxNodeCount());
        const uint32_t* held = masks.held + size_t(p) * masks.M;
        const uint32_t* taken = masks.taken + size_t(p) * masks.M;
        unsigned found = 0;
        for (const uint32_t pos : open) {
            if (pos >= span)
                break;
            if (!(held[pos] & placeable))
                continue;
            const bool live = !(taken[pos] & placeable);
            if (live || !freeOnly) {
                list[length + found] = {0.0, pos, uint8_t(p), uint8_t(live)};
                positions[found++] = pos;
            }
        }
        parents[p]->subTupleScores(subset, positions.data(), found, sums.data());
        for (unsigned c = 0; c < found; ++c)
            list[length + c].score = sums[c];
        length += found;
    }
    return length;
}

// `used`(id, g) == stamp marks node id of group g as placed.
void doOctopusCrossoverMultiAssignLeftovers(const OperatorContext& ctx, MatchingAgent* offspring, unsigned M,
                                            const FastMatrix<uint32_t>& used, uint32_t stamp)
{
    MTRand& rand = ctx.rand;
    const unsigned n = ctx.data.groupCount();
    std::vector<unsigned>& list = ctx.scratch.list;
    for (unsigned g = 1; g < n; ++g) {
        NodeMapping& m = offspring->mappings()[g];
        std::vector<unsigned>& index = offspring->index()[g];
        const unsigned L = unsigned(m.size());
        auto place = [&](unsigned pos, unsigned id) {
            m.ids[pos] = id;
            index[id - 1] = pos;
        };

        list.clear();
        const unsigned nodes = ctx.data.nodeCount(g);
        for (unsigned id = 1; id <= nodes; ++id)
            if (used(id, g) != stamp)
                list.push_back(id);
        unsigned open = 0;
        for (unsigned l = 0; l < M; ++l)
            open += m.ids[l] == UNASSIGNED;
        list.resize(list.size() + open, 0u);
        for (unsigned d = 1; d < list.size(); ++d)
            std::swap(list[d], list[rand.randInt(d)]);

        size_t next = 0;
        for (unsigned l = 0; l < M; ++l) {
            if (m.ids[l] != UNASSIGNED)
                continue;
            const unsigned id = list[next++];
            if (id)
                place(l, id);
            else
                m.ids[l] = 0;
        }
        auto firstFree = [&m](unsigned from, unsigned to) {
            while (from < to && m.ids[from])
                ++from;
            return from;
        };
        for (; next < list.size(); ++next) {
            const unsigned id = list[next];
            if (!id)
                continue;
            const unsigned c = rand.randInt(M);
            unsigned q = firstFree(c, M);
            if (q >= M) {
                q = firstFree(0, c);
                // Past M only when the parents' bounds were too low to hold the whole
                // group; L >= the group's node count guarantees a free position there.
                if (q >= c)
                    q = firstFree(M, L);
            }
            place(q, id);
        }
    }
}

} // namespace

void doOctopusCrossoverMulti(const OperatorContext& ctx, MatchingAgent* offspring, const MatchingAgent* const* parents,
                             unsigned count)
{
    MTRand& rand = ctx.rand;
    const unsigned n = ctx.data.groupCount();
    const unsigned L = ctx.data.maxNodeCount();
    unsigned M = 0, total = 0;
    for (unsigned p = 0; p < count; ++p) {
        const unsigned span = parentSpan(parents[p], L);
        M = std::max(M, span);
        total += span;
    }
    if (total == 0)
        return;

    OperatorScratch& scratch = ctx.scratch;
    scratch.candidates.resize(total);
    FastMatrix<uint32_t>& used = scratch.used;
    if (used.width != L + 1 || used.height != n) {
        used.resize(L + 1, n, 0);
        scratch.stamp = 0;
    }
    if (++scratch.stamp == 0) {
        std::fill(used.data.begin(), used.data.end(), 0u);
        scratch.stamp = 1;
    }
    const uint32_t stamp = scratch.stamp;

    offspring->initializeMappingsDummy(M, ctx.settings.basicHealth);
    // Nothing of the object's former content may survive beside the placed nodes.
    for (unsigned g = 1; g < n; ++g) {
        NodeMapping& m = offspring->mappings()[g];
        std::fill(m.ids.begin() + M, m.ids.end(), 0u);
    }

    // Large subsets first, random order within a size; the lone group 0 is never used.
    std::vector<unsigned>& masks = scratch.masks;
    masks.assign(ctx.subsets.masks.begin(), ctx.subsets.masks.end());
    for (unsigned size = 1; size < n; ++size) {
        unsigned* block = masks.data() + ctx.subsets.blockEnds[size - 1];
        const unsigned length = ctx.subsets.blockEnds[size] - ctx.subsets.blockEnds[size - 1];
        for (unsigned d = 1; d < length; ++d)
            std::swap(block[d], block[rand.randInt(d)]);
    }
    std::reverse(masks.begin(), masks.end());
    std::vector<uint32_t>& occupied = scratch.occupied;
    occupied.assign(M, 0u);

    const unsigned stride = L + 1;
    scratch.parentHeld.assign(size_t(count) * M, 0u);
    scratch.parentTaken.assign(size_t(count) * M, 0u);
    scratch.parentWhere.resize(size_t(count) * n * stride);
    for (unsigned p = 0; p < count; ++p) {
        const unsigned span = parentSpan(parents[p], L);
        uint32_t* held = scratch.parentHeld.data() + size_t(p) * M;
        for (unsigned g = 1; g < n; ++g) {
            uint32_t* where = scratch.parentWhere.data() + (size_t(p) * n + g) * stride;
            std::fill(where, where + ctx.data.nodeCount(g) + 1, UNASSIGNED);
            const uint32_t* ids = parents[p]->mappings()[g].ids.data();
            for (unsigned pos = 0; pos < span; ++pos) {
                if (ids[pos]) {
                    held[pos] |= 1u << g;
                    where[ids[pos]] = pos;
                }
            }
        }
    }
    const ParentMasks parentMasks{scratch.parentHeld.data(), scratch.parentTaken.data(), scratch.parentWhere.data(),
                                  M, stride};

    unsigned groups[32];
    for (size_t mi = 0; mi + 1 < masks.size(); ++mi) {
        const unsigned S = masks[mi];
        const uint32_t placeable = S & ~1u;
        unsigned groupCount = 0;
        for (unsigned g = 1; g < n; ++g)
            if ((S >> g) & 1)
                groups[groupCount++] = g;
        CrossoverCandidate* list = scratch.candidates.data();
        const unsigned length =
            doOctopusCrossoverMultiPrepareDataVector(ctx, parents, count, S, occupied.data(), parentMasks, list);
        const std::vector<uint32_t>& turn = ctx.settings.crossoverFreeTuples
                                                ? scratch.order.liveByScore(list, length, rand)
                                                : scratch.order.liveInTurn(list, length, rand);
        unsigned remaining = M;
        for (size_t ti = 0; ti < turn.size() && remaining > 0; ++ti) {
            const CrossoverCandidate& cand = list[turn[ti]];
            const unsigned pos = cand.position;
            // Places taken and nodes placed since the list was made rule a tuple out.
            if ((occupied[pos] | parentMasks.taken[size_t(cand.parent) * M + pos]) & placeable)
                continue;
            const MatchingAgent* parent = parents[cand.parent];
            for (unsigned gi = 0; gi < groupCount; ++gi) {
                const unsigned g = groups[gi];
                offspring->setMappingOneEntryForGroup(parent, g, pos);
                const uint32_t id = parent->mappings()[g].ids[pos];
                if (id) {
                    used(id, g) = stamp;
                    occupied[pos] |= 1u << g;
                    for (unsigned q = 0; q < count; ++q) {
                        const uint32_t at = parentMasks.where[(size_t(q) * n + g) * stride + id];
                        if (at != UNASSIGNED)
                            parentMasks.taken[size_t(q) * M + at] |= 1u << g;
                    }
                }
            }
            --remaining;
        }
    }
    doOctopusCrossoverMultiAssignLeftovers(ctx, offspring, M, used, stamp);
    AgentEdits::recomputeNodeCounts(offspring);
}

void doPMXCrossover2Multi(const OperatorContext& ctx, MatchingAgent* offspring, const MatchingAgent* a,
                          const MatchingAgent* b)
{
    const MatchingAgent* parents[2] = {a, b};
    doOctopusCrossoverMulti(ctx, offspring, parents, 2);
}
