#pragma once
#include <vector>

#include "util/FastMatrix.h"

class DataHolder;

// What the greedy initialisation reads of the networks.
class GreedyTables {
public:
    GreedyTables() = default;
    // Built from prepared data; prints its progress.
    explicit GreedyTables(const DataHolder& data);

    // Topological similarity, one table per pair: forward has x = identifier in the lower
    // group, y = identifier in the higher one, backward the transpose. Interior entry =
    // min(degree a, degree b) / maxDegree, the share of the largest degree that the two nodes
    // can keep as conserved edges at best, so that the term points the same way as the edge
    // part of the score and costs one pass per pair. Row 0, column 0 and (0, 0) are 0. The
    // tables cost two dense tables per pair, so they are filled only when greedy
    // initialisation can run (evo_greedyInitOnInit != 0 or evo_greedyInitPerRound > 0);
    // otherwise every entry is an empty table (width 0).
    std::vector<FastMatrix<double>> topoForward;
    std::vector<FastMatrix<double>> topoBackward;
    // Per group, index = identifier: sum over the node's neighbours m of 1 / degree(m); entry 0 is 0.
    std::vector<std::vector<double>> weights;

private:
    static void fillTopologicalScores(const DataHolder& data, unsigned a, unsigned b, FastMatrix<double>& table);
};
