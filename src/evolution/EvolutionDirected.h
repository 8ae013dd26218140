#pragma once
#include "evolution/OperatorContext.h"

class MatchingAgent;
class MTRand;

// Candidate and tried tuple counts of one directed mutation for a parent with T = _maxNodeCount.
void drawDirectedMutationSizes(MTRand& rand, unsigned T, unsigned& a, unsigned& b);
// Of the a worst tuples over S, tries up to b in random order (directImproveTuplesMulti, over one
// random order of the positions); true once one exchange was made. The agent's tuple scores
// over S must be current.
bool doDirectedMutationMulti(const OperatorContext& ctx, MatchingAgent* agent, unsigned S, unsigned a, unsigned b);
// Exchanges the tuple with the last of partners[0 .. a tenth of the positions) that lowers their
// summed score over S; false, agent unchanged, when none does. newScore: the pair's new sum.
bool directImproveTuplesMulti(const OperatorContext& ctx, unsigned S, MatchingAgent* agent, const PairInfo& tuple,
                              unsigned* partners, double& newScore);
