#pragma once
#include <cstdint>
#include <cstring>

// How an edge between two nodes of one group runs, seen from the first of them.
enum EdgeCode : unsigned { NO_EDGE = 0, EDGE_OUT = 1, EDGE_IN = 2, EDGE_BOTH = 3 };

// Counters of the graph edit distance by edit class. An edge class pairs the code of an edge
// in the first group (bits 0-1) with the code of its partner edge in the second (bits 2-3);
// an undirected edge is stored in both directions, so it has the code EDGE_BOTH. The cost
// table of the precalculated data is indexed by the same classes.
struct GEDInfo {
    static constexpr unsigned edgeClass(unsigned first, unsigned second) { return first | (second << 2); }
    static constexpr unsigned firstCode(unsigned edgeClass) { return edgeClass & 3u; }
    static constexpr unsigned secondCode(unsigned edgeClass) { return edgeClass >> 2; }

    static const unsigned EDGE_CLASSES = 16;
    static const unsigned NODE_ADDED = 16;    // a node of the second group faces an empty slot
    static const unsigned NODE_REMOVED = 17;  // a node of the first group faces an empty slot
    static const unsigned CLASSES = 18;
    // The undirected edge classes: in the first group only, in the second only, in both.
    static const unsigned REMOVED_UNDIRECTED = EDGE_BOTH | (NO_EDGE << 2);
    static const unsigned ADDED_UNDIRECTED = NO_EDGE | (EDGE_BOTH << 2);
    static const unsigned CONSERVED_UNDIRECTED = EDGE_BOTH | (EDGE_BOTH << 2);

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
