#include "evolution/AssignmentSolver.h"

#include <algorithm>
#include <cmath>

// GCC 12 reports a default-constructed node record of LEMON's SmartDigraph as maybe
// uninitialized where it is copied into the graph's vector; the record is fully assigned.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <lemon/network_simplex.h>
#include <lemon/smart_graph.h>

void AssignmentSolver::Solve(const std::vector<Arc>& arcs, unsigned nodes, unsigned positions,
                             std::vector<char>& chosen)
{
    // One unit from the source through every node, a candidate arc and a position to the sink,
    // or straight from the source to the sink for a node left unmatched.
    typedef lemon::SmartDigraph Digraph;
    Digraph graph;
    graph.reserveNode(int(nodes + std::min<size_t>(positions, arcs.size()) + 2));
    graph.reserveArc(int(arcs.size() + nodes + std::min<size_t>(positions, arcs.size()) + 1));
    const Digraph::Node source = graph.addNode(), sink = graph.addNode();
    std::vector<Digraph::Node> nodeVertex(size_t(nodes) + 1);
    Digraph::ArcMap<long long> cost(graph);
    for (unsigned v = 1; v <= nodes; ++v) {
        nodeVertex[v] = graph.addNode();
        cost[graph.addArc(source, nodeVertex[v])] = 0;
    }
    std::vector<int> positionVertex(positions, -1);
    std::vector<Digraph::Node> positionNode;
    std::vector<Digraph::Arc> candidate;
    candidate.reserve(arcs.size());
    for (const Arc& a : arcs) {
        int& vertex = positionVertex[a.position];
        if (vertex < 0) {
            vertex = int(positionNode.size());
            positionNode.push_back(graph.addNode());
            cost[graph.addArc(positionNode.back(), sink)] = 0;
        }
        const Digraph::Arc arc = graph.addArc(nodeVertex[a.node], positionNode[size_t(vertex)]);
        cost[arc] = -std::max(1LL, (long long)std::llround(a.profit * 1e6));
        candidate.push_back(arc);
    }
    const Digraph::Arc bypass = graph.addArc(source, sink);
    cost[bypass] = 0;
    Digraph::ArcMap<int> capacity(graph, 1);
    capacity[bypass] = int(nodes);
    lemon::NetworkSimplex<Digraph, int, long long> flow(graph);
    flow.costMap(cost).upperMap(capacity).stSupply(source, sink, int(nodes));
    flow.run();
    chosen.assign(arcs.size(), 0);
    for (size_t i = 0; i < arcs.size(); ++i)
        chosen[i] = flow.flow(candidate[i]) != 0;
}
#pragma GCC diagnostic pop
