#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "control/ProgramState.h"
#include "control/RunReport.h"
#include "evolution/Evolution.h"
#include "support/Console.h"
#include "support/ProgramRun.h"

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

namespace {

// The per-operator lines of the last operator block of a run's output: name -> tried, made, best.
struct OperatorLine {
    unsigned tried, made, best;
};

std::map<std::string, OperatorLine> lastOperatorBlock(const std::string& out, unsigned& improved, unsigned& rounds)
{
    std::map<std::string, OperatorLine> lines;
    const size_t start = out.rfind("operators (tried, made, new best agents; ");
    if (start == std::string::npos)
        return lines;
    std::istringstream in(out.substr(start));
    std::string line;
    std::getline(in, line);
    sscanf(line.c_str(), "operators (tried, made, new best agents; %u of %u rounds", &improved, &rounds);
    while (std::getline(in, line) && !line.empty()) {
        char name[32];
        OperatorLine l{};
        if (sscanf(line.c_str(), "%31[^:]:\t%u\t%u\t%u", name, &l.tried, &l.made, &l.best) == 4)
            lines[name] = l;
    }
    return lines;
}

// Every offspring is counted once by the operator that made it, and every round with a new best
// agent once by the operator that made that agent; without the key nothing of it is printed.
TEST(RunReport, OperatorResultsThroughTheBinary)
{
    const std::string fixtures = std::string(KORVEL_TEST_DATA_DIR) + "/e2e/fixtures/";
    const std::vector<std::string> base = {"--grnum", "3", "--groups", "a", "b", "c", "--edgelist", "a",
                                           fixtures + "net_a.el", "--edgelist", "b", fixtures + "net_b.el",
                                           "--edgelist", "c", fixtures + "net_c.el", "--pop", "20", "--maxiter",
                                           "12", "--seed", "5", "--no-save", "--threads", "2"};
    korvel_test::ScratchDir dir;
    const korvel_test::RunResult plain = korvel_test::run(base, dir.path());
    ASSERT_EQ(plain.status, 0) << plain.out;
    EXPECT_EQ(plain.out.find("operators (tried"), std::string::npos);

    for (const unsigned mix : {0u, 1u, 2u}) {
        const bool moves = mix > 0, adaptive = mix == 2;
        std::vector<std::string> args = base;
        args.insert(args.end(), {"-c", "operatorReport=1", "-c", "evo_greedyInitPerRound=0.1"});
        if (moves)
            args.insert(args.end(), {"--seeded", "--localsearch", "--transplant"});
        if (adaptive)
            args.push_back("--adaptive");
        const korvel_test::RunResult r = korvel_test::run(args, dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        // Printed with every statistics block: at round 10 and at the end.
        EXPECT_EQ(korvel_test::countOf(r.out, "operators (tried"), 2u);
        EXPECT_NE(r.out.find("Round 12, operators (tried"), std::string::npos);
        unsigned improved = 0, rounds = 0;
        const std::map<std::string, OperatorLine> lines = lastOperatorBlock(r.out, improved, rounds);
        ASSERT_EQ(lines.size(), 15u) << r.out;
        unsigned made = 0, best = 0;
        for (const auto& [name, l] : lines) {
            EXPECT_LE(l.made, l.tried) << name;
            made += l.made;
            best += l.best;
        }
        EXPECT_EQ(made, 20u * 12u);
        EXPECT_EQ(rounds, 12u);
        EXPECT_EQ(best, improved);
        EXPECT_GE(improved, 1u);  // the first round always finds a best agent
        EXPECT_EQ(lines.at("GRDINIT").made, 2u * 12u);
        EXPECT_EQ(lines.at("LOCALSRCH").made > 0, moves);
        EXPECT_EQ(lines.at("TRANSPLANT").made > 0, moves);
        EXPECT_EQ(r.out.find("TRANSPLANT:\t") < r.out.find("Round 10, operators"), moves);  // its SUMMARY line
        // With --adaptive the block ends with the shares of the round's offspring, which add up to 1.
        const std::string heading = "Round 12, shares of the offspring drawn:";
        const size_t shares = r.out.rfind(heading);
        ASSERT_EQ(shares != std::string::npos, adaptive) << r.out;
        if (adaptive) {
            const size_t from = shares + heading.size();
            std::istringstream in(r.out.substr(from, r.out.find('\n', from) - from));
            std::string word;
            double share = 0.0, sum = 0.0;
            unsigned named = 0;
            while (in >> word >> share) {
                EXPECT_TRUE(lines.count(word)) << word;
                sum += share;
                ++named;
            }
            EXPECT_EQ(named, 11u);
            EXPECT_NEAR(sum, 1.0, 1e-3);
        }
    }
}

} // namespace
