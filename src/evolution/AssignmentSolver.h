#pragma once
#include <cstdint>
#include <utility>
#include <vector>

// Maximum-weight matching of nodes to positions over a sparse list of candidate arcs. It is
// solved as an assignment in which every node takes either one of its candidate positions (cost:
// minus the profit) or a column of its own that stands for "unmatched" (cost 0), by shortest
// augmenting paths on reduced costs: every node first takes its cheapest column, augmenting row
// reduction settles most of those that collide, and a Dijkstra search over the sparse rows
// places the rest. On the matchings of the seeded construction (tens of thousands of nodes, a
// hundred candidates each) this is 10-25 times faster than LEMON's network simplex on the
// equivalent flow problem, whose graph building alone costs more. Profits are rounded to
// millionths, so that the solver works on integers: exact ties, no drift, an exact optimum.
// The work space is kept between calls; one solver per thread.
class AssignmentSolver {
public:
    struct Arc {
        uint32_t node;      // 1 .. nodes
        uint32_t position;  // 0 .. positions - 1
        double profit;      // > 0
    };
    // Both find an optimum; among equal optima they choose differently.
    enum class Method {
        Flow,   // a minimum-cost flow by LEMON's network simplex: slower, the ties of earlier runs
        Paths,  // the shortest augmenting paths below
    };
    // chosen[i] = 1 when arcs[i] is in the matching; every node and position in at most one.
    // Equal inputs give equal matchings.
    void Solve(const std::vector<Arc>& arcs, unsigned nodes, unsigned positions, std::vector<char>& chosen,
               Method method = Method::Paths);

private:
    struct Entry {
        int64_t cost;
        uint32_t column;  // a position, or positions + row for the row's own "unmatched" column
        uint32_t arc;     // index into the arcs, or none for the "unmatched" column
    };
    static constexpr uint32_t none = UINT32_MAX;
    // Rounds of augmenting row reduction before the searches: each settles fewer nodes than the
    // one before, and past eight they cost more than the searches they save.
    static constexpr int reductionRounds = 8;

    static void solveByFlow(const std::vector<Arc>& arcs, unsigned nodes, unsigned positions,
                            std::vector<char>& chosen);
    void buildRows(const std::vector<Arc>& arcs, unsigned nodes, unsigned positions);
    void takeCheapest();
    void reduceRows();
    void augment(uint32_t start);
    void assign(uint32_t row, uint32_t entry);

    std::vector<uint32_t> _rowStart;  // rows (node - 1) in _entries, the "unmatched" column last
    std::vector<Entry> _entries;
    std::vector<int64_t> _rowPrice, _columnPrice;  // dual values: reduced cost = cost - both
    std::vector<uint32_t> _columnRow;  // by column: the row it is assigned to, or none
    std::vector<uint32_t> _rowEntry;   // by row: the entry it is assigned to, or none
    std::vector<uint32_t> _freeRows;
    // Dijkstra search, by column: distance, the entry and row that reached it, and state
    // (0 unseen, 1 reached, 2 settled); the columns reached and settled, to reset them after.
    std::vector<int64_t> _distance;
    std::vector<uint32_t> _reachedBy, _reachedFrom;
    std::vector<char> _state;
    std::vector<uint32_t> _reached, _settled;
    std::vector<std::pair<int64_t, uint32_t>> _heap;
};
