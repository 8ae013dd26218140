#pragma once
#include "evolution/OperatorContext.h"

class DataHolder;
class MatchingAgent;

// Edits of an agent's mappings that the operators share, and the bookkeeping after them.
namespace AgentEdits {

// Every group of the data, as a group mask.
unsigned allGroups(const DataHolder& data);
// Exchanges positions j and r of group g >= 1 and marks the pair (0, g) stale. The group's
// node count only ever grows, so it stays a bound on its occupied positions.
void swapPositions(MatchingAgent* agent, unsigned g, unsigned j, unsigned r);
// The same exchange for an operator that keeps every cache exact: the edit counts are
// adjusted and exactly the changed scores marked (MatchingAgent::swapEntries).
// With trial, the exchange leaves the whole-pair counts alone (MatchingAgent::trialSwapEntries).
void swapPositionsExact(MatchingAgent* agent, unsigned g, unsigned j, unsigned r, bool trial = false);
void recomputeMaxNodeCount(MatchingAgent* agent);
// Sets each group's node count to its highest occupied position (unchanged when none above
// 0), then the maximum.
void recomputeNodeCounts(MatchingAgent* agent);
// After an operator rewrote the groups in `groups`: marks the agent-level scores stale,
// rebuilds the inverse indexes, invalidates the changed mappings' hashes, and marks every pair
// of a changed group wholly stale, unless the operator left its caches exact (`cachesExact`:
// it marked exactly what it changed, as the mutations do, so that an offspring keeps its
// parent's still valid scores).
void markChanged(const DataHolder& data, MatchingAgent* agent, unsigned groups, bool cachesExact = false);

void collectSubsetPairs(const DataHolder& data, unsigned S, SubsetPairs& out);
double sumPairScores(const MatchingAgent* agent, const SubsetPairs& sp, unsigned pos);
// Exchanges the tuples of p and q over the groups of S (position swap per group) and marks
// stale exactly the position scores the exchange changed, in every pair of those groups, so
// that scores read afterwards are never stale. O(pairs x degree).
void swapTuples(MatchingAgent* agent, const SubsetPairs& sp, unsigned p, unsigned q);
// The same for exchanges that the caller takes back before any whole-pair score is read.
void trialSwapTuples(MatchingAgent* agent, const SubsetPairs& sp, unsigned p, unsigned q);

} // namespace AgentEdits
