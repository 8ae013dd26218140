#pragma once
#include "evolution/OperatorContext.h"

class MatchingAgent;
class MTRand;

// Steinhaus-Johnson-Trotter enumeration of the arrangements of 0 .. k-1, one adjacent
// exchange per step, starting from the identity with every element looking left.
struct SJTPermutation {
    static constexpr unsigned MAX = 8;
    unsigned k;
    unsigned a[MAX];
    signed char dir[MAX]; // by element value: -1 looks left, +1 right

    explicit SJTPermutation(unsigned count);
    // Exchanges the largest mobile element x with its neighbour y; false once no element
    // is mobile (all k! arrangements have been visited).
    bool next(unsigned& x, unsigned& y);
};

// Draws k distinct positions below the longest group's length minus one into out.
void mutationGreedyDetermineSubset(const OperatorContext& ctx, unsigned* out, unsigned k);
// Whether some node at one of the k positions has a neighbour at another, in a group of S.
bool arrangementsInteract(const OperatorContext& ctx, const MatchingAgent* agent, unsigned S,
                          const unsigned* positions, unsigned k);
// Tries every arrangement of the tuples over S at 4 to 6 random positions and keeps the best;
// false, agent unchanged, when none beats the present one. O(k! x k x pairs of S).
bool doMutationGreedyMulti(const OperatorContext& ctx, MatchingAgent* agent, unsigned S);
