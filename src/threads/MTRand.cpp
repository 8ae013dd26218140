/*
 * Supplies bounded draws and two kinds of seed: one depends only on its four arguments and is
 * repeatable, the other mixes the clock with a process-wide counter.
 */
#include "threads/MTRand.h"

#include <initializer_list>

namespace {
uint32_t foldBytes(const void* p, size_t n)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    uint32_t h = 0;
    for (size_t i = 0; i < n; ++i)
        h = h * 257u + b[i];
    return h;
}
}  // namespace

std::atomic<uint32_t> MTRand::differ{0};

uint32_t MTRand::randInt(uint32_t n)
{
    // Copies the highest set bit of n into every lower bit. For n = 5 the mask is 7, so draws of 6
    // and 7 are repeated; n = 0 gives mask 0 and returns 0.
    uint32_t mask = n;
    mask |= mask >> 1;
    mask |= mask >> 2;
    mask |= mask >> 4;
    mask |= mask >> 8;
    mask |= mask >> 16;
    uint32_t v;
    do
        v = randInt() & mask;
    while (v > n);
    return v;
}

uint32_t MTRand::derive(uint32_t seed, uint32_t round, uint32_t index, uint32_t stream)
{
    // splitmix64 finaliser over the four words folded in one after the other.
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (uint32_t word : {seed, round, index, stream}) {
        // Each word is mixed in before the next arrives, so exchanging round and index changes the
        // result.
        h ^= word;
        h += 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
        h ^= h >> 31;
    }
    return uint32_t(h ^ (h >> 32));
}

uint32_t MTRand::hash(time_t t, clock_t c)
{
    return (foldBytes(&t, sizeof(t)) + differ.fetch_add(1)) ^ foldBytes(&c, sizeof(c));
}
