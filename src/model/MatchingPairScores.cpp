#include "model/MatchingPair.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <type_traits>

#include "model/ScoreBlocks.h"

// The position-score cache's buffers, their store, and the shared blocks of pairs at rest.

namespace {

// Position-score buffers given back by any pair, for the next pair that takes one. Every
// thread takes from the same store: buffers freed on one thread and allocated again on another
// would stay with the first thread's heap, whose memory is seldom returned, so the buffers are
// kept here instead; there are never more than the most pairs that held scores at one time.
// A few stay with the thread that gave them, without the lock: an agent made in a job takes
// its buffers at the job's start and gives them back at its end, on the same thread.
template <typename T>
struct SpareScores {
    std::mutex lock;
    std::vector<std::vector<T>> buffers;
};

template <typename T>
SpareScores<T>& spareScores()
{
    static SpareScores<T> spare;
    return spare;
}

const size_t NEAR_SPARES = 64;

template <typename T>
std::vector<std::vector<T>>& nearScores()
{
    static thread_local std::vector<std::vector<T>> near;
    if (near.capacity() < NEAR_SPARES)
        near.reserve(NEAR_SPARES);
    return near;
}

template <typename T>
void giveBackScores(std::vector<T>& buffer)
{
    if (buffer.capacity() == 0)
        return;
    std::vector<std::vector<T>>& near = nearScores<T>();
    if (near.size() < NEAR_SPARES) {
        near.emplace_back();
        near.back().swap(buffer);
        return;
    }
    SpareScores<T>& spare = spareScores<T>();
    std::lock_guard<std::mutex> hold(spare.lock);
    spare.buffers.emplace_back();
    spare.buffers.back().swap(buffer);
}

// A buffer of length scores, all stale, or left as they are (for a caller that sets them all).
template <typename T>
void takeScores(std::vector<T>& buffer, size_t length, T stale, bool fill = true)
{
    std::vector<std::vector<T>>& near = nearScores<T>();
    if (!near.empty()) {
        buffer.swap(near.back());
        near.pop_back();
    } else {
        SpareScores<T>& spare = spareScores<T>();
        std::lock_guard<std::mutex> hold(spare.lock);
        if (!spare.buffers.empty()) {
            buffer.swap(spare.buffers.back());
            spare.buffers.pop_back();
        }
    }
    if (fill)
        buffer.assign(length, stale);
    else
        buffer.resize(length);
}

// Reads packed scores back into a buffer of length scores.
template <typename T>
void unpackBlocks(const char* const* blocks, T* to, size_t length)
{
    const size_t full = length >> ScoreBlocks::SHIFT, tail = length & (ScoreBlocks::BLOCK - 1);
    for (size_t b = 0; b < full; ++b) {
        // The blocks lie anywhere: the one a few ahead is asked for while this one is copied.
        if (b + 4 < full)
            __builtin_prefetch(blocks[b + 4]);
        std::memcpy(to + b * ScoreBlocks::BLOCK, blocks[b], sizeof(T) * ScoreBlocks::BLOCK);
    }
    if (tail)
        std::memcpy(to + full * ScoreBlocks::BLOCK, blocks[full], sizeof(T) * tail);
}

// Most blocks that differ do so in their first 8 bytes: a cheap test before the whole block.
inline bool sameFirstWord(const void* a, const void* b)
{
    uint64_t x, y;
    std::memcpy(&x, a, sizeof(x));
    std::memcpy(&y, b, sizeof(y));
    return x == y;
}

// Packs length scores into blocks: a block equal to the one at the same place in any of the
// sources (their blocks, in the same layout) is shared, the others are taken from the store
// together and filled.
template <typename T>
void packBlocks(const T* held, size_t length, const char* const* const* sources, unsigned count, const char** blocks)
{
    const size_t full = length >> ScoreBlocks::SHIFT, tail = length & (ScoreBlocks::BLOCK - 1);
    const size_t total = full + (tail ? 1 : 0);
    ScoreBlocks& store = ScoreBlocks::of(sizeof(T));
    static thread_local std::vector<unsigned> fresh;
    static thread_local std::vector<char*> taken;
    fresh.clear();
    for (size_t b = 0; b < total; ++b) {
        const T* from = held + b * ScoreBlocks::BLOCK;
        if (count && b + 4 < total) {
            __builtin_prefetch(sources[0][b + 4]);
            store.prefetchCount(sources[0][b + 4]);
        }
        // Whole blocks compare a known size, which the compiler does in a few wide loads.
        const size_t bytes = b < full ? sizeof(T) * ScoreBlocks::BLOCK : sizeof(T) * tail;
        const char* same = nullptr;
        for (unsigned i = 0; i < count && !same; ++i) {
            const char* other = sources[i][b];
            if (b < full ? sameFirstWord(from, other) && std::memcmp(from, other, sizeof(T) * ScoreBlocks::BLOCK) == 0
                         : std::memcmp(from, other, bytes) == 0)
                same = other;
        }
        if (same) {
            store.share(same);
            blocks[b] = same;
        } else {
            fresh.push_back(unsigned(b));
        }
    }
    taken.resize(fresh.size());
    store.take(taken.data(), taken.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
        const size_t b = fresh[i];
        if (b < full)
            std::memcpy(taken[i], held + b * ScoreBlocks::BLOCK, sizeof(T) * ScoreBlocks::BLOCK);
        else
            std::memcpy(taken[i], held + b * ScoreBlocks::BLOCK, sizeof(T) * tail);
        blocks[b] = taken[i];
    }
}

} // namespace

void MatchingPair::releaseScores()
{
    givePacked();
    if (_view == Form::NONE)
        return;
    giveBackScores(_narrowScore);
    giveBackScores(_wideScore);
    giveBackScores(_compactScore);
    _view = Form::NONE;
}

void MatchingPair::takeBuffer(bool stale) const
{
    givePacked();
    if (_form == Form::NARROW)
        takeScores(_narrowScore, _positionCount, std::numeric_limits<float>::quiet_NaN(), stale);
    else if (_form == Form::WIDE)
        takeScores(_wideScore, _positionCount, std::numeric_limits<double>::quiet_NaN(), stale);
    else
        takeScores(_compactScore, _positionCount, STALE_CODE, stale);
    _someStale = true;
    _view = _form;
}

void MatchingPair::copyFromPair(const MatchingPair& other)
{
    // With the form of the cache, which follows the settings at the time each pair was made.
    if (other._form != _form) {
        releaseScores();
        _form = other._form;
    }
    if (other._packed) {
        if (_view == Form::NONE)
            takeBuffer(false);
        withBuffer([&](auto& buffer) { unpackBlocks(other._blocks.data(), buffer.data(), _positionCount); });
        _someStale = false;
    } else if (other._view != Form::NONE) {
        holdScores();
        _someStale = other._someStale;
        _wideScore = other._wideScore;
        _narrowScore = other._narrowScore;
        _compactScore = other._compactScore;
    } else {
        // The source's scores follow from the mappings copied with them: computed again on read.
        releaseScores();
        holdScores();
    }
    _scoreLow = other._scoreLow;
    _scoreStep = other._scoreStep;
    _gedScore = other._gedScore;
    _pairSumScore = other._pairSumScore;
    _finalScore = other._finalScore;
    _gedInfo = other._gedInfo;
    _dirtyFinal = other._dirtyFinal;
    _dirtyGEDScore = other._dirtyGEDScore;
    _dirtyPairSum = other._dirtyPairSum;
    _dirtyGEDInfo = other._dirtyGEDInfo;
    _adjustWork = other._adjustWork;
}

size_t MatchingPair::scoreBytes() const
{
    return _form == Form::NARROW ? sizeof(float) : _form == Form::WIDE ? sizeof(double) : sizeof(uint16_t);
}

double MatchingPair::firstScore(unsigned position) const
{
    holdScores();
    return calcPairScore(position);
}

void MatchingPair::givePacked() const
{
    if (!_packed)
        return;
    ScoreBlocks::of(scoreBytes()).give(_blocks.data(), _blocks.size());
    _packed = false;
}

void MatchingPair::packScores(const MatchingPair* const* from, unsigned count)
{
    if (_view == Form::NONE)
        return;
    static thread_local std::vector<const char* const*> sources;
    sources.clear();
    for (unsigned i = 0; i < count; ++i)
        if (from[i]->_packed && from[i]->_form == _form && from[i]->_positionCount == _positionCount)
            sources.push_back(from[i]->_blocks.data());
    _blocks.resize((size_t(_positionCount) + ScoreBlocks::BLOCK - 1) >> ScoreBlocks::SHIFT);
    withBuffer([&](auto& buffer) {
        packBlocks(buffer.data(), _positionCount, sources.data(), unsigned(sources.size()), _blocks.data());
    });
    giveBackScores(_narrowScore);
    giveBackScores(_wideScore);
    giveBackScores(_compactScore);
    _view = Form::NONE;
    _packed = true;
    _someStale = false;
}

void MatchingPair::fillStalePositions() const
{
    if (!_someStale || _view == Form::NONE)
        return;
    for (unsigned p = 0; p < _positionCount; ++p)
        getPairScore(p);
    _someStale = false;
}
