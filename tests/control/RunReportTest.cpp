#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/ProgramState.h"
#include "control/RunReport.h"
#include "evolution/Evolution.h"
#include "support/Console.h"

namespace {

TEST(RunReport, StatisticsBlockLayout)
{
    ProgramState state(nullptr);
    Evo evo(state._dataHolder, nullptr);
    evo._opAttemptCount[OP_RANDOM] = 7;
    evo._opAttemptCount[OP_CROSSMU] = 3;
    evo._opAttemptCount[OP_DIRECTMUT] = 9;
    evo._opSuccessCount[OP_DIRECTMUT] = 4;
    evo._opAttemptCount[OP_GRDMUT] = 2;
    evo._opSuccessCount[OP_GRDMUT] = 1;
    RunReport report;
    report._rankStats[0][OP_RANDOM] = 5;
    report._rankStats[0][OP_RNDMUT3] = 2;
    report._rankStats[1][OP_CROSS2] = 1;
    report._rankStats[1][OP_DEFAULT] = 8;  // not shown

    korvel_test::startCapture();
    report.PrintStatistics(20, 2, evo);
    EXPECT_EQ(korvel_test::stopCapture(),
              "Round 20, OP statistics: \n"
              "1-RANDOM: 5, RNDMUT1: 0, PMXLIKE: 0, CROSS2B: 0, CROSS2: 0, DIRECTMUT: 0, CROSSMU: 0, GRDMUT: 0, "
              "SHUFGRD: 0, GRDINIT: 0, RNDMUT2: 0, RNDMUT3: 2\n"
              "2-RANDOM: 0, RNDMUT1: 0, PMXLIKE: 0, CROSS2B: 0, CROSS2: 1, DIRECTMUT: 0, CROSSMU: 0, GRDMUT: 0, "
              "SHUFGRD: 0, GRDINIT: 0, RNDMUT2: 0, RNDMUT3: 0\n"
              "\n"
              "Round 20, SUMMARY OP statistics: \n"
              "RANDOM:\t7\nRNDMUT1:\t0\nPMXLIKE:\t0\nCROSS2B:\t0\nCROSS2:\t0\nDIRECTMUT:\t4\t9\nCROSSMU:\t3\n"
              "GRDMUT:\t1\t2\nSHUFGRD:\t0\t0\n\n");
}

TEST(RunReport, EmptyPopulationPrintsNoRanks)
{
    ProgramState state(nullptr);
    Evo evo(state._dataHolder, nullptr);
    RunReport report;
    const std::vector<MatchingAgent*> none;
    report.CountImprovement(none);
    korvel_test::startCapture();
    report.PrintRound(7, none, 2.5, -1);
    report.PrintStatistics(7, RunReport::RanksFor(none.size()), evo);
    const std::string out = korvel_test::stopCapture();
    EXPECT_EQ(out.substr(0, 79), "Done round #7, 0 agents alive; 2.5 s searched\nRound 7, OP statistics: \n\nRound 7");
    EXPECT_EQ(RunReport::RanksFor(3), 3u);
    EXPECT_EQ(RunReport::RanksFor(400), 5u);
}

// The time left comes from the limit that stops first; the round limit is extrapolated from the
// mean time of the rounds so far.
TEST(RunReport, TimeLeftOfTheFirstLimit)
{
    struct Case {
        int maxSeconds, maxIterations;
        uint32_t rounds;
        double elapsed, left;
    } cases[] = {
        {0, 0, 5, 10.0, -1},    // no limit
        {60, 0, 5, 10.0, 50},   // time limit
        {60, 0, 5, 70.0, 0},    // past it
        {0, 20, 5, 10.0, 30},   // 15 rounds of 2 s
        {0, 20, 0, 10.0, -1},   // no round yet: nothing to extrapolate
        {0, 5, 5, 10.0, 0},     // the last round
        {60, 20, 5, 10.0, 30},  // the round limit comes first
        {20, 20, 5, 10.0, 10},  // the time limit comes first
    };
    for (const Case& c : cases) {
        UserSettings s;
        s.maxSeconds = c.maxSeconds;
        s.maxIterations = c.maxIterations;
        EXPECT_DOUBLE_EQ(RunReport::TimeLeft(s, c.rounds, c.elapsed), c.left)
            << c.maxSeconds << " s, " << c.maxIterations << " rounds, " << c.rounds << " done";
    }
}

} // namespace
