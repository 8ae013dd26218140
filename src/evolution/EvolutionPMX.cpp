#include "evolution/EvolutionPMX.h"

#include <algorithm>

#include "evolution/AgentEdits.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"

namespace {

// Shuffles the positions first .. last and exchanges them pairwise in every group of S;
// leaves every cache exact.
void doPMXMutationMultiSwapRandomly(const OperatorContext& ctx, MatchingAgent* agent, unsigned S, unsigned* first,
                                    unsigned* last)
{
    MTRand& rand = ctx.rand;
    const unsigned length = unsigned(last - first);
    for (unsigned d = 1; d < length; ++d)
        std::swap(first[d], first[rand.randInt(d)]);
    const unsigned n = ctx.data.groupCount();
    const unsigned swapped = length & ~1u;
    for (unsigned g = 1; g < n; ++g) {
        if (!((S >> g) & 1))
            continue;
        for (unsigned i = 0; i < swapped; i += 2)
            AgentEdits::swapPositionsExact(agent, g, first[i], first[i + 1]);
    }
    AgentEdits::recomputeMaxNodeCount(agent);
}

} // namespace

void doPMXMutationMulti(const OperatorContext& ctx, MatchingAgent* agent, unsigned S, double x, double y)
{
    MTRand& rand = ctx.rand;
    std::vector<unsigned>& swaps = ctx.scratch.positions;
    swaps.clear();
    // Only the tuple scores of positions 0 .. maxNodeCount() are refreshed by the caller;
    // the entries above are left over from earlier computations and are not read.
    const unsigned L = ctx.data.maxNodeCount();
    const unsigned n = L == 0 ? 0 : std::min(agent->maxNodeCount(), L - 1) + 1;
    if (n > 0) {
        const double* scores = agent->tupleScores().data();
        double sum = 0.0;
        for (unsigned i = 0; i < n; ++i)
            sum += scores[i];
        const double threshold = x * (sum / n);
        const unsigned K = unsigned(double(n) * y);
        unsigned skip = y == 0.0 ? 0xFFFFFFFFu : rand.randInt(K);
        for (unsigned i = 0; i < n; ++i) {
            if (scores[i] > threshold) {
                if (skip != 0)
                    swaps.push_back(i);
            } else if (y != 0.0) {
                if (skip > 0)
                    --skip;
                if (skip == 0) {
                    swaps.push_back(i);
                    skip = rand.randInt(K);
                }
            }
        }
    }
    doPMXMutationMultiSwapRandomly(ctx, agent, S, swaps.data(), swaps.data() + swaps.size());
}
