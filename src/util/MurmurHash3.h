#pragma once
#include <cstddef>
#include <cstdint>

// MurmurHash3 x64 128-bit of len bytes with the given seed; out receives the two 64-bit words.
void MurmurHash3_128(const void* key, size_t len, uint32_t seed, uint64_t out[2]);
