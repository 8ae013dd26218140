#include <algorithm>

#include "evolution/Evolution.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"

void Evo::doPMXMutationMulti(MatchingAgent* agent, MTRand& rand, unsigned S, double x, double y)
{
    std::vector<unsigned>& swaps = _scratch().positions;
    swaps.clear();
    // Only the tuple scores of positions 0 .. maxNodeCount() are refreshed by the caller;
    // the entries above are left over from earlier computations and are not read.
    const unsigned L = _data.maxNodeCount();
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
    doPMXMutationMultiSwapRandomly(agent, rand, S, swaps.data(), swaps.data() + swaps.size());
}

void Evo::doPMXMutationMultiSwapRandomly(MatchingAgent* agent, MTRand& rand, unsigned S, unsigned* first,
                                          unsigned* last)
{
    const unsigned length = unsigned(last - first);
    for (unsigned d = 1; d < length; ++d)
        std::swap(first[d], first[rand.randInt(d)]);
    const unsigned n = _data.groupCount();
    const unsigned swapped = length & ~1u;
    for (unsigned g = 1; g < n; ++g) {
        if (!((S >> g) & 1))
            continue;
        for (unsigned i = 0; i < swapped; i += 2)
            swapPositionsExact(agent, g, first[i], first[i + 1]);
    }
    recomputeMaxNodeCount(agent);
}
