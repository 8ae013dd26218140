#pragma once
#include <cstdint>
#include <vector>

#include "config/RunOptions.h"
#include "evolution/Evolution.h"

class MatchingAgent;
class ThreadPool;

// Console report of the main loop: the round line with the best agents, and the operator
// statistics. Owns the rank statistics: entry [r][o] counts the iterations with a new best
// score in which the agent at rank r had been made by operator o.
class RunReport {
public:
    static const unsigned RANKS = 5;

    // Ranks shown for a population of `count` agents.
    static unsigned RanksFor(size_t count) { return count < RANKS ? unsigned(count) : RANKS; }

    // Called after an iteration found a new best score.
    void CountImprovement(const std::vector<MatchingAgent*>& agents);
    // "Done round" with the search's wall time (and the time left, when a limit gives one), and one
    // line per shown rank.
    void PrintRound(uint32_t iteration, const std::vector<MatchingAgent*>& agents, double elapsed,
                    double left) const;
    // Computes the pair sums that PrintRound shows, one job per pair of each shown agent on the
    // pool. Where the position scores are cached as floats, a pair sum is summed exactly from the
    // edges, a pass over the pair that would otherwise run on the main thread between rounds.
    static void PreparePairSums(const std::vector<MatchingAgent*>& agents, ThreadPool* pool);
    // Seconds until the first of the time and round limits stops the search, after `rounds`
    // rounds of this start in `elapsed` seconds; negative without a limit.
    static double TimeLeft(const RunOptions& limits, uint32_t rounds, double elapsed);
    // The statistics block for the first `ranks` ranks and the solver's operator counters.
    void PrintStatistics(uint32_t iteration, unsigned ranks, const Evo& evo) const;

    uint32_t _rankStats[RANKS][OP_MAX] = {};
};
