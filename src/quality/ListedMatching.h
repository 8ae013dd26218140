#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The largest number of listed pairs that one one-to-one mapping of two node sets can hold
// together: a maximum-cardinality matching of the bipartite graph of the pairs, by LEMON's
// matching (Edmonds' algorithm from a greedy start). Time about O(nodes x pairs) at worst,
// seconds for proteome-sized lists.
class ListedMatching {
public:
    // pairs: (identifier in the first set) << 32 | (identifier in the second), identifiers from 1
    // to firstCount and secondCount.
    static size_t MostPairs(const std::vector<uint64_t>& pairs, unsigned firstCount, unsigned secondCount);
};
