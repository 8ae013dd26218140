#pragma once
#include "evolution/OperatorContext.h"

class MatchingAgent;

// The PMX-like mutation over the groups of S: exchanges, in random pairs, the tuples that score
// worse than x times the mean tuple score and, for y > 0, others at random gaps of up to y times
// the positions. The agent's tuple scores over S must be current; every cache stays exact.
void doPMXMutationMulti(const OperatorContext& ctx, MatchingAgent* agent, unsigned S, double x, double y);
