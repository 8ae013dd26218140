#include "generator/FamilyRandom.h"

#include <cmath>

uint64_t FamilyRandom::below(uint64_t n)
{
    // Rejection keeps the draw unbiased: only the largest multiple of n is used.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    uint64_t x;
    do
        x = _engine();
    while (x >= limit);
    return x % n;
}

double FamilyRandom::normal()
{
    const double u = 1.0 - uniform(); // in (0, 1], so the logarithm is finite
    const double v = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * v);
}
