#pragma once
#include <utility>
#include <vector>

class MatchingAgent;

// The operators a round's offspring are drawn from and their shares. Some of the offspring
// (the adaptive share) follows the operators that made the last round's offspring among the
// best fifth of the population, where the ranked parents are mostly drawn from; the
// rest keep the fixed mix, so that no operator is ever left out. The credit is read from the
// agents themselves (their age and operator, both saved with them), so a resumed run draws as
// the uninterrupted one.
class OffspringMix {
public:
    // ops and fixed: the operators in draw order and their fixed shares, adding up to 1;
    // sorted: the population, best first, after the selection has aged it. Without any credit
    // (no new offspring among the best) the fixed mix holds. O(agents / 5 x operators).
    void update(const std::vector<int>& ops, const std::vector<double>& fixed,
                const std::vector<MatchingAgent*>& sorted, double adaptive);
    void clear() { _bounds.clear(); }
    bool empty() const { return _bounds.empty(); }
    // The operator of a uniform draw u from [0, 1].
    int draw(double u) const;
    // Every operator with its share.
    std::vector<std::pair<int, double>> shares() const;

private:
    std::vector<int> _ops;
    std::vector<double> _bounds; // upper bound of each operator's share of [0, 1]
    std::vector<unsigned> _made;
};
