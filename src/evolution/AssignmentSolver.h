#pragma once
#include <cstdint>
#include <vector>

// Maximum-weight matching of nodes to positions over a sparse list of candidate arcs, solved as
// a minimum-cost flow with LEMON's network simplex (on the bipartite sets here it is several
// times faster than LEMON's general weighted matching). Profits are rounded to millionths, so
// that the solver works on integers: exact ties, no drift.
class AssignmentSolver {
public:
    struct Arc {
        uint32_t node;      // 1 .. nodes
        uint32_t position;  // 0 .. positions - 1
        double profit;      // > 0
    };
    // chosen[i] = 1 when arcs[i] is in the matching; every node and position in at most one.
    static void Solve(const std::vector<Arc>& arcs, unsigned nodes, unsigned positions, std::vector<char>& chosen);
};
