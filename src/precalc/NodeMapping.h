#pragma once
#include <cstdint>
#include <vector>

#include "input/Node.h"

// One group's column of an alignment: the node at every position (0/null = empty slot). The
// precalculated data hold the identity alignment in this form, the model's agents their own.
struct NodeMapping {
    bool isReference = false;
    std::vector<uint32_t> ids;
    std::vector<const ProteinNode*> nodes;
    uint64_t hash[2] = {0, 0};
    bool hashValid = false;

    size_t size() const { return ids.size(); }
    // MurmurHash3 x64 128 (seed 0) over the identifier array; sets hashValid.
    void computeHash();
    void hashIfInvalid()
    {
        if (!hashValid)
            computeHash();
    }
};

// Rebuilds the inverse index: index[id - 1] = position of id. Absent ids are left untouched.
void GEDPopulateIndex(const NodeMapping& mapping, std::vector<unsigned>& index);
