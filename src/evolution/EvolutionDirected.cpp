/*
 * Tries to improve an agent by exchanging, over the groups in S, the nodes of one bad tuple with
 * those of a random partner. One function draws how many tuples to rank and to try, the next picks
 * them and hands them on one by one, and the last tests partners; the first success ends the
 * search. The agent's tuple scores must already be those over S, since the trial sums are compared
 * with them.
 */
#include "evolution/EvolutionDirected.h"

#include <algorithm>
#include <numeric>

#include "evolution/AgentEdits.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"

void drawDirectedMutationSizes(MTRand& rand, unsigned T, unsigned& a, unsigned& b)
{
    if (T <= 9) {
        a = T;
        b = 1 + rand.randInt(T);
    } else {
        // With T 1000 and k 300, a is 309 and b is 10 or 11, as 300 * 0.004 truncates to 1.
        const unsigned k = rand.randInt(T - 9);
        a = k + 9;
        b = 10 + rand.randInt(unsigned(k * 0.004));
    }
}

bool doDirectedMutationMulti(const OperatorContext& ctx, MatchingAgent* agent, unsigned S, unsigned a, unsigned b)
{
    MTRand& rand = ctx.rand;
    OperatorScratch& scratch = ctx.scratch;
    const unsigned T = agent->maxNodeCount();
    std::vector<unsigned>& partners = scratch.partners;
    partners.resize(size_t(T) + 1);
    std::iota(partners.begin(), partners.end(), 0u);
    for (unsigned d = 1; d <= T; ++d)
        std::swap(partners[d], partners[rand.randInt(d)]);

    // The candidates are the m worst tuples over S, tried in random order.
    const unsigned m = std::min(a, T + 1);
    // The drawn b can exceed the list: for T 5 it may be 6 while m is 5.
    const unsigned k = std::min(b, m);
    std::vector<PairInfo>& tuples = scratch.tuples;
    tuples.resize(m);
    if (m > 0)
        agent->getWorstSubTuples(tuples.data(), m, &MatchingAgent::GetSpecificSubTupleScore);
    for (unsigned d = 1; d < m; ++d)
        std::swap(tuples[d], tuples[rand.randInt(d)]);

    double newScore = 0.0;
    for (unsigned i = 0; i < k; ++i)
        if (tuples[i].index <= T && directImproveTuplesMulti(ctx, S, agent, tuples[i], partners.data(), newScore))
            return true;
    return false;
}

bool directImproveTuplesMulti(const OperatorContext& ctx, unsigned S, MatchingAgent* agent, const PairInfo& tuple,
                              unsigned* partners, double& newScore)
{
    // A tenth of the positions, rounded down, serve as partners: 6 for T 59, none for T below 9.
    const unsigned c = (agent->maxNodeCount() + 1) / 10;
    if (c == 0)
        return false;
    SubsetPairs& sp = ctx.scratch.subset;
    AgentEdits::collectSubsetPairs(ctx.data, S, sp);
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
        // Taken back at once: only the exchange kept below adjusts the whole-pair counts.
        AgentEdits::trialSwapTuples(agent, sp, p, q);
        const double trial = AgentEdits::sumPairScores(agent, sp, p) + AgentEdits::sumPairScores(agent, sp, q);
        AgentEdits::trialSwapTuples(agent, sp, p, q);
        // Each partner is measured against its own sum before the swap, and a later improving one
        // replaces an earlier one.
        if (trial < scoreP + scoreQ) {
            found = true;
            partner = q;
            partnerScore = trial;
        }
    }
    if (!found)
        return false;
    AgentEdits::swapTuples(agent, sp, p, partner);
    AgentEdits::recomputeMaxNodeCount(agent);
    // This is the sum over the two exchanged tuples; on failure newScore keeps its old value.
    newScore = partnerScore;
    return true;
}
