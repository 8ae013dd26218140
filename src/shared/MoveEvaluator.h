#pragma once
#include <vector>

#include "input/FastMatrix.h"

class DataHolder;
class MatchingAgent;
class ProteinNode;

// Exact change of an agent's global score when the entries of one group at two positions are
// exchanged (a node moved into an empty position included), found without touching the agent
// and without rescoring a pair: only the node tables at the two positions and the edges of the
// two moved nodes are read, so a move costs O((deg a + deg b) x groups). Built once per run over
// the shared tables; read-only afterwards, so any number of threads use one instance.
class MoveEvaluator {
public:
    explicit MoveEvaluator(const DataHolder& holder);

    // Global score after exchanging group g's entries at p and q, minus the score before.
    // g >= 1: group 0 keeps its order.
    double swapDelta(const MatchingAgent& agent, unsigned g, unsigned p, unsigned q) const;

private:
    // What one pair contributes to the agent's global score, each factor already divided by
    // the final-score weight sum, the pair count and, for the means, the mapping length.
    struct PairTerms {
        // Node tables read at single positions, with their factor in the global score.
        const FastMatrix<double>* tables[4] = {};
        double tableFactor[4] = {};
        unsigned tableCount = 0;
        // Edit cost of an edge position pair, by the 4-bit class (first group's code in bits
        // 0-1, the second's in bits 2-3).
        double cost[16] = {};
        double nodeAdded = 0.0, nodeRemoved = 0.0;
        double gedFactor = 0.0;       // on the whole-pair edit cost (counts both ends)
        double pairsumFactor = 0.0;   // on the sum of the position scores
        double pairsumEdit = 0.0;     // pairWeightGED, 0 when position scores carry no edit part
        double pairsumDivisor = 1.0;  // pairWeightSum, or 1 when it is 0
        const FastMatrix<double>* combined = nullptr;
    };

    double _pairDelta(const MatchingAgent& agent, const PairTerms& t, unsigned g, unsigned h, unsigned p,
                      unsigned q) const;
    // Weighted edit cost of one position as the whole-pair count sees it.
    double _positionCost(const MatchingAgent& agent, unsigned pairIndex, unsigned position) const;

    const DataHolder& _holder;
    std::vector<PairTerms> _terms;
};
