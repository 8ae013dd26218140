/*
 * Forwards to lmmh_x64_128; len must fit an unsigned int.
 */
#include "util/MurmurHash3.h"

#include <murmurhash.h>

void MurmurHash3_128(const void* key, size_t len, uint32_t seed, uint64_t out[2])
{
    lmmh_x64_128(key, static_cast<unsigned int>(len), seed, out);
}
