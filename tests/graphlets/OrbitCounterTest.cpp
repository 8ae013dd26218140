// The orbit counter against a plain enumeration of every connected induced subgraph of 2 to 5
// nodes, on random graphs from sparse to nearly complete.
#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "graphlets/GraphletCatalogue.h"
#include "graphlets/OrbitCounter.h"
#include "support/RandomNetworks.h"

namespace {

typedef std::vector<std::pair<unsigned, unsigned>> Edges;

// Each connected node set of at most five nodes once (extension by neighbours of larger number
// than the first node, never by a neighbour of an earlier member), classified by the catalogue.
class BruteForce {
public:
    std::vector<uint64_t> counts;

    BruteForce(unsigned n, const Edges& edges) : counts(size_t(n) * OrbitCounter::ORBITS, 0), _adj(n)
    {
        for (const auto& e : edges)
            if (e.first != e.second) {
                _adj[e.first].insert(e.second);
                _adj[e.second].insert(e.first);
            }
        for (unsigned v = 0; v < n; ++v) {
            _set = {v};
            std::vector<unsigned> extension;
            for (unsigned u : _adj[v])
                if (u > v)
                    extension.push_back(u);
            extend(extension, v);
        }
    }

private:
    void extend(std::vector<unsigned> extension, unsigned first)
    {
        if (_set.size() >= 2)
            record();
        if (_set.size() == SmallGraph::MAX_NODES)
            return;
        while (!extension.empty()) {
            const unsigned w = extension.back();
            extension.pop_back();
            std::vector<unsigned> next = extension;
            for (unsigned u : _adj[w]) {
                if (u <= first || std::find(next.begin(), next.end(), u) != next.end())
                    continue;
                bool exclusive = true;
                for (unsigned s : _set)
                    exclusive = exclusive && s != u && !_adj[s].count(u);
                if (exclusive)
                    next.push_back(u);
            }
            _set.push_back(w);
            extend(next, first);
            _set.pop_back();
        }
    }
    void record()
    {
        SmallGraph g;
        g.n = unsigned(_set.size());
        for (unsigned i = 0; i < g.n; ++i)
            for (unsigned j = i + 1; j < g.n; ++j)
                if (_adj[_set[i]].count(_set[j]))
                    g.AddEdge(i, j);
        for (unsigned i = 0; i < g.n; ++i)
            ++counts[size_t(_set[i]) * OrbitCounter::ORBITS + unsigned(GraphletCatalogue::Get().OrbitOf(g, i))];
    }

    std::vector<std::set<unsigned>> _adj;
    std::vector<unsigned> _set;
};

Edges randomGraph(unsigned n, double p, unsigned seed)
{
    std::mt19937 rng(seed);
    return randomNetworks(rng, 1, n, n, false, [p](std::mt19937&) { return EdgeChances{0, 0.0, p}; })[0].edges;
}

// Marks the orbits that occur in the graph, so that a test can tell that it reached all of them.
void expectSameCounts(unsigned n, const Edges& edges, unsigned threads, std::vector<bool>& occurring)
{
    const BruteForce reference(n, edges);
    for (size_t i = 0; i < reference.counts.size(); ++i)
        if (reference.counts[i])
            occurring[i % OrbitCounter::ORBITS] = true;
    OrbitCounter counter(n, edges);
    std::vector<uint64_t> counts;
    counter.Count(threads, counts);
    ASSERT_EQ(counts.size(), reference.counts.size());
    for (unsigned x = 0; x < n; ++x)
        for (unsigned k = 0; k < OrbitCounter::ORBITS; ++k)
            EXPECT_EQ(counts[x * OrbitCounter::ORBITS + k], reference.counts[x * OrbitCounter::ORBITS + k])
                << "node " << x << ", orbit " << k;
}

TEST(OrbitCounter, AgreesWithEnumerationOnRandomGraphs)
{
    const struct {
        unsigned n;
        double p;
    } shapes[] = {{18, 0.12}, {16, 0.3}, {14, 0.5}, {12, 0.75}, {10, 0.95}};
    std::vector<bool> occurring(OrbitCounter::ORBITS, false);
    for (const auto& shape : shapes)
        for (unsigned seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << "n " << shape.n << ", p " << shape.p << ", seed " << seed);
            expectSameCounts(shape.n, randomGraph(shape.n, shape.p, seed), 3, occurring);
        }
    EXPECT_EQ(std::count(occurring.begin(), occurring.end(), true), long(OrbitCounter::ORBITS));
}

// A hub joined to most of a sparse graph, with repeated edges, self-loops and an isolated node:
// the kind of input the network readers hand over.
TEST(OrbitCounter, AgreesWithEnumerationAroundAHub)
{
    Edges edges = randomGraph(30, 0.08, 7);
    for (unsigned v = 1; v < 28; v += 1 + v % 2)
        edges.emplace_back(0, v);
    edges.emplace_back(3, 3);
    edges.emplace_back(edges.front());
    std::vector<bool> occurring(OrbitCounter::ORBITS, false);
    expectSameCounts(31, edges, 2, occurring);
}

} // namespace
