#include "model/ScoreBlocks.h"

#include <new>
#include <sys/mman.h>

ScoreBlocks& ScoreBlocks::of(size_t elementBytes)
{
    // Never destroyed: agents that outlive the other statics still give their blocks back.
    static ScoreBlocks* const stores[] = {new ScoreBlocks(2), new ScoreBlocks(4), new ScoreBlocks(8)};
    return *stores[elementBytes == 2 ? 0 : elementBytes == 4 ? 1 : 2];
}

ScoreBlocks::ScoreBlocks(size_t elementBytes)
    : _blockShift(unsigned(__builtin_ctzll(elementBytes)) + SHIFT), _blockBytes(size_t(1) << _blockShift)
{
    // As many blocks as fit beside their counts, the first one aligned to the block size.
    _perChunk = unsigned(CHUNK / (_blockBytes + sizeof(uint32_t)));
    for (;;) {
        const size_t head = size_t(_perChunk) * sizeof(uint32_t);
        _firstBlock = unsigned((head + _blockBytes - 1) & ~(_blockBytes - 1));
        if (_firstBlock + size_t(_perChunk) * _blockBytes <= CHUNK)
            break;
        --_perChunk;
    }
}

void ScoreBlocks::addChunk()
{
    // Mapped at an address aligned to its size (the extra address range is unmapped again), as
    // a huge page where the system grants one: an agent's blocks lie all over the store, and in
    // small pages reading them would miss the address cache at nearly every block.
    const size_t span = 2 * CHUNK;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + CHUNK - 1) & ~uintptr_t(CHUNK - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (aligned + CHUNK < start + span)
        munmap(reinterpret_cast<void*>(aligned + CHUNK), start + span - aligned - CHUNK);
    char* chunk = reinterpret_cast<char*>(aligned);
    madvise(chunk, CHUNK, MADV_HUGEPAGE);
    std::atomic<uint32_t>* refs = counts(chunk);
    for (unsigned b = 0; b < _perChunk; ++b)
        new (refs + b) std::atomic<uint32_t>(0);
    // Taken from the end: the chunk's blocks go out in address order.
    for (unsigned b = _perChunk; b-- > 0;)
        _free.push_back(chunk + _firstBlock + size_t(b) * _blockBytes);
}

void ScoreBlocks::take(char** out, size_t count)
{
    {
        std::lock_guard<std::mutex> hold(_lock);
        while (_free.size() < count)
            addChunk();
        const size_t rest = _free.size() - count;
        for (size_t i = 0; i < count; ++i)
            out[i] = _free[rest + i];
        _free.resize(rest);
    }
    for (size_t i = 0; i < count; ++i)
        refs(out[i]).store(1, std::memory_order_relaxed);
}

void ScoreBlocks::give(const char* const* blocks, size_t count)
{
    // The blocks nobody holds any more, handed to the store in batches under one lock each.
    char* freed[64];
    unsigned found = 0;
    auto flush = [&] {
        std::lock_guard<std::mutex> hold(_lock);
        _free.insert(_free.end(), freed, freed + found);
        found = 0;
    };
    for (size_t i = 0; i < count; ++i) {
        if (i + 8 < count)
            prefetchCount(blocks[i + 8]);
        // The last holder must see every write of the block's other holders before it is reused.
        if (refs(blocks[i]).fetch_sub(1, std::memory_order_acq_rel) != 1)
            continue;
        freed[found++] = const_cast<char*>(blocks[i]);
        if (found == 64)
            flush();
    }
    if (found)
        flush();
}
