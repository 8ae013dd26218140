#pragma once
#include <cstdint>
#include <vector>

class MTRand;

// A tuple a crossover parent offers for a group subset. `live`: none of its nodes is placed yet
// when the list is made (a tuple that is not live is never taken).
struct CrossoverCandidate {
    double score;
    uint32_t position;
    uint8_t parent;
    uint8_t live;
};

// The order in which the octopus crossover tries a subset's candidates: sorted by score, the
// tuples of score 0 and the first other one shuffled, then one pass of random exchanges of
// neighbours. Only the live candidates' order matters to the crossover, and most are not live:
// the pass is drawn in full but followed for the live ones alone, so nothing else moves.
class CandidateOrder {
public:
    // Returns the indices into list (which it sorts) of the live candidates in the order to try
    // them. Time O(n log n) with n draws; memory O(n) bits and O(live).
    const std::vector<uint32_t>& liveInTurn(CrossoverCandidate* list, unsigned n, MTRand& rand);

    // The order for a list of live candidates alone: equal scores in random order, then the same
    // sort and shuffled front, without the exchange pass, which would reorder them far more than
    // it reorders the few live ones among many others.
    const std::vector<uint32_t>& liveByScore(CrossoverCandidate* list, unsigned n, MTRand& rand);

private:
    void sortAndShuffleFront(CrossoverCandidate* list, unsigned n, MTRand& rand);

    std::vector<uint64_t> _bits;   // the exchange pass's draws, one bit each
    std::vector<uint64_t> _placed; // place << 32 | index
    std::vector<uint32_t> _turn;
};
