#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// Fixed blocks of BLOCK position scores that agents at rest share: an offspring whose scores
// equal a parent's over a block holds the parent's block instead of a copy of it, so that the
// near-copies the search makes cost only their differences. A block is written once, by the
// thread that took it, before any other agent holds it, and is only read afterwards; the
// reference count is the only thing written concurrently.
//
// Blocks come from chunks that are never given back to the heap (the most blocks held at one
// time is what the store keeps), so that taking and giving allocate nothing in the hot path.
class ScoreBlocks {
public:
    static constexpr unsigned SHIFT = 4;
    static constexpr unsigned BLOCK = 1u << SHIFT;

    // The score at position of the blocks of one pair, each BLOCK elements of T.
    template <typename T>
    static T element(const char* const* blocks, size_t position)
    {
        return reinterpret_cast<const T*>(blocks[position >> SHIFT])[position & (BLOCK - 1)];
    }

    // The store of blocks of BLOCK elements of elementBytes (2, 4 or 8) each.
    static ScoreBlocks& of(size_t elementBytes);

    // count blocks, each held once, their contents undefined.
    void take(char** out, size_t count);
    // One holder more of a block of this store that some agent holds.
    void share(const char* block) { refs(block).fetch_add(1, std::memory_order_relaxed); }
    // Asks for the cache line of a block's count, for a caller that shares or gives it soon.
    void prefetchCount(const char* block) const { __builtin_prefetch(&refs(block), 1); }
    // One holder less for each block; a block nobody holds goes back to the store.
    void give(const char* const* blocks, size_t count);
    size_t blockBytes() const { return _blockBytes; }

private:
    explicit ScoreBlocks(size_t elementBytes);
    ScoreBlocks(const ScoreBlocks&) = delete;
    ScoreBlocks& operator=(const ScoreBlocks&) = delete;

    // A chunk is aligned to its size, so that a block finds its chunk from its address. It
    // starts with a reference count per block; its blocks follow from _firstBlock on, the same
    // in every chunk of the store, so that finding a count reads nothing another thread writes.
    static constexpr size_t CHUNK = size_t(2) << 20;
    static std::atomic<uint32_t>* counts(char* chunk) { return reinterpret_cast<std::atomic<uint32_t>*>(chunk); }
    std::atomic<uint32_t>& refs(const char* block) const
    {
        char* chunk = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t(CHUNK - 1));
        return counts(chunk)[size_t(block - chunk - _firstBlock) >> _blockShift];
    }
    void addChunk();

    unsigned _blockShift;
    size_t _blockBytes;
    unsigned _perChunk;
    unsigned _firstBlock;
    std::mutex _lock;
    std::vector<char*> _free;
};
