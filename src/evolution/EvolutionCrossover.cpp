#include "evolution/EvolutionCrossover.h"

#include <algorithm>

#include "evolution/AgentEdits.h"
#include "evolution/SubsetTables.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"

namespace {

const uint32_t UNASSIGNED = 0xFFFFFFFFu;

// An offspring's entry while the crossover fills it: a node, an empty slot (0) or still open.
bool holdsNode(uint32_t id)
{
    return id != 0 && id != UNASSIGNED;
}

// Positions a parent offers: 0 .. its node-count bound (none for an all-ones bound).
unsigned parentSpan(const MatchingAgent* parent, unsigned length)
{
    const unsigned T = parent->maxNodeCount();
    return T == 0xFFFFFFFFu ? 0 : std::min(T, length - 1) + 1;
}

// Lists the tuples of `subset` the parents offer at positions where the offspring holds none
// of the subset's groups yet (`occupied`: by position, the groups placed there).
unsigned doOctopusCrossoverMultiPrepareDataVector(const OperatorContext& ctx, const MatchingAgent* const* parents,
                                                  unsigned count, unsigned subset, const uint32_t* occupied,
                                                  CrossoverCandidate* list)
{
    MTRand& rand = ctx.rand;
    // A tuple that meets a placed node, or holds no node of the subset, can never be taken:
    // leaving it out keeps the sort and the shuffles to the positions still open, which after
    // the first large subsets are few.
    const uint32_t placeable = subset & ~1u;
    std::vector<uint32_t>& positions = ctx.scratch.tuplePositions;
    std::vector<double>& sums = ctx.scratch.tupleSums;
    positions.resize(ctx.data.maxNodeCount());
    sums.resize(ctx.data.maxNodeCount());
    unsigned length = 0;
    for (unsigned p = 0; p < count; ++p) {
        const MatchingAgent* parent = parents[p];
        const unsigned span = parentSpan(parent, ctx.data.maxNodeCount());
        unsigned found = 0;
        for (unsigned pos = 0; pos < span; ++pos) {
            if (occupied[pos] & placeable)
                continue;
            bool real = false;
            for (uint32_t rest = placeable; rest && !real; rest &= rest - 1)
                real = parent->mappings()[unsigned(__builtin_ctz(rest))].ids[pos] != 0;
            if (real)
                positions[found++] = pos;
        }
        parent->subTupleScores(subset, positions.data(), found, sums.data());
        for (unsigned c = 0; c < found; ++c)
            list[length++] = {sums[c], positions[c], uint8_t(p)};
    }
    if (length == 0)
        return 0;
    std::sort(list, list + length, [](const CrossoverCandidate& a, const CrossoverCandidate& b) { return a.score < b.score; });
    // Perfect tuples and the first imperfect one compete in random order.
    unsigned k = length - 1;
    for (unsigned i = 0; i < length; ++i) {
        if (list[i].score > 0.0) {
            k = i;
            break;
        }
    }
    for (unsigned d = 1; d <= k; ++d)
        std::swap(list[d], list[rand.randInt(d)]);
    for (unsigned i = 0; i + 1 < length; ++i)
        if (rand.randInt() & 1)
            std::swap(list[i], list[i + 1]);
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

    unsigned groups[32];
    for (size_t mi = 0; mi + 1 < masks.size(); ++mi) {
        const unsigned S = masks[mi];
        unsigned groupCount = 0;
        for (unsigned g = 1; g < n; ++g)
            if ((S >> g) & 1)
                groups[groupCount++] = g;
        const unsigned length =
            doOctopusCrossoverMultiPrepareDataVector(ctx, parents, count, S, occupied.data(), scratch.candidates.data());
        unsigned remaining = M;
        for (unsigned ci = 0; ci < length && remaining > 0; ++ci) {
            const CrossoverCandidate& cand = scratch.candidates[ci];
            const MatchingAgent* parent = parents[cand.parent];
            const unsigned pos = cand.position;
            bool fits = true, real = false;
            for (unsigned gi = 0; gi < groupCount && fits; ++gi) {
                const unsigned g = groups[gi];
                if (holdsNode(offspring->mappings()[g].ids[pos])) {
                    fits = false;
                } else if (parent->mappings()[g].ids[pos]) {
                    fits = used(parent->mappings()[g].ids[pos], g) != stamp;
                    real = true;
                }
            }
            if (!fits || !real)
                continue;
            for (unsigned gi = 0; gi < groupCount; ++gi) {
                const unsigned g = groups[gi];
                offspring->setMappingOneEntryForGroup(parent, g, pos);
                if (parent->mappings()[g].ids[pos]) {
                    used(parent->mappings()[g].ids[pos], g) = stamp;
                    occupied[pos] |= 1u << g;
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
