#pragma once
#include <cstdint>
#include <cstring>

#include "model/NodeMapping.h"

class DataHolder;

// Edit-class counters: 0..15 edge classes (bits 0-1 edge in the first group, bits 2-3 in the
// second), 16 nodes added, 17 nodes removed.
struct GEDInfo {
    static const unsigned CLASSES = 18;
    uint32_t c[CLASSES];
    GEDInfo() { zero(); }
    void zero() { std::memset(c, 0, sizeof(c)); }
    uint32_t& operator[](unsigned i) { return c[i]; }
    uint32_t operator[](unsigned i) const { return c[i]; }
    GEDInfo& operator+=(const GEDInfo& o)
    {
        for (unsigned i = 0; i < CLASSES; ++i)
            c[i] += o.c[i];
        return *this;
    }
};

// Adds the edit counts of one position to info; picks the directed or undirected variant.
void calcPairGEDIndexed(const DataHolder& holder, const NodeMapping& first, const NodeMapping& second,
                        unsigned position, GEDInfo& info, const unsigned* indexFirst,
                        const unsigned* indexSecond);
void calcPairGEDIndexed_undirected(const DataHolder& holder, const NodeMapping& first,
                                   const NodeMapping& second, unsigned position, GEDInfo& info,
                                   const unsigned* indexFirst, const unsigned* indexSecond);
void calcPairGEDIndexed_directed(const DataHolder& holder, const NodeMapping& first,
                                 const NodeMapping& second, unsigned position, GEDInfo& info,
                                 const unsigned* indexFirst, const unsigned* indexSecond);
// Sum of the per-position counts over the whole mapping.
void calcWholeGEDIndexed(const DataHolder& holder, const NodeMapping& first, const NodeMapping& second,
                         GEDInfo& info, const unsigned* indexFirst, const unsigned* indexSecond);
