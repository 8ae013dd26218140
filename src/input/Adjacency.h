#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class ProgressBar;
class ProteinNode;

// One group's edges by node identifier in two flat arrays: a row per node, each entry the
// neighbour's identifier in the low 30 bits and the direction code of the edge (EdgeCode:
// 1 = from the node only, 2 = to it only, 3 = both ways) above. Memory is 4 x (nodes + 2) +
// 4 x (sum of the degrees) bytes; identifier 0 (the empty slot) has an empty row.
class Adjacency {
public:
    static const unsigned ID_BITS = 30;
    static const uint32_t ID_MASK = (1u << ID_BITS) - 1;
    static unsigned idOf(uint32_t entry) { return entry & ID_MASK; }
    static unsigned codeOf(uint32_t entry) { return entry >> ID_BITS; }

    // Rows of the nodes with identifiers 1 .. nodes.size() (nodes[k] has identifier k + 1) from
    // their successor and predecessor sets, each row in ascending neighbour identifier.
    // O(edges x log degree).
    // A given bar steps once per node.
    void build(const std::vector<ProteinNode*>& nodes, ProgressBar* bar = nullptr);
    void clear();

    // Node count of the group (0 before build).
    unsigned nodeCount() const { return _offsets.size() < 2 ? 0u : unsigned(_offsets.size() - 2); }
    const uint32_t* begin(unsigned id) const { return _edges.data() + (id ? _offsets[id] : 0); }
    const uint32_t* end(unsigned id) const { return _edges.data() + (id ? _offsets[id + 1] : 0); }
    unsigned degree(unsigned id) const { return id ? _offsets[id + 1] - _offsets[id] : 0u; }
    // Direction code of the edge between a and b seen from a (0 = no edge). O(degree of a).
    unsigned code(unsigned a, unsigned b) const;
    void prefetch(unsigned id) const
    {
        if (id)
            __builtin_prefetch(_edges.data() + _offsets[id]);
    }
    size_t bytes() const { return (_offsets.capacity() + _edges.capacity()) * sizeof(uint32_t); }

private:
    std::vector<uint32_t> _offsets;  // by identifier; entry nodes + 1 ends the last row
    std::vector<uint32_t> _edges;
};
