/*
 * Derives from the node degrees what the greedy construction looks up: a dense table per pair of
 * groups in both directions, and one weight per node. The constructor sizes everything first, then
 * fills the pair tables if the settings can lead to a greedy run, and the weights in any case.
 */
#include "evolution/GreedyTables.h"

#include <algorithm>

#include "input/ProteinHolder.h"
#include "precalc/DataHolder.h"
#include "util/Console.h"

GreedyTables::GreedyTables(const DataHolder& data)
{
    const unsigned n = data.groupCount();
    const UserSettings& settings = data.settings();
    topoForward.assign(data.pairCount(), FastMatrix<double>());
    topoBackward.assign(data.pairCount(), FastMatrix<double>());
    weights.assign(n, std::vector<double>());
    const bool greedyUsed = settings.evo_greedyInitOnInit != 0 || settings.evo_greedyInitPerRound > 0;

    Console::Info("Computing topological score matrices...  ");
    for (unsigned a = 0; a < n; ++a)
        for (unsigned b = a + 1; b < n; ++b) {
            // Printed for skipped pairs as well, so the progress lines are the same with and
            // without greedy initialisation.
            Console::Info("Groups: (%u and %u)                \n", a, b);
            if (!greedyUsed)
                continue;
            const unsigned p = data.pairIdx(a, b);
            fillTopologicalScores(data, a, b, topoForward[p]);
            // The minimum of two degrees is symmetric, so exchanging the groups yields the
            // transposed table.
            fillTopologicalScores(data, b, a, topoBackward[p]);
        }

    for (unsigned g = 0; g < n; ++g) {
        std::vector<double>& w = weights[g];
        // Identifiers start at 1, hence the extra entry. A node with neighbours of degree 1, 2 and
        // 4 gets 1 + 0.5 + 0.25 = 1.75, an isolated node 0.
        w.assign(data.nodeCount(g) + 1, 0.0);
        // Along the adjacency rows (identifier order): over the node sets the sum would follow
        // node addresses, and its rounding with them.
        const Adjacency& adj = data.edges()[g];
        for (unsigned id = 1; id <= data.nodeCount(g); ++id) {
            double sum = 0;
            for (const uint32_t* e = adj.begin(id); e != adj.end(id); ++e)
                sum += 1.0 / double(adj.degree(Adjacency::idOf(*e)));
            w[id] = sum;
        }
    }
    Console::Info("Done.\n");
}

void GreedyTables::fillTopologicalScores(const DataHolder& data, unsigned a, unsigned b, FastMatrix<double>& table)
{
    const std::vector<ProteinNode*>& across = data.holder()->nodesById[a];
    const std::vector<ProteinNode*>& down = data.holder()->nodesById[b];
    table.resize(uint32_t(across.size()) + 1, uint32_t(down.size()) + 1, 0.0);
    // Without any edge the zeros from the resize stand, and the division below is avoided.
    if (data.maxDegree() == 0)
        return;
    // With a largest degree of 10, nodes of degree 3 and 5 get 3 * 0.1 = 0.3.
    const double scale = 1.0 / double(data.maxDegree());
    for (const ProteinNode* y : down) {
        double* row = table.row(y->id);
        for (const ProteinNode* x : across)
            row[x->id] = double(std::min(x->degree(), y->degree())) * scale;
    }
}
