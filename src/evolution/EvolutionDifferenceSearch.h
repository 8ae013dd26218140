#pragma once
#include "evolution/OperatorContext.h"

class MatchingAgent;

// Difference search: a copy of parent a on which `moves` local search moves are tried, each
// from a node whose tuple a and b fill differently in its group, so that the moves go where the
// population is still undecided. Half of the moves bring b's node of that tuple into it, the
// others go where localSearchTarget points; a move is kept when it lowers the global score, so
// the offspring is never worse than a. No move touches a position whose node in the group is
// b's (so every tuple the parents agree on stays); where they agree everywhere nothing moves. Needs the context's move evaluator and node
// candidates; both parents' caches current. Returns the mask of the groups changed; the caches
// stay exact. O(groups x positions + moves x move).
unsigned doDifferenceSearch(const OperatorContext& ctx, MatchingAgent* agent, const MatchingAgent* a,
                            const MatchingAgent* b, unsigned moves);
