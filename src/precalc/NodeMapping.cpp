/*
 * Hashes a mapping's identifiers and inverts them into positions; the index must already reach the
 * largest identifier, as nothing here resizes it.
 */
#include "precalc/NodeMapping.h"

#include "util/MurmurHash3.h"

void NodeMapping::computeHash()
{
    MurmurHash3_128(ids.data(), ids.size() * sizeof(uint32_t), 0, hash);
    hashValid = true;
}

void GEDPopulateIndex(const NodeMapping& mapping, std::vector<unsigned>& index)
{
    const size_t n = mapping.ids.size();
    for (size_t k = 0; k < n; ++k) {
        const uint32_t id = mapping.ids[k];
        if (id != 0)
            index[id - 1] = unsigned(k);
    }
}
