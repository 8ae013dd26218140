#include "threads/MTRand.h"

#include <initializer_list>

namespace {
const int M = 397;
const uint32_t MATRIX = 0x9908B0DFu;

inline uint32_t twist(uint32_t middle, uint32_t upper, uint32_t lower)
{
    uint32_t y = (upper & 0x80000000u) | (lower & 0x7FFFFFFFu);
    return middle ^ (y >> 1) ^ ((lower & 1u) ? MATRIX : 0u);
}

uint32_t foldBytes(const void* p, size_t n)
{
    const unsigned char* b = static_cast<const unsigned char*>(p);
    uint32_t h = 0;
    for (size_t i = 0; i < n; ++i)
        h = h * 257u + b[i];
    return h;
}
}  // namespace

uint32_t MTRand::differ = 0;

void MTRand::seed(uint32_t s)
{
    _state[0] = s;
    for (int i = 1; i < N; ++i)
        _state[i] = 1812433253u * (_state[i - 1] ^ (_state[i - 1] >> 30)) + uint32_t(i);
    reload();
}

// Three segments so that no index needs a modulo.
void MTRand::reload()
{
    int i = 0;
    for (; i < N - M; ++i)
        _state[i] = twist(_state[i + M], _state[i], _state[i + 1]);
    for (; i < N - 1; ++i)
        _state[i] = twist(_state[i + M - N], _state[i], _state[i + 1]);
    _state[N - 1] = twist(_state[M - 1], _state[N - 1], _state[0]);
    _next = _state;
    _left = N;
}

uint32_t MTRand::randInt()
{
    if (_left == 0)
        reload();
    --_left;
    uint32_t y = *_next++;
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    return y ^ (y >> 18);
}

uint32_t MTRand::randInt(uint32_t n)
{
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
    uint32_t h = (foldBytes(&t, sizeof(t)) + differ) ^ foldBytes(&c, sizeof(c));
    ++differ;
    return h;
}
