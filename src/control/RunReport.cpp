/*
 * Keeps the counts of which operators produced the leading agents and prints the progress of a
 * run. CountRound feeds the counts once per round; PrintRound shows the leading agents as they
 * stand, and PrintStatistics combines the counts with the totals kept by the evolution.
 * PreparePairSums belongs just before PrintRound: it does the costly scoring on the thread pool,
 * so that the printing, which runs on one thread, finds it done.
 */
#include "control/RunReport.h"

#include <algorithm>
#include <cstdio>

#include "model/MatchingAgent.h"
#include "threads/Threading.h"
#include "util/Console.h"
#include "util/tools.h"

// Every round is counted, improved or not, so the operator report can set the improving rounds
// against the total. runProgram calls this before the evolution's update, so the agents credited
// are those of the preceding round.
void RunReport::CountRound(bool improved, const std::vector<MatchingAgent*>& agents)
{
    ++_rounds;
    if (improved)
        CountImprovement(agents);
}

// Expects the agents in rank order, best first. An improvement credits all the leading ranks, so
// an agent that merely kept its place is counted again.
void RunReport::CountImprovement(const std::vector<MatchingAgent*>& agents)
{
    const unsigned n = RanksFor(agents.size());
    for (unsigned r = 0; r < n; ++r)
        ++_rankStats[r][agents[r]->lastOperator];
}

// The estimated seconds until the nearer limit, or -1 when neither gives an estimate. With 600
// seconds and 50 rounds allowed, after 20 rounds in 100 seconds, the time limit leaves 500 and the
// rounds leave 100 / 20 * 30 = 150, so the result is 150.
double RunReport::TimeLeft(const RunOptions& limits, uint32_t rounds, double elapsed)
{
    double left = -1;
    if (limits.maxSeconds > 0)
        left = std::max(0.0, limits.maxSeconds - elapsed);
    // Before the first round there is no average to project from, and the division would be by
    // zero.
    if (limits.maxIterations > 0 && rounds > 0) {
        const uint32_t limit = uint32_t(limits.maxIterations);
        // The comparison comes first because both numbers are unsigned: past the limit, the
        // subtraction would wrap to a huge value.
        const double byRounds = rounds >= limit ? 0.0 : elapsed / rounds * (limit - rounds);
        left = left < 0 ? byRounds : std::min(left, byRounds);
    }
    return left;
}

void RunReport::PrintRound(uint32_t iteration, const std::vector<MatchingAgent*>& agents, double elapsed,
                           double left) const
{
    char timing[64];
    // snprintf returns the length written, which is where the second part continues, over the
    // terminating zero of the first.
    const int used = snprintf(timing, sizeof(timing), "; %.1f s searched", elapsed);
    // A negative value means no estimate, and the phrase is left out.
    if (left >= 0)
        snprintf(timing + used, sizeof(timing) - size_t(used), ", about %.0f s left", left);
    Console::Info("Done round #%u, %u agents alive%s\n", iteration, unsigned(agents.size()), timing);
    const unsigned n = RanksFor(agents.size());
    for (unsigned i = 0; i < n; ++i) {
        const MatchingAgent& a = *agents[i];
        // One getter per statement: the raw counts read caches that the score getters refresh.
        const double ged = a.getGlobalGEDScore();
        const double ec = a.getGlobalEdgeCorrectness();
        const double ps = a.getGlobalPairSumScore();
        const unsigned full = a.getGlobalGEDRawFull();
        const unsigned partial = a.getGlobalGEDRawPartial();
        // Measured against the leading agent, which shows how varied the top ranks still are.
        const unsigned dist = a.getGlobalDistanceTo(agents[0]);
        Console::Info("%u mRelGED: %f, mEC: %s, mPS: %f, mGED: [%u, %u] (life:%2u, DIST: %2u, OP: %s)\n", i, ged,
                      numberOrNA(ec, "%f").c_str(), ps, full, partial, a.life, dist, OperatorShortcuts[a.lastOperator]);
    }
}

// The scores returned are dropped; the calls matter for what the pairs keep from them.
void RunReport::PreparePairSums(const std::vector<MatchingAgent*>& agents, ThreadPool* pool)
{
    const unsigned ranks = RanksFor(agents.size());
    // agents[0] is read next, so an empty population has to leave here.
    if (ranks == 0)
        return;
    const size_t pairs = agents[0]->pairs().size();
    // One flat index covers agents and pairs: with 3 pairs per agent, index 7 is agent 2, pair 1.
    // No two indices reach the same pair, so the tasks do not compete for one. This assumes that
    // every agent has as many pairs as the first.
    runIndexed(pool, ranks * pairs, [&agents, pairs](size_t i) {
        agents[i / pairs]->pairs()[i % pairs]->getPairSumScore();
    });
}

void RunReport::PrintStatistics(uint32_t iteration, unsigned ranks, const Evo& evo) const
{
    // The order matters: the two optional operators must stay last, because they are hidden by
    // shortening the list from its end.
    static const unsigned shown[] = {OP_RANDOM,  OP_RNDMUT1, OP_PMXLIKE, OP_CROSS2B, OP_CROSS2,  OP_DIRECTMUT,
                                       OP_CROSSMU, OP_GRDMUT,  OP_SHUFGRD, OP_GRDINIT, OP_RNDMUT2, OP_RNDMUT3,
                                       OP_SEEDED,  OP_LOCALSEARCH};
    // The seeded construction and the local search are named only in runs that use them, so
    // that the block of every other run reads as it always has.
    const UserSettings& settings = *evo._settings;
    const bool seeded = settings.seededInit != 0, localSearch = settings.localSearchShare > 0;
    // Of the 14 entries, a plain run shows 12 and a seeded one 13. Local search shows all 14,
    // since the entry before it cannot be cut on its own.
    const unsigned count = sizeof(shown) / sizeof(shown[0]) - (localSearch ? 0 : 1) - (seeded || localSearch ? 0 : 1);
    Console::Info("Round %u, OP statistics: \n", iteration);
    for (unsigned r = 1; r <= ranks && r <= RANKS; ++r) {
        Console::Info("%u-", r);
        for (unsigned i = 0; i < count; ++i)
            Console::Info(i + 1 < count ? "%s: %u, " : "%s: %u\n", OperatorShortcuts[shown[i]],
                          _rankStats[r - 1][shown[i]]);
    }
    Console::Info("\nRound %u, SUMMARY OP statistics: \n", iteration);
    auto attempts = [&](OperatorID op) { Console::Info("%s:\t%u\n", OperatorShortcuts[op], evo.opAttemptCount(op)); };
    // Successes come first, then attempts; the operators printed through `attempts` show only the
    // second number.
    auto both = [&](OperatorID op) {
        Console::Info("%s:\t%u\t%u\n", OperatorShortcuts[op], evo.opSuccessCount(op), evo.opAttemptCount(op));
    };
    attempts(OP_RANDOM);
    attempts(OP_RNDMUT1);
    attempts(OP_PMXLIKE);
    attempts(OP_CROSS2B);
    attempts(OP_CROSS2);
    both(OP_DIRECTMUT);
    attempts(OP_CROSSMU);
    both(OP_GRDMUT);
    both(OP_SHUFGRD);
    if (localSearch)
        both(OP_LOCALSEARCH);
    if (settings.transplantShare > 0)
        both(OP_TRANSPLANT);
    if (settings.differenceSearchShare > 0)
        both(OP_DIFFSEARCH);
    Console::Info("\n");
    if (settings.operatorReport)
        PrintOperatorResults(iteration, evo);
}

void RunReport::PrintOperatorResults(uint32_t iteration, const Evo& evo) const
{
    static const unsigned listed[] = {OP_RANDOM, OP_RNDMUT1, OP_PMXLIKE, OP_CROSS2B, OP_CROSS2,
                                      OP_DIRECTMUT, OP_CROSSMU, OP_GRDMUT, OP_GRDINIT, OP_RNDMUT2,
                                      OP_RNDMUT3, OP_SEEDED, OP_LOCALSEARCH, OP_TRANSPLANT,
                                      OP_DIFFSEARCH};
    // An operator that finds nothing to change is tried without making an offspring; the rounds
    // with a new best agent are counted by the operator that made it.
    unsigned improved = 0;
    // The top rank gets one count per improving round, so its sum over all operators is the number
    // of such rounds.
    for (unsigned op = 0; op < OP_MAX; ++op)
        improved += _rankStats[0][op];
    Console::Info("Round %u, operators (tried, made, new best agents; %u of %u rounds had a new best agent): \n",
                  iteration, improved, _rounds);
    // Taking the larger number keeps "tried" from falling below "made": 0 attempts with 12
    // offspring made print as 12 and 12.
    for (unsigned op : listed)
        Console::Info("%s:\t%u\t%u\t%u\n", OperatorShortcuts[op], std::max(evo.opAttemptCount(op), evo.opMadeCount(op)),
                      evo.opMadeCount(op), _rankStats[0][op]);
    const std::vector<std::pair<int, double>> shares = evo._mix.shares();
    // Without any shares the line is left out altogether.
    if (!shares.empty()) {
        Console::Info("Round %u, shares of the offspring drawn:", iteration);
        for (const auto& [op, share] : shares)
            Console::Info(" %s %.4f", OperatorShortcuts[op], share);
        Console::Info("\n");
    }
    Console::Info("\n");
}
