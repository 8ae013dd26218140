/*
 * Flattens the successor, predecessor and neighbour sets of a group's nodes into rows of packed
 * entries. A build makes one pass over the nodes, appending each row to the shared edge array and
 * noting where it starts; a look-up then scans a single row.
 */
#include "input/Adjacency.h"

#include <algorithm>

#include "input/Node.h"
#include "util/ProgressBar.h"

void Adjacency::build(const std::vector<ProteinNode*>& nodes, ProgressBar* bar)
{
    const size_t count = nodes.size();
    size_t total = 0;
    for (const ProteinNode* node : nodes)
        total += node->degree();
    // Index 0 belongs to the empty slot and count + 1 to the end of the last row, so 3 nodes need
    // 5 offsets.
    _offsets.assign(count + 2, 0);
    _edges.clear();
    _edges.reserve(total);
    for (size_t k = 0; k < count; ++k) {
        const ProteinNode* node = nodes[k];
        _offsets[k + 1] = uint32_t(_edges.size());
        auto add = [this](const Node* other, unsigned code) {
            // Identifiers must stay below 2^30 or they would run into the code: neighbour 5 with
            // code 3 is stored as 3221225472 + 5.
            _edges.push_back(static_cast<const ProteinNode*>(other)->id | (code << ID_BITS));
        };
        for (Node* n : node->successors)
            if (!node->predecessors.count(n))
                add(n, 1);
        for (Node* n : node->predecessors)
            if (!node->successors.count(n))
                add(n, 2);
        for (Node* n : node->neighbors)
            if (node->successors.count(n) && node->predecessors.count(n))
                add(n, 3);
        // The sets follow node addresses, which vary with the heap's history: in identifier
        // order the row, and every sum or draw taken along it, is the same in every process.
        std::sort(_edges.begin() + _offsets[k + 1], _edges.end(),
                  [](uint32_t x, uint32_t y) { return idOf(x) < idOf(y); });
        if (bar)
            bar->Step();
    }
    _offsets[count + 1] = uint32_t(_edges.size());
    _edges.shrink_to_fit();
}

void Adjacency::clear()
{
    // Swapping with a temporary gives the memory back, which vector::clear() would keep.
    std::vector<uint32_t>().swap(_offsets);
    std::vector<uint32_t>().swap(_edges);
}

unsigned Adjacency::code(unsigned a, unsigned b) const
{
    for (const uint32_t* e = begin(a); e != end(a); ++e)
        if (idOf(*e) == b)
            return codeOf(*e);
    return 0;
}
