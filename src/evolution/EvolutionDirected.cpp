#include <algorithm>
#include <numeric>

#include "evolution/Evolution.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"

bool Evo::doDirectedMutationMulti(MatchingAgent* agent, MTRand& rand, unsigned S, unsigned a, unsigned b)
{
    Scratch& scratch = _scratch();
    const unsigned T = agent->maxNodeCount();
    std::vector<unsigned>& partners = scratch.partners;
    partners.resize(size_t(T) + 1);
    std::iota(partners.begin(), partners.end(), 0u);
    for (unsigned d = 1; d <= T; ++d)
        std::swap(partners[d], partners[rand.randInt(d)]);

    // The candidates are the m worst tuples over S, tried in random order.
    const unsigned m = std::min(a, T + 1);
    const unsigned k = std::min(b, m);
    std::vector<PairInfo>& tuples = scratch.tuples;
    tuples.resize(m);
    if (m > 0)
        agent->getWorstSubTuples(tuples.data(), m, &MatchingAgent::GetSpecificSubTupleScore);
    for (unsigned d = 1; d < m; ++d)
        std::swap(tuples[d], tuples[rand.randInt(d)]);

    double newScore = 0.0;
    for (unsigned i = 0; i < k; ++i)
        if (tuples[i].index <= T && directImproveTuplesMulti(S, agent, tuples[i], partners.data(), newScore))
            return true;
    return false;
}

bool Evo::directImproveTuplesMulti(unsigned S, MatchingAgent* agent, const PairInfo& tuple, unsigned* partners,
                                    double& newScore)
{
    const unsigned c = (agent->maxNodeCount() + 1) / 10;
    if (c == 0)
        return false;
    SubsetPairs& sp = _scratch().subset;
    collectSubsetPairs(S, sp);
    const unsigned p = tuple.index;
    const double scoreP = agent->tupleScores()[p];
    bool found = false;
    unsigned partner = 0;
    double partnerScore = 0.0;
    for (unsigned i = 0; i < c; ++i) {
        const unsigned q = partners[i];
        if (q == p)
            continue;
        const double scoreQ = agent->tupleScores()[q];
        swapTuples(agent, sp, p, q);
        const double trial = sumPairScores(agent, sp, p) + sumPairScores(agent, sp, q);
        swapTuples(agent, sp, p, q);
        if (trial < scoreP + scoreQ) {
            found = true;
            partner = q;
            partnerScore = trial;
        }
    }
    if (!found)
        return false;
    swapTuples(agent, sp, p, partner);
    recomputeMaxNodeCount(agent);
    newScore = partnerScore;
    return true;
}
