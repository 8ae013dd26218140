#pragma once
#include <cstdint>

#include "evolution/OperatorContext.h"

class MatchingAgent;
class MTRand;

// Shuffles the positions 0 .. the agent's node-count bound of every group in `groups`.
void initMappingRandom(const OperatorContext& ctx, MatchingAgent* agent, unsigned groups);
// Places the groups one by one in a random order, each node where the groups placed before
// score it best (one of the ten best remaining cells at every step). Needs the greedy tables.
void initMappingGreedyMulti(const OperatorContext& ctx, MatchingAgent* agent);
void initMappingGreedyMultiGroup(const OperatorContext& ctx, MatchingAgent* agent, unsigned* order, unsigned index);
// Fills `combined` (width L, height n_c): row y = node y + 1 of group c, column x = position
// x; each placed group's node adds its score at the position it stands at.
void greedyAccumulateScoresMatrix(const OperatorContext& ctx, const MatchingAgent* agent, const unsigned* order,
                                  unsigned index, FastMatrix<double>& combined);
void greedyAssignMappingGroup(const OperatorContext& ctx, MatchingAgent* agent, unsigned group,
                              FastMatrix<double>& combined);
// Picks one of the ten best remaining cells; row in the high, column in the low 32 bits.
uint64_t greedyAssignNextBestNodeFast(MTRand& rand, unsigned step, unsigned* columns, unsigned* rows,
                                      const FastMatrix<double>& combined);
