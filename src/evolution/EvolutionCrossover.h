#pragma once
#include "evolution/OperatorContext.h"

class MatchingAgent;

// The octopus crossover: the offspring takes, subset by subset of groups from the largest,
// the best-scoring tuples the parents offer at positions still open, and places the nodes left
// over at random. The parents' position scores and sub-mapping tables must be current.
void doOctopusCrossoverMulti(const OperatorContext& ctx, MatchingAgent* offspring, const MatchingAgent* const* parents,
                             unsigned count);
// The octopus crossover of two parents.
void doPMXCrossover2Multi(const OperatorContext& ctx, MatchingAgent* offspring, const MatchingAgent* a,
                          const MatchingAgent* b);
