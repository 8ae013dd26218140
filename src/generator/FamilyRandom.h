#pragma once
#include <cstdint>
#include <random>

// Seeded random source of the generator. The draws are built on the raw 64-bit
// output of mt19937_64 (fixed by the C++ standard) rather than on the library's
// distributions (which are not), so a seed gives the same family everywhere.
class FamilyRandom {
public:
    explicit FamilyRandom(uint64_t seed) : _engine(seed) {}

    // Uniform in 0 .. n - 1; n > 0.
    uint64_t below(uint64_t n);
    // Uniform in [0, 1).
    double uniform() { return double(_engine() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return uniform() < p; }
    // Standard normal (Box-Muller; the second value of each pair is dropped).
    double normal();

private:
    std::mt19937_64 _engine;
};
