/*
 * Keeps an undirected graph as one sorted neighbour list per node, with every edge stored at both
 * ends. Edits change the two lists, the live-node count and the edge count together, so the
 * counters need no recount. A removed node keeps an empty list and a false flag, so index order
 * walks can pass over it without special handling.
 */
#include "generator/FamilyGraph.h"

#include <algorithm>
#include <cmath>

namespace {

bool insertSorted(std::vector<unsigned>& list, unsigned v)
{
    auto it = std::lower_bound(list.begin(), list.end(), v);
    if (it != list.end() && *it == v)
        return false;
    list.insert(it, v);
    return true;
}

bool eraseSorted(std::vector<unsigned>& list, unsigned v)
{
    auto it = std::lower_bound(list.begin(), list.end(), v);
    if (it == list.end() || *it != v)
        return false;
    list.erase(it);
    return true;
}

} // namespace

unsigned FamilyGraph::AddNode(unsigned ancestor)
{
    _ancestor.push_back(ancestor);
    _isAlive.push_back(true);
    _adjacency.emplace_back();
    ++_alive;
    return unsigned(_ancestor.size() - 1);
}

bool FamilyGraph::AddEdge(unsigned u, unsigned v)
{
    // The insertion stands last because it changes the graph: a refused end point or self-loop
    // leaves both lists untouched. Both indices must be existing slots.
    if (u == v || !_isAlive[u] || !_isAlive[v] || !insertSorted(_adjacency[u], v))
        return false;
    insertSorted(_adjacency[v], u);
    ++_edges;
    return true;
}

bool FamilyGraph::RemoveEdge(unsigned u, unsigned v)
{
    if (!eraseSorted(_adjacency[u], v))
        return false;
    eraseSorted(_adjacency[v], u);
    --_edges;
    return true;
}

void FamilyGraph::RemoveNode(unsigned u)
{
    if (!_isAlive[u])
        return;
    // No list contains its own node, so the list being walked is not the one erased from.
    for (unsigned v : _adjacency[u])
        eraseSorted(_adjacency[v], u);
    // The degree has to be read before the swap below empties the list and releases its storage.
    _edges -= _adjacency[u].size();
    std::vector<unsigned>().swap(_adjacency[u]);
    _isAlive[u] = false;
    --_alive;
}

bool FamilyGraph::HasEdge(unsigned u, unsigned v) const
{
    return std::binary_search(_adjacency[u].begin(), _adjacency[u].end(), v);
}

std::vector<std::pair<unsigned, unsigned>> FamilyGraph::Edges() const
{
    std::vector<std::pair<unsigned, unsigned>> edges;
    edges.reserve(_edges);
    for (unsigned u = 0; u < slotCount(); ++u)
        for (unsigned v : _adjacency[u])
            if (u < v)
                edges.emplace_back(u, v);
    return edges;
}

std::vector<unsigned> FamilyGraph::LiveNodes() const
{
    std::vector<unsigned> nodes;
    nodes.reserve(_alive);
    for (unsigned u = 0; u < slotCount(); ++u)
        if (_isAlive[u])
            nodes.push_back(u);
    return nodes;
}

FamilyGraph FamilyGraph::Compacted() const
{
    std::vector<unsigned> newIndex(slotCount(), 0);
    FamilyGraph out;
    for (unsigned u = 0; u < slotCount(); ++u)
        if (_isAlive[u])
            newIndex[u] = out.AddNode(_ancestor[u]);
    // Edges of the graph join live nodes only, so the 0 left in newIndex for dead slots is not
    // used here.
    for (const auto& e : Edges())
        out.AddEdge(newIndex[e.first], newIndex[e.second]);
    return out;
}

unsigned FamilyGraph::MaxDegree() const
{
    size_t best = 0;
    for (const auto& list : _adjacency)
        best = std::max(best, list.size());
    return unsigned(best);
}

double FamilyGraph::AverageClustering() const
{
    if (_alive == 0)
        return 0.0;
    double sum = 0.0;
    for (unsigned u = 0; u < slotCount(); ++u) {
        const auto& nu = _adjacency[u];
        if (nu.size() < 2)
            continue;
        // Counts the edges among the neighbours, each pair once. Three neighbours with one edge
        // between them give 2 * 1 / (3 * 2) = 1/3.
        size_t links = 0;
        for (size_t i = 0; i < nu.size(); ++i)
            for (size_t j = i + 1; j < nu.size(); ++j)
                links += HasEdge(nu[i], nu[j]);
        sum += 2.0 * double(links) / (double(nu.size()) * double(nu.size() - 1));
    }
    return sum / _alive;
}

double FamilyGraph::Density() const
{
    if (_alive < 2)
        return 0.0;
    return 2.0 * double(_edges) / (double(_alive) * double(_alive - 1));
}

unsigned RandomGraphMaxDegree(unsigned n, double meanDegree)
{
    if (n == 0 || meanDegree <= 0.0)
        return 0;
    // Walk the Poisson probabilities upwards; tail = P(degree > k).
    double pmf = std::exp(-meanDegree);
    double tail = 1.0 - pmf;
    unsigned k = 0;
    // For n = 100 and mean degree 2, about 1.66 nodes are expected above 5 and 0.45 above 6, so
    // the result is 6. The bound k < n ends the walk whatever rounding leaves in tail.
    while (double(n) * tail >= 1.0 && k < n) {
        ++k;
        pmf *= meanDegree / k;
        tail -= pmf;
    }
    return k;
}
