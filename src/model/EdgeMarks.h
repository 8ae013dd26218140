#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/Adjacency.h"

// Direction codes of one node's edges, by the other node's identifier, for O(1) edge tests
// against that node. Entries carry the stamp of the node they were written for, so marking a
// new node costs its degree, never a clearing of the table. One instance per thread, sized once
// to the largest group: nothing is allocated per use.
class EdgeMarks {
public:
    // first .. last: Adjacency entries of the node; size: identifiers that code() may be asked.
    void mark(const uint32_t* first, const uint32_t* last, size_t size)
    {
        if (_marks.size() < size)
            _marks.assign(size, 0);
        if (++_stamp == (1u << Adjacency::ID_BITS)) {
            std::fill(_marks.begin(), _marks.end(), 0u);
            _stamp = 1;
        }
        const uint32_t base = _stamp << 2;
        for (; first != last; ++first)
            _marks[Adjacency::idOf(*first)] = base | Adjacency::codeOf(*first);
    }
    // Code of the marked node's edge with id, 0 for none (and for id 0).
    unsigned code(unsigned id) const
    {
        const uint32_t m = _marks[id];
        return (m >> 2) == _stamp ? m & 3u : 0u;
    }

private:
    std::vector<uint32_t> _marks;
    uint32_t _stamp = 0;
};
