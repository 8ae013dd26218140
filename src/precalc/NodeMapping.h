#pragma once
#include <cstdint>
#include <vector>

#include "input/Node.h"

// One group's column of an alignment: the node identifier at every position (0 = empty slot).
// The precalculated data hold the identity alignment in this form, the model's agents their own.
struct NodeMapping {
    bool isReference = false;
    std::vector<uint32_t> ids;
    // The group's nodes by identifier, entry 0 null; one table shared by every mapping of the
    // group, so that a mapping keeps 4 bytes per position instead of 12.
    const ProteinNode* const* nodeById = nullptr;
    uint64_t hash[2] = {0, 0};
    bool hashValid = false;

    size_t size() const { return ids.size(); }
    // The node at a position, null for an empty slot. Two loads, the second in a table that
    // the position's neighbours share.
    const ProteinNode* node(size_t position) const { return nodeById[ids[position]]; }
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
