#include "evolution/EvolutionGreedyMutation.h"

#include <algorithm>
#include <numeric>

#include "evolution/AgentEdits.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"

SJTPermutation::SJTPermutation(unsigned count) : k(std::min(count, MAX))
{
    for (unsigned i = 0; i < k; ++i) {
        a[i] = i;
        dir[i] = -1;
    }
}

bool SJTPermutation::next(unsigned& x, unsigned& y)
{
    int mobile = -1;
    for (unsigned i = 0; i < k; ++i) {
        const int j = int(i) + dir[a[i]];
        if (j >= 0 && j < int(k) && a[j] < a[i] && (mobile < 0 || a[i] > a[mobile]))
            mobile = int(i);
    }
    if (mobile < 0)
        return false;
    const int j = mobile + dir[a[mobile]];
    x = a[mobile];
    y = a[j];
    std::swap(a[mobile], a[j]);
    for (unsigned v = x + 1; v < k; ++v)
        dir[v] = static_cast<signed char>(-dir[v]);
    return true;
}

void mutationGreedyDetermineSubset(const OperatorContext& ctx, unsigned* out, unsigned k)
{
    MTRand& rand = ctx.rand;
    const unsigned L = ctx.data.maxNodeCount();
    for (unsigned i = 0; i < k; ++i) {
        unsigned pos;
        do
            pos = rand.randInt(L - 1);
        while (std::find(out, out + i, pos) != out + i);
        out[i] = pos;
    }
}

bool arrangementsInteract(const OperatorContext& ctx, const MatchingAgent* agent, unsigned S,
                          const unsigned* positions, unsigned k)
{
    const unsigned* end = positions + k;
    for (unsigned g = 0; g < ctx.data.groupCount(); ++g) {
        if (!((S >> g) & 1))
            continue;
        const std::vector<uint32_t>& ids = agent->mappings()[g].ids;
        const std::vector<unsigned>& index = agent->index()[g];
        const Adjacency& edges = ctx.data.edges()[g];
        for (unsigned i = 0; i < k; ++i) {
            const uint32_t id = ids[positions[i]];
            for (const uint32_t* e = edges.begin(id); e != edges.end(id); ++e)
                if (std::find(positions, end, index[Adjacency::idOf(*e) - 1]) != end)
                    return true;
        }
    }
    return false;
}

bool doMutationGreedyMulti(const OperatorContext& ctx, MatchingAgent* agent, unsigned S)
{
    MTRand& rand = ctx.rand;
    const unsigned L = ctx.data.maxNodeCount();
    // Fewer than four positions leave nothing to rearrange.
    if (L < 4)
        return false;
    const unsigned k = 4 + (L >= 7 ? rand.randInt(3) : rand.randInt(L - 4));
    unsigned positions[SJTPermutation::MAX];
    mutationGreedyDetermineSubset(ctx, positions, k);

    SubsetPairs& sp = ctx.scratch.subset;
    AgentEdits::collectSubsetPairs(ctx.data, S, sp);
    // current[i] / arrangement[i]: which starting tuple stands at positions[i].
    unsigned current[SJTPermutation::MAX], arrangement[SJTPermutation::MAX];
    std::iota(current, current + k, 0u);
    // Where no node at one of the positions has a neighbour at another, in any group of S, a
    // tuple's score at a position does not depend on where the others stand: the k x k sums
    // of a tuple at a position are read once, from k rotations of the tuples, and each
    // arrangement adds up its k of them (the same sums, so the same totals to the bit).
    // Otherwise each arrangement is made and summed afresh: moving two tuples also changes
    // the scores of positions holding neighbours of the moved nodes. Unchanged positions are
    // read from their caches.
    const bool fromTable = !arrangementsInteract(ctx, agent, S, positions, k);
    double table[SJTPermutation::MAX][SJTPermutation::MAX];
    if (fromTable) {
        for (unsigned shift = 0; shift < k; ++shift) {
            for (unsigned i = 0; i < k; ++i)
                table[i][(i + shift) % k] = AgentEdits::sumPairScores(agent, sp, positions[i]);
            // Each position takes the tuple of the next; after k rotations they are back.
            for (unsigned i = 0; i + 1 < k; ++i)
                AgentEdits::trialSwapTuples(agent, sp, positions[i], positions[i + 1]);
        }
    }
    auto arrangementScore = [&] {
        double sum = 0.0;
        for (unsigned i = 0; i < k; ++i)
            sum += fromTable ? table[i][current[i]] : AgentEdits::sumPairScores(agent, sp, positions[i]);
        return sum;
    };
    double best = arrangementScore();
    bool found = false;

    // The walk through the arrangements ends where it began, so its exchanges leave the
    // whole-pair counts alone; reorderEntries then makes the best one with exact counts.
    SJTPermutation sjt(k);
    unsigned x, y;
    while (sjt.next(x, y)) {
        if (!fromTable)
            AgentEdits::trialSwapTuples(agent, sp, positions[x], positions[y]);
        std::swap(current[x], current[y]);
        const double total = arrangementScore();
        if (total < best) {
            best = total;
            std::copy(current, current + k, arrangement);
            found = true;
        }
        AgentEdits::recomputeMaxNodeCount(agent);
    }
    // The enumeration ends one exchange of the first two positions away from the start.
    if (!fromTable)
        AgentEdits::trialSwapTuples(agent, sp, positions[0], positions[1]);
    if (!found)
        return false;

    agent->reorderEntries(sp.groups, positions, arrangement, k);
    AgentEdits::recomputeNodeCounts(agent);
    return true;
}
