#include "evolution/SeededConstruction.h"

#include <algorithm>
#include <cmath>

#include <lemon/matching.h>
#include <lemon/smart_graph.h>

#include "precalc/DataHolder.h"
#include "precalc/NodeCandidates.h"
#include "shared/MatchingAgent.h"
#include "threads/MTRand.h"

namespace {

struct Candidate {
    uint32_t node;
    uint32_t position;
    double profit;
};

// Per-thread work space of one group's reassignment, kept between calls.
struct Scratch {
    std::vector<double> topology;   // by position: edge profit gathered for the current node
    std::vector<char> touched;      // by position
    std::vector<uint32_t> positions;
    std::vector<Candidate> node;    // candidates of the current node
    std::vector<Candidate> all;     // candidates of every node of the group
    std::vector<int> positionVertex;
    std::vector<uint32_t> assigned; // by node identifier: new position, or UINT32_MAX
    std::vector<char> taken;        // by position
    std::vector<uint32_t> freePositions;
    std::vector<uint32_t> waiting;
};

Scratch& scratch()
{
    static thread_local Scratch s;
    return s;
}

// Matching weights are integers: exact ties and no rounding drift inside the solver.
const double kWeightScale = 1e6;

} // namespace

SeededConstruction::SeededConstruction(const DataHolder& data, const NodeCandidates& candidates)
    : _data(data), _candidates(candidates)
{
}

void SeededConstruction::Build(MatchingAgent* agent, MTRand& rand, unsigned sweeps, double noise) const
{
    const unsigned n = _data.groupCount();
    std::vector<unsigned> order;
    for (unsigned g = 1; g < n; ++g)
        order.push_back(g);
    auto shuffle = [&] {
        for (size_t i = order.size(); i > 1; --i)
            std::swap(order[i - 1], order[rand.randInt(unsigned(i - 1))]);
    };
    shuffle();
    uint32_t placed = 1;
    for (unsigned g : order) {
        _AssignGroup(agent, rand, g, placed, false, noise);
        placed |= 1u << g;
    }
    for (unsigned s = 0; s < sweeps; ++s) {
        shuffle();
        for (unsigned g : order)
            _AssignGroup(agent, rand, g, placed & ~(1u << g), true, noise);
    }
}

void SeededConstruction::_AssignGroup(MatchingAgent* agent, MTRand& rand, unsigned g, uint32_t others,
                                      bool topology, double noise) const
{
    Scratch& s = scratch();
    const unsigned length = _data.maxNodeCount;
    const unsigned count = _data.nodeCount(g);
    const unsigned n = _data.groupCount();
    s.topology.assign(length, 0.0);
    s.touched.assign(length, 0);
    s.all.clear();
    NodeMapping& mine = agent->_mappings[g];
    const std::vector<unsigned>& myIndex = agent->_index[g];
    auto touch = [&s](uint32_t p) {
        if (!s.touched[p]) {
            s.touched[p] = 1;
            s.positions.push_back(p);
        }
    };

    for (unsigned v = 1; v <= count; ++v) {
        s.positions.clear();
        for (unsigned h = 0; h < n; ++h) {
            if (!((others >> h) & 1))
                continue;
            const std::vector<unsigned>& index = agent->_index[h];
            for (const NodeCandidates::Entry& e : _candidates.candidates(g, v, h))
                touch(index[e.node - 1]);
        }
        const ProteinNode* node = _data.defaultMappings[g].nodes[v - 1];
        if (topology) {
            touch(myIndex[v - 1]);
            for (unsigned y : node->neighborIds) {
                const unsigned q = myIndex[y - 1];
                for (unsigned h = 0; h < n; ++h) {
                    if (!((others >> h) & 1))
                        continue;
                    const ProteinNode* partner = agent->_mappings[h].nodes[q];
                    if (!partner)
                        continue;
                    const std::vector<unsigned>& index = agent->_index[h];
                    for (unsigned z : partner->neighborIds) {
                        const unsigned p = index[z - 1];
                        touch(p);
                        s.topology[p] += topologyWeight;
                    }
                }
            }
        }
        s.node.clear();
        for (uint32_t p : s.positions) {
            double profit = s.topology[p];
            for (unsigned h = 0; h < n; ++h)
                if ((others >> h) & 1)
                    profit += _candidates.similarity(g, v, h, agent->_mappings[h].ids[p]);
            s.topology[p] = 0.0;
            s.touched[p] = 0;
            if (noise > 0)
                profit *= 1.0 + noise * (rand.rand() - 0.5);
            if (profit > 0)
                s.node.push_back({v, p, profit});
        }
        const size_t keep = std::min<size_t>(candidatesPerNode, s.node.size());
        std::partial_sort(s.node.begin(), s.node.begin() + keep, s.node.end(),
                          [](const Candidate& a, const Candidate& b) { return a.profit > b.profit; });
        s.all.insert(s.all.end(), s.node.begin(), s.node.begin() + keep);
    }

    // Maximum-weight matching of nodes to positions over the candidates.
    typedef lemon::SmartGraph Graph;
    Graph graph;
    graph.reserveNode(int(count + std::min<size_t>(length, s.all.size())));
    graph.reserveEdge(int(s.all.size()));
    std::vector<Graph::Node> nodeVertex(count + 1);
    for (unsigned v = 1; v <= count; ++v)
        nodeVertex[v] = graph.addNode();
    s.positionVertex.assign(length, -1);
    std::vector<Graph::Node> positionNode;
    std::vector<uint32_t> vertexPosition;
    Graph::EdgeMap<long long> weight(graph);
    for (const Candidate& c : s.all) {
        int& vertex = s.positionVertex[c.position];
        if (vertex < 0) {
            vertex = int(positionNode.size());
            positionNode.push_back(graph.addNode());
            vertexPosition.push_back(c.position);
        }
        const Graph::Edge e = graph.addEdge(nodeVertex[c.node], positionNode[size_t(vertex)]);
        weight[e] = std::max(1LL, (long long)std::llround(c.profit * kWeightScale));
    }
    lemon::MaxWeightedMatching<Graph, Graph::EdgeMap<long long>> matching(graph, weight);
    matching.run();

    s.assigned.assign(count + 1, UINT32_MAX);
    s.taken.assign(length, 0);
    for (size_t i = 0; i < positionNode.size(); ++i) {
        const Graph::Node mate = matching.mate(positionNode[i]);
        if (mate == lemon::INVALID)
            continue;
        const unsigned v = unsigned(graph.id(mate)) + 1;  // node vertices were added first
        s.assigned[v] = vertexPosition[i];
        s.taken[vertexPosition[i]] = 1;
    }
    // Unmatched nodes keep their position where it is free (always so in a first placement,
    // where the old positions mean nothing, only by chance); the rest fill the free ones.
    s.waiting.clear();
    for (unsigned v = 1; v <= count; ++v) {
        if (s.assigned[v] != UINT32_MAX)
            continue;
        const unsigned old = myIndex[v - 1];
        if (topology && !s.taken[old]) {
            s.assigned[v] = old;
            s.taken[old] = 1;
        } else {
            s.waiting.push_back(v);
        }
    }
    s.freePositions.clear();
    for (unsigned p = 0; p < length; ++p)
        if (!s.taken[p])
            s.freePositions.push_back(p);
    for (size_t i = 0; i < s.waiting.size(); ++i) {
        const size_t j = i + rand.randInt(unsigned(s.freePositions.size() - i - 1));
        std::swap(s.freePositions[i], s.freePositions[j]);
        s.assigned[s.waiting[i]] = s.freePositions[i];
    }

    std::fill(mine.ids.begin(), mine.ids.end(), 0u);
    std::fill(mine.nodes.begin(), mine.nodes.end(), nullptr);
    std::vector<unsigned>& index = agent->_index[g];
    for (unsigned v = 1; v <= count; ++v) {
        const uint32_t p = s.assigned[v];
        mine.ids[p] = v;
        mine.nodes[p] = _data.defaultMappings[g].nodes[v - 1];
        index[v - 1] = p;
    }
}
