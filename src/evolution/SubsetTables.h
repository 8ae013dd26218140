#pragma once
#include <vector>

// Subsets of groups that contain group 0 (odd masks), ordered by size and, within a size,
// lexicographically by their sorted group lists (the lowest group in which two masks differ
// decides; the mask holding it comes first). This is the breadth-first order of the agents'
// sub-mapping table; the octopus crossover walks the subsets from it. 2^(N-1) masks: time and
// memory O(2^N).
class SubsetTables {
public:
    SubsetTables() = default;
    explicit SubsetTables(unsigned groups);

    std::vector<unsigned> countBySize;  // by size - 1 (the last entry, for size N + 1, is 1)
    std::vector<unsigned> blockEnds;    // by size - 1: end of that size's block in masks
    std::vector<unsigned> masks;
};
