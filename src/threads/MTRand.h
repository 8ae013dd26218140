#pragma once
#include <cstdint>
#include <ctime>

// MT19937 generator; one per worker thread, never shared.
class MTRand {
public:
    static const int N = 624;
    MTRand() { seed(5489u); }
    explicit MTRand(uint32_t s) { seed(s); }

    void seed(uint32_t s);
    static uint32_t hash(time_t t, clock_t c);
    // The seed of one job of a reproducible run: a mix of the run's seed, the round, the job's
    // index in its batch and the kind of work, so that nearby inputs give unrelated streams.
    static uint32_t derive(uint32_t seed, uint32_t round, uint32_t index, uint32_t stream);
    uint32_t randInt();
    // Uniform in 0..n inclusive, masked draw with rejection.
    uint32_t randInt(uint32_t n);
    // Uniform in [0, 1] inclusive.
    double rand() { return double(randInt()) * (1.0 / 4294967295.0); }

    static uint32_t differ;

private:
    void reload();
    uint32_t _state[N];
    uint32_t* _next = nullptr;
    int _left = 0;
};

// Uniform index below k, the random source of the shuffles.
struct RandomFunctor {
    MTRand& rand;
    explicit RandomFunctor(MTRand& r) : rand(r) {}
    uint32_t operator()(uint32_t k) { return rand.randInt(k - 1); }
};
