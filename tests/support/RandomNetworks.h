#pragma once
// Random small networks for the tests that compare fast code with a plain reference.
#include <functional>
#include <random>
#include <utility>
#include <vector>

struct TestNetwork {
    unsigned nodes = 0;  // nodes 0 .. nodes-1, all created, with or without edges
    std::vector<std::pair<unsigned, unsigned>> edges;  // from -> to
};

// The chance of the edge a-b (a < b) in one network: hub for a below hubs, other for the rest.
struct EdgeChances {
    unsigned hubs = 0;
    double hub = 0.0;
    double other = 0.0;
};

// groups networks of minNodes .. maxNodes nodes each. chances, called once per network after
// its node count is drawn, gives its edge chances. An edge of a directed network runs one way,
// the other way or both.
std::vector<TestNetwork> randomNetworks(std::mt19937& rng, unsigned groups, unsigned minNodes, unsigned maxNodes,
                                        bool directed, const std::function<EdgeChances(std::mt19937&)>& chances);
// Group sizes 1 .. maxNodes; 15 % of the networks have no edges, the others a density of 0.15 to 0.75.
std::vector<TestNetwork> randomNetworks(std::mt19937& rng, unsigned groups, unsigned maxNodes, bool directed);
