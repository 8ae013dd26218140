#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// A set of positions filled one at a time and emptied at once: a stamp per position and a new
// stamp per filling, so that emptying never clears the table. One per thread (forThread), sized
// to the longest mapping it has seen: nothing is allocated per use.
class PositionStamps {
public:
    // Empties the set, for positions below `positions`.
    void start(size_t positions)
    {
        if (_stamps.size() < positions)
            _stamps.resize(positions, 0);
        if (++_stamp == 0) {
            std::fill(_stamps.begin(), _stamps.end(), 0u);
            _stamp = 1;
        }
    }
    // Adds a position; true if it was not in the set.
    bool first(unsigned position)
    {
        if (_stamps[position] == _stamp)
            return false;
        _stamps[position] = _stamp;
        return true;
    }

    static PositionStamps& forThread()
    {
        static thread_local PositionStamps set;
        return set;
    }

private:
    std::vector<uint32_t> _stamps;
    uint32_t _stamp = 0;
};
