#pragma once
#include "evolution/OperatorContext.h"

class MatchingAgent;

// Copies the parent (its caches current) and applies `moves` node moves, each in one group (in
// several with localSearchGroupShare) and kept when it lowers the global score (a move of group
// 0, with localSearchFirstGroup, exchanges the entries of all the other groups at its two
// positions); returns the mask of the groups changed. The caches stay exact. Needs the context's
// move evaluator and node candidates.
unsigned doLocalSearch(const OperatorContext& ctx, MatchingAgent* agent, const MatchingAgent* parent, unsigned moves);
// The moves of doLocalSearch on the agent itself, whose caches must be exact.
unsigned localSearchMoves(const OperatorContext& ctx, MatchingAgent* agent, unsigned moves);
// A position to move group g's node at p to: where a neighbour's partners' neighbours stand,
// where a similar node stands, or anywhere.
unsigned localSearchTarget(const OperatorContext& ctx, const MatchingAgent* agent, unsigned g, unsigned p);
// Exchanges the entries at p and q of the groups of the bit mask `groups` when that lowers the
// global score, keeping the caches exact; returns the mask of the groups whose entries moved
// (the other groups', with group 0 among them), 0 if none did. One move evaluation per group.
unsigned swapGroupsIfImproving(const OperatorContext& ctx, MatchingAgent* agent, unsigned groups, unsigned p,
                               unsigned q);
// Swaps group g's nodes at p and q (g > 0) when that lowers the global score, keeping the caches
// exact; returns whether it did.
bool swapIfImproving(const OperatorContext& ctx, MatchingAgent* agent, unsigned g, unsigned p, unsigned q);
