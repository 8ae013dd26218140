/*
 * Turns mappings into node-to-position arrays and recycles their buffers through a store kept by
 * each thread. An index takes a spare that is large enough, is filled either by rebuild or by a
 * caller that writes the entries itself, and on release leaves its buffer behind when that is
 * larger than the stored one.
 */
#include "model/InverseIndex.h"

#include "precalc/DataHolder.h"

namespace {

// By group, the largest buffer this thread gave back.
std::vector<std::vector<unsigned>>& spareBuffers()
{
    static thread_local std::vector<std::vector<unsigned>> spare;
    return spare;
}

} // namespace

InverseIndex::InverseIndex(const DataHolder& holder, const std::vector<NodeMapping>& mappings)
    : _holder(&holder), _mappings(&mappings), _groups(holder.groupCount())
{
}

void InverseIndex::takeStorage() const
{
    std::vector<std::vector<unsigned>>& spare = spareBuffers();
    for (size_t g = 0; g < _groups.size(); ++g) {
        const unsigned nodes = _holder->nodeCount(unsigned(g));
        if (g < spare.size() && spare[g].capacity() >= nodes)
            _groups[g].swap(spare[g]);
        _groups[g].assign(nodes, 0);
    }
}

void InverseIndex::rebuild() const
{
    std::lock_guard<std::mutex> lock(_lock);
    // Checked again under the lock: another reader may have finished the rebuild while this one
    // waited.
    if (_held.load(std::memory_order_relaxed))
        return;
    takeStorage();
    for (size_t g = 0; g < _groups.size(); ++g)
        GEDPopulateIndex((*_mappings)[g], _groups[g]);
    // Set last, so that a reader that sees true through the acquire load also sees the filled
    // entries.
    _held.store(true, std::memory_order_release);
}

void InverseIndex::holdForWriting()
{
    if (held())
        return;
    takeStorage();
    _held.store(true, std::memory_order_release);
}

void InverseIndex::release()
{
    if (!held())
        return;
    std::vector<std::vector<unsigned>>& spare = spareBuffers();
    if (spare.size() < _groups.size())
        spare.resize(_groups.size());
    for (size_t g = 0; g < _groups.size(); ++g) {
        if (spare[g].capacity() < _groups[g].capacity())
            _groups[g].swap(spare[g]);
        std::vector<unsigned>().swap(_groups[g]);
    }
    _held.store(false, std::memory_order_release);
}
