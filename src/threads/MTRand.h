#pragma once
#include <atomic>
#include <cstdint>
#include <ctime>
#include <random>

// MT19937 generator; one per worker thread, never shared. The standard engine does the work;
// this class adds the bounded and unit draws and the seeding rules the search relies on.
class MTRand {
public:
    MTRand() : _engine(5489u) {}
    explicit MTRand(uint32_t s) : _engine(s) {}

    void seed(uint32_t s) { _engine.seed(s); }
    // A clock seed; calls in the same clock tick still give different values, also from
    // different threads.
    static uint32_t hash(time_t t, clock_t c);
    // The seed of one job of a reproducible run: a mix of the run's seed, the round, the job's
    // index in its batch and the kind of work, so that nearby inputs give unrelated streams.
    static uint32_t derive(uint32_t seed, uint32_t round, uint32_t index, uint32_t stream);
    uint32_t randInt() { return uint32_t(_engine()); }
    // Uniform in 0..n inclusive, masked draw with rejection.
    uint32_t randInt(uint32_t n);
    // Uniform in [0, 1] inclusive.
    double rand() { return double(randInt()) * (1.0 / 4294967295.0); }

    // Added to every clock seed and counted up by each; a process may add to it to set its
    // seeds apart from those of other processes started in the same tick.
    static std::atomic<uint32_t> differ;

private:
    // std::mt19937 with 32-bit state words: the same sequence, where std::mt19937 keeps its 624
    // words in uint_fast32_t, 64 bits here, so twice the memory per generator and a slower twist.
    std::mersenne_twister_engine<uint32_t, 32, 624, 397, 31, 0x9908B0DFu, 11, 0xFFFFFFFFu, 7, 0x9D2C5680u, 15,
                                 0xEFC60000u, 18, 1812433253u>
        _engine;
};

// Uniform index below k, the random source of the shuffles.
struct RandomFunctor {
    MTRand& rand;
    explicit RandomFunctor(MTRand& r) : rand(r) {}
    uint32_t operator()(uint32_t k) { return rand.randInt(k - 1); }
};
