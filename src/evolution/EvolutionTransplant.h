#pragma once
#include "evolution/OperatorContext.h"

class MatchingAgent;

// Region transplant: the offspring is a copy of parent a into which the arrangement that parent
// b gives to small connected regions is carried over, each region kept only when it lowers the
// global score. A region is a random node of a random group with up to REGION_SIZE - 1 of its
// nearest neighbours; for each of its nodes the offspring's tuple holding it (found through
// group 0 where b's tuple has a node of it) takes b's partners of the node in every group >= 1.
// Where the parents agree nothing moves, so the tuples they share stay; the offspring is never
// worse than a. Needs the context's move evaluator; both parents' caches current. Returns the
// mask of the groups changed; the caches stay exact. O(regions x REGION_SIZE x groups x move).
unsigned doRegionTransplant(const OperatorContext& ctx, MatchingAgent* agent, const MatchingAgent* a,
                            const MatchingAgent* b, unsigned regions);

constexpr unsigned REGION_SIZE = 8;
