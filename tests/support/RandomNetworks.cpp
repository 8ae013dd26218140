/*
 * Draws a node count and edge chances for each network, then visits every node pair once in a
 * fixed order, so equal generator states give equal networks on the same standard library. The
 * short form only supplies a chance function to the long one.
 */
#include "support/RandomNetworks.h"

namespace {

double unit(std::mt19937& rng)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng);
}

} // namespace

std::vector<TestNetwork> randomNetworks(std::mt19937& rng, unsigned groups, unsigned minNodes, unsigned maxNodes,
                                        bool directed, const std::function<EdgeChances(std::mt19937&)>& chances)
{
    std::vector<TestNetwork> networks(groups);
    for (TestNetwork& net : networks) {
        net.nodes = std::uniform_int_distribution<unsigned>(minNodes, maxNodes)(rng);
        const EdgeChances chance = chances(rng);
        for (unsigned a = 0; a < net.nodes; ++a) {
            for (unsigned b = a + 1; b < net.nodes; ++b) {
                if (unit(rng) >= (a < chance.hubs ? chance.hub : chance.other))
                    continue;
                // Drawn for undirected networks too, so both kinds use up the same random numbers.
                // Directed edges run a to b in 40 % of cases, b to a in 30 % and both ways in 30
                // %.
                const double kind = unit(rng);
                if (!directed || kind < 0.4) {
                    net.edges.push_back({a, b});
                } else if (kind < 0.7) {
                    net.edges.push_back({b, a});
                } else {
                    net.edges.push_back({a, b});
                    net.edges.push_back({b, a});
                }
            }
        }
    }
    return networks;
}

std::vector<TestNetwork> randomNetworks(std::mt19937& rng, unsigned groups, unsigned maxNodes, bool directed)
{
    return randomNetworks(rng, groups, 1, maxNodes, directed, [](std::mt19937& r) {
        EdgeChances chance;
        // hubs stays 0, so this chance holds for all pairs; a second draw of 0.5 gives 0.45.
        chance.other = unit(r) < 0.15 ? 0.0 : 0.15 + 0.6 * unit(r);
        return chance;
    });
}
