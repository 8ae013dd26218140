#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "evolution/AssignmentSolver.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <lemon/network_simplex.h>
#include <lemon/smart_graph.h>
#pragma GCC diagnostic pop

namespace {

typedef AssignmentSolver::Arc Arc;

// The solver maximizes the profits rounded to millionths.
long long units(const Arc& a)
{
    return std::max(1LL, (long long)(a.profit * 1e6 + 0.5));
}

// Total of the chosen arcs; fails the test when a node or a position is chosen twice.
long long matchedTotal(const std::vector<Arc>& arcs, unsigned nodes, unsigned positions,
                       const std::vector<char>& chosen, const std::string& label)
{
    EXPECT_EQ(chosen.size(), arcs.size()) << label;
    std::vector<int> byNode(nodes + 1), byPosition(positions);
    long long total = 0;
    for (size_t i = 0; i < arcs.size() && i < chosen.size(); ++i) {
        if (!chosen[i])
            continue;
        EXPECT_EQ(byNode[arcs[i].node]++, 0) << label << ": node " << arcs[i].node << " twice";
        EXPECT_EQ(byPosition[arcs[i].position]++, 0) << label << ": position " << arcs[i].position << " twice";
        total += units(arcs[i]);
    }
    return total;
}

// Best total over every matching: nodes one after the other, each unmatched or on a free position.
long long bruteForce(const std::vector<Arc>& arcs, unsigned nodes, unsigned positions)
{
    std::vector<long long> best(size_t(1) << positions, -1);  // by set of positions taken
    best[0] = 0;
    for (unsigned v = 1; v <= nodes; ++v) {
        std::vector<long long> next = best;
        for (size_t taken = 0; taken < best.size(); ++taken) {
            if (best[taken] < 0)
                continue;
            for (const Arc& a : arcs) {
                const size_t bit = size_t(1) << a.position;
                if (a.node == v && !(taken & bit))
                    next[taken | bit] = std::max(next[taken | bit], best[taken] + units(a));
            }
        }
        best.swap(next);
    }
    return *std::max_element(best.begin(), best.end());
}

// The same optimum as a minimum-cost flow, by LEMON's network simplex.
long long flowOptimum(const std::vector<Arc>& arcs, unsigned nodes, unsigned positions)
{
    typedef lemon::SmartDigraph Digraph;
    Digraph graph;
    const Digraph::Node source = graph.addNode(), sink = graph.addNode();
    std::vector<Digraph::Node> node(nodes + 1), position(positions);
    for (unsigned v = 1; v <= nodes; ++v)
        graph.addArc(source, node[v] = graph.addNode());
    for (unsigned p = 0; p < positions; ++p)
        graph.addArc(position[p] = graph.addNode(), sink);
    std::vector<Digraph::Arc> candidate;
    for (const Arc& a : arcs)
        candidate.push_back(graph.addArc(node[a.node], position[a.position]));
    const Digraph::Arc bypass = graph.addArc(source, sink);
    // Maps made after the arcs, so that every arc gets the map's initial value.
    Digraph::ArcMap<long long> cost(graph, 0);
    Digraph::ArcMap<int> capacity(graph, 1);
    for (size_t i = 0; i < arcs.size(); ++i)
        cost[candidate[i]] = -units(arcs[i]);
    capacity[bypass] = int(nodes);
    lemon::NetworkSimplex<Digraph, int, long long> flow(graph);
    flow.costMap(cost).upperMap(capacity).stSupply(source, sink, int(nodes));
    flow.run();
    return -flow.totalCost();
}

// Random candidate lists as the seeded construction makes them: each node lists a few distinct
// positions with positive profits, some nodes none. `levels` > 0 draws profits from that many
// values (many ties), `levels` < 0 from 1, 1.000001, ... 1 - levels millionths (the smallest
// steps), otherwise from a continuum, a fifth of them equal below a millionth.
std::vector<Arc> randomArcs(std::mt19937& rng, unsigned nodes, unsigned positions, double density, int levels)
{
    std::vector<Arc> arcs;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (unsigned v = 1; v <= nodes; ++v) {
        for (unsigned p = 0; p < positions; ++p) {
            if (unit(rng) >= density)
                continue;
            double profit = levels > 0 ? 0.5 * (1 + int(unit(rng) * levels)) : 1e-7 + unit(rng) * 3;
            if (levels == 0 && unit(rng) < 0.2)
                profit = 1.0 + 4e-7 * unit(rng);
            if (levels < 0)
                profit = 1.0 + (rng() % (1 - levels)) * 1e-6;
            arcs.push_back({v, p, profit});
        }
    }
    std::shuffle(arcs.begin(), arcs.end(), rng);
    return arcs;
}

TEST(AssignmentSolver, SmallTablesReachTheBruteForceOptimum)
{
    // Square and rectangular both ways, sparse to full, with ties and without, by both methods;
    // one solver for all, so its kept work space meets every shape after every other.
    std::mt19937 rng(5);
    AssignmentSolver solver;
    std::vector<char> chosen;
    for (int trial = 0; trial < 3000; ++trial) {
        const unsigned nodes = 1 + rng() % 7, positions = 1 + rng() % 8;
        const double density = std::vector<double>{0.15, 0.4, 0.7, 1.0}[trial % 4];
        const int levels = std::vector<int>{0, 1, 3, -2}[(trial / 4) % 4];
        const std::vector<Arc> arcs = randomArcs(rng, nodes, positions, density, levels);
        const std::string label = "trial " + std::to_string(trial) + ": " + std::to_string(nodes) + " nodes, " +
                                  std::to_string(positions) + " positions, " + std::to_string(arcs.size()) + " arcs";
        const long long optimum = bruteForce(arcs, nodes, positions);
        solver.Solve(arcs, nodes, positions, chosen);
        ASSERT_EQ(matchedTotal(arcs, nodes, positions, chosen, label), optimum) << label;
        solver.Solve(arcs, nodes, positions, chosen, AssignmentSolver::Method::Flow);
        ASSERT_EQ(matchedTotal(arcs, nodes, positions, chosen, label), optimum) << label << ", as a flow";
    }
}

TEST(AssignmentSolver, LargerTablesReachTheFlowOptimum)
{
    // Long augmenting paths and many reduction rounds need more nodes than brute force allows;
    // many nodes bidding for a few positions in steps of a millionth exhaust the reduction's budget.
    std::mt19937 rng(11);
    AssignmentSolver solver;
    std::vector<char> chosen;
    struct Case {
        unsigned nodes, positions;
        double density;
        int levels;
    };
    for (const Case& c : {Case{400, 400, 0.02, 0}, Case{400, 400, 0.02, 2}, Case{400, 450, 0.05, 1},
                          Case{300, 200, 0.03, 4}, Case{400, 400, 0.02, -2}, Case{500, 500, 0.008, 0},
                          Case{200, 200, 0.5, 3}, Case{600, 30, 1.0, -1000}}) {
        for (int trial = 0; trial < 5; ++trial) {
            const std::vector<Arc> arcs = randomArcs(rng, c.nodes, c.positions, c.density, c.levels);
            const std::string label = std::to_string(c.nodes) + " x " + std::to_string(c.positions) + ", levels " +
                                      std::to_string(c.levels) + ", trial " + std::to_string(trial);
            solver.Solve(arcs, c.nodes, c.positions, chosen);
            ASSERT_EQ(matchedTotal(arcs, c.nodes, c.positions, chosen, label), flowOptimum(arcs, c.nodes, c.positions))
                << label;
        }
    }
}

TEST(AssignmentSolver, EqualInputsGiveEqualMatchings)
{
    std::mt19937 rng(3);
    const std::vector<Arc> arcs = randomArcs(rng, 300, 300, 0.03, 1);
    std::vector<char> first, again, fresh;
    AssignmentSolver used, unused;
    used.Solve(arcs, 300, 300, first);
    used.Solve(randomArcs(rng, 50, 80, 0.2, 0), 50, 80, again);
    used.Solve(arcs, 300, 300, again);
    unused.Solve(arcs, 300, 300, fresh);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first, fresh);
}

TEST(AssignmentSolver, NoArcsLeaveEveryNodeUnmatched)
{
    AssignmentSolver solver;
    std::vector<char> chosen(3, 1);
    solver.Solve({}, 4, 4, chosen);
    EXPECT_TRUE(chosen.empty());
    solver.Solve({{2, 0, 1.0}}, 4, 1, chosen);
    EXPECT_EQ(chosen, std::vector<char>{1});
}

} // namespace
