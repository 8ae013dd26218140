#pragma once
#include <cstdint>
#include <vector>

#include "evolution/CandidateOrder.h"
#include "model/MatchingAgent.h"
#include "util/FastMatrix.h"

class DataHolder;
class GreedyTables;
class MoveEvaluator;
class MTRand;
class NodeCandidates;
class SubsetTables;
class UserSettings;

// The pairs inside a group subset, in pair-index order.
struct SubsetPairs {
    std::vector<unsigned> all;    // every pair (g, h) of S, group 0 included
    std::vector<unsigned> groups; // the groups g >= 1 of S
};

// Per-call scratch of the operators, one per thread (so per worker), grown on demand and
// kept: operators allocate nothing once a thread has seen the largest call.
struct OperatorScratch {
    std::vector<CrossoverCandidate> candidates;
    CandidateOrder order;
    std::vector<uint32_t> tuplePositions; // one parent's candidate positions and their sums
    std::vector<double> tupleSums;
    FastMatrix<uint32_t> used; // (node id, group) -> stamp of the call that placed it
    uint32_t stamp = 0;
    std::vector<unsigned> masks;
    std::vector<uint32_t> occupied; // by position: groups the crossover placed a node of
    std::vector<uint32_t> open;     // positions where the crossover placed none of a subset's groups
    std::vector<uint32_t> parentHeld, parentTaken, parentWhere; // the crossover's parent masks
    std::vector<unsigned> list;
    std::vector<unsigned> positions;
    std::vector<unsigned> partners;
    std::vector<PairInfo> tuples;
    std::vector<unsigned> columns, rows;
    FastMatrix<double> combined;
    SubsetPairs subset;
    // Exchanges made in one group, in order, so that they can be undone.
    struct Swap {
        unsigned group, p, q;
    };
    std::vector<Swap> swaps;
    std::vector<uint32_t> differing; // group x length + position where two parents differ

    static OperatorScratch& forThisThread();
};

// Everything an operator reads besides the agents it is given: the prepared data, the
// settings, the tables built from them (null where no setting asked for them), the calling
// thread's scratch and the generator that the operator draws from.
struct OperatorContext {
    const DataHolder& data;
    const UserSettings& settings;
    const SubsetTables& subsets;
    const GreedyTables& greedy;
    const NodeCandidates* candidates;
    const MoveEvaluator* moveEvaluator;
    OperatorScratch& scratch;
    MTRand& rand;
};
