#pragma once
#include <atomic>
#include <mutex>
#include <vector>

#include "precalc/NodeMapping.h"

class DataHolder;

// An agent's inverse index (by group: node id - 1 -> position), which only an agent that is
// edited or scored needs: one that is only read keeps its mappings and cached position scores,
// from which the index is rebuilt on its next use. Buffers given back stay with the thread for
// the next agent it edits, so that making an agent allocates no index.
class InverseIndex {
public:
    // The index of mappings, which it follows for the rest of its life; released until the
    // first hold, so that the mappings may be filled after this is made.
    InverseIndex(const DataHolder& holder, const std::vector<NodeMapping>& mappings);
    InverseIndex(const InverseIndex&) = delete;
    InverseIndex& operator=(const InverseIndex&) = delete;

    // Rebuilds a released index from the mappings, which must then be complete. Readers of one
    // agent may call it at the same time.
    void hold() const
    {
        if (!_held.load(std::memory_order_acquire))
            rebuild();
    }
    bool held() const { return _held.load(std::memory_order_acquire); }
    // Gives the memory back; for an agent that nothing else reads or edits at the time.
    void release();
    // Held, with the entries left as they are, for a caller that sets every one of them.
    void holdForWriting();

    std::vector<std::vector<unsigned>>& groups() const { return _groups; }

private:
    const DataHolder* _holder;
    const std::vector<NodeMapping>* _mappings;
    mutable std::vector<std::vector<unsigned>> _groups;
    mutable std::atomic<bool> _held{false};
    mutable std::mutex _lock;

    void takeStorage() const;
    void rebuild() const;
};
