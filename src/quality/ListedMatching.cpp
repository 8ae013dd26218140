/*
 * Lays both node sets out in one LEMON graph, adds an edge per listed pair and returns the size of
 * its maximum matching.
 */
#include "quality/ListedMatching.h"

#include <lemon/matching.h>
#include <lemon/smart_graph.h>

size_t ListedMatching::MostPairs(const std::vector<uint64_t>& pairs, unsigned firstCount, unsigned secondCount)
{
    typedef lemon::SmartGraph Graph;
    Graph graph;
    graph.reserveNode(int(firstCount + secondCount));
    graph.reserveEdge(int(pairs.size()));
    std::vector<Graph::Node> nodes;
    nodes.reserve(size_t(firstCount) + secondCount);
    for (unsigned i = 0; i < firstCount + secondCount; ++i)
        nodes.push_back(graph.addNode());
    // Identifiers start at 1 and the second set follows the first: with firstCount 4, the pair (2,
    // 3) joins nodes[1] and nodes[6].
    for (uint64_t pair : pairs)
        graph.addEdge(nodes[size_t(pair >> 32) - 1], nodes[firstCount + size_t(pair & 0xFFFFFFFFu) - 1]);
    lemon::MaxMatching<Graph> matching(graph);
    matching.run();
    return size_t(matching.matchingSize());
}
