// korvel-mpi under mpirun, three islands on a small family made by korvel-gen: the migration,
// the result of all islands, resume, interrupt, a killed island and a resume with another island
// count. Skipped where korvel-mpi was not built (no MPI).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/GeneratedFamily.h"
#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

#ifdef KORVEL_MPI_BINARY
const bool haveMpi = true;
const char* const mpiBinary = KORVEL_MPI_BINARY;
const char* const mpirun = KORVEL_MPIRUN;
#else
const bool haveMpi = false;
const char* const mpiBinary = "";
const char* const mpirun = "";
#endif

// The value after "label" in text, or NaN.
double numberAfter(const std::string& text, const std::string& label, size_t from = 0)
{
    const size_t at = text.find(label, from);
    return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + label.size(), nullptr);
}

class IslandRunE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveMpi)
            GTEST_SKIP() << "korvel-mpi was not built (no MPI found)";
        std::string error;
        ASSERT_TRUE(GeneratedFamily::write(dir, error)) << error;
    }

    // mpirun with `islands` processes of korvel-mpi. An interrupted mpirun sends SIGTERM and then
    // SIGKILL killSeconds apart; the islands stop at the first signal, so a few seconds leave them
    // the time to finish their round and save, and mpirun waits them out before it ends.
    static std::vector<std::string> islandRun(unsigned islands, const std::vector<std::string>& more,
                                              const char* killSeconds = "1")
    {
        std::vector<std::string> args = {"--allow-run-as-root", "--oversubscribe", "--mca", "odls_base_sigkill_timeout",
                                         killSeconds, "-np", std::to_string(islands), mpiBinary};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    static std::vector<std::string> family(const std::vector<std::string>& more)
    {
        std::vector<std::string> args = {"--pop", "16", "--threads", "1", "--seed", "3", "--no-workfiles"};
        args.insert(args.end(), more.begin(), more.end());
        return GeneratedFamily::networks(args);
    }

    RunResult mpi(unsigned islands, const std::vector<std::string>& more, std::vector<SignalAt> signals = {},
                  const char* killSeconds = "1") const
    {
        RunOptions options;
        options.binary = mpirun;
        options.cwd = dir.path();
        options.signalsOn = std::move(signals);
        options.timeoutSeconds = 120;
        return runKorvel(islandRun(islands, family(more), killSeconds), options);
    }

    ScratchDir dir;
};

TEST_F(IslandRunE2E, AgentsMigrateAndTheResultHoldsTheBestOfAllIslands)
{
    const RunResult r = mpi(3, {"--maxiter", "10", "--migrate", "5", "2", "--clusters", "--save", "run.state"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (int island = 0; island < 3; ++island)
        for (const char* round : {"5", "10"})
            EXPECT_NE(r.out.find("Island " + std::to_string(island) + ": iteration " + round + ": 2 agents arrived from island " +
                                 std::to_string((island + 2) % 3) + " (scores "),
                      std::string::npos)
                << island << " " << round << "\n" << r.out;
    EXPECT_EQ(countOf(r.out, "all islands stop after iteration 10 (asked by islands 0, 1, 2)\n"), 3u) << r.out;

    const std::string best = "Island 0: best agents of the islands:";
    const size_t line = r.out.find(best);
    ASSERT_NE(line, std::string::npos) << r.out;
    double lowest = 1e300;
    for (const char* island : {" island 1 ", " island 2 ", " island 0 "})
        lowest = std::min(lowest, numberAfter(r.out, island, line));
    const std::string result = readFile(dir.file("run.state.mmapping"));
    EXPECT_NEAR(numberAfter(result, "## Global score             = "), lowest, 1e-5) << r.out;
    for (const char* file :
         {"run.0.state", "run.1.state", "run.2.state", "run.state.edges", "run.state.tsv", "run.state.clusters.tsv"})
        EXPECT_TRUE(fileExists(dir.file(file))) << file;
    // The other islands write their state only.
    EXPECT_FALSE(fileExists(dir.file("run.state")));
    EXPECT_FALSE(fileExists(dir.file("run.1.state.mmapping")));
    EXPECT_FALSE(fileExists(dir.file("run.1.state.clusters.tsv")));
    EXPECT_NE(readFile(dir.file("run.2.state")).find("V islandCount 3\n"), std::string::npos);
}

// Island k searches with seed + k, counted on from 1 past the largest seed: no island gets 0,
// which would seed it from the clock, nor another island's seed.
TEST_F(IslandRunE2E, IslandSeedsNearTheLargestSeedSkipZero)
{
    struct Case {
        std::vector<std::string> seed;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"--seed", "4294967295"}, {"4294967295", "1", "2"}},
        {{"-c", "randomSeed=4294967294"}, {"4294967294", "4294967295", "1"}},
        {{"--seed", "4294967293"}, {"4294967293", "4294967294", "4294967295"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--maxiter", "1", "--save", "run.state"};
        args.insert(args.end(), c.seed.begin(), c.seed.end());
        const RunResult r = mpi(3, args);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        for (unsigned k = 0; k < 3; ++k) {
            const std::string file = "run." + std::to_string(k) + ".state";
            EXPECT_NE(readFile(dir.file(file)).find("\nV randomSeed " + c.expected[k] + "\n"), std::string::npos)
                << c.seed[1] << " " << file;
        }
    }
}

// The islands take one command line: what it overrides is said once. What the islands' own state
// files replace is said once where all islands say the same, and with the island named where not.
TEST_F(IslandRunE2E, SettingsLinesAreSaidOnceOrWithTheIslandNamed)
{
    const RunResult first = mpi(3, {"--maxiter", "1", "--save", "run.state", "--pop", "12", "-c", "weightSeqSim=0.5",
                                    "-c", "evo_greedyInitPerRound=0.05"});
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(countOf(first.err, "Settings: "), 3u) << first.err;
    EXPECT_NE(first.err.find("Settings: WARNING: (evo_greedyInitPerRound * maxAgents) < 1 -- greedy will not be "
                             "used\n"),
              std::string::npos)
        << first.err;
    EXPECT_NE(first.err.find("Settings: maxAgents=12 from --pop 12 overrides maxAgents=16 from --pop 16\n"),
              std::string::npos)
        << first.err;
    EXPECT_NE(first.err.find("Settings: -c weightSeqSim=0.5 is not used: there is no similarity list (--seqsim or "
                             "--blast-tab)\n"),
              std::string::npos)
        << first.err;

    const RunResult resumed = mpi(3, {"--resume", "run.state", "--maxiter", "1", "--seed", "9"});
    ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
    // The greedy share's warning again, once, and the lines below.
    EXPECT_EQ(countOf(resumed.err, "Settings: "), 6u) << resumed.err;
    EXPECT_EQ(countOf(resumed.err, "Settings: randomSeed=9 from --seed 9 overrides randomSeed=3 from --seed 3\n"), 1u);
    EXPECT_EQ(countOf(resumed.err, "Settings: the state file's maxAgents=12 overrides maxAgents=16 from --pop 16 (a -c "
                                   "setting wins over the state file)\n"),
              1u)
        << resumed.err;
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_EQ(countOf(resumed.err, "Island " + std::to_string(k) + ": Settings: the state file's randomSeed=" +
                                           std::to_string(3 + k) +
                                           " overrides randomSeed=9 from --seed 9 (a -c setting wins over the state "
                                           "file)\n"),
                  1u)
            << resumed.err;
}

TEST_F(IslandRunE2E, ResumeContinuesEveryIslandAndRefusesAnotherIslandCount)
{
    ASSERT_EQ(mpi(3, {"--maxiter", "4", "--migrate", "2", "1", "--save", "run.state"}).status, 0);
    // A new seed at the resume: every island still searches with its own.
    const RunResult resumed =
        mpi(3, {"--resume", "run.state", "--maxiter", "3", "--migrate", "2", "1", "-c", "randomSeed=20"});
    ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
    EXPECT_EQ(countOf(resumed.out, "=== Loaded state ===\n"), 3u) << resumed.out;
    for (unsigned k = 0; k < 3; ++k) {
        const std::string file = "run." + std::to_string(k) + ".state";
        const std::string saved = readFile(dir.file(file));
        EXPECT_EQ(saved.rfind("ITERATIONS 7\n", 0), 0u) << file;
        EXPECT_NE(saved.find("\nV randomSeed " + std::to_string(20 + k) + "\n"), std::string::npos) << file;
    }

    const RunResult other = mpi(2, {"--resume", "run.state", "--maxiter", "3"});
    EXPECT_NE(other.status, 0);
    for (const char* island : {"Island 0", "Island 1"})
        EXPECT_NE(other.err.find(std::string(island) + ": ERROR: run." + island[7] +
                                 ".state was saved by a run of 3 islands, this one has 2; resume it with mpirun -np 3\n"),
                  std::string::npos)
            << other.err;
    EXPECT_EQ(other.out.find("Doing some evolution"), std::string::npos);
    EXPECT_EQ(readFile(dir.file("run.0.state")).rfind("ITERATIONS 7\n", 0), 0u);
}

TEST_F(IslandRunE2E, AnInterruptStopsAllIslandsAfterTheSameRoundWithTheirFilesSaved)
{
    const RunResult r = mpi(3, {"--maxsecs", "100", "--migrate", "2", "1", "--save", "run.state"},
                            {{"agents arrived", SIGINT}}, "5");
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(countOf(r.out, "Caught exit signal... going to save state.\n"), 3u) << r.out;
    EXPECT_EQ(countOf(r.out, "State saved.\n"), 3u) << r.out;
    const double stop = numberAfter(r.out, "Island 0: all islands stop after iteration ");
    ASSERT_FALSE(std::isnan(stop)) << r.out;
    for (int island = 0; island < 3; ++island) {
        const std::string i = std::to_string(island);
        EXPECT_EQ(numberAfter(r.out, "Island " + i + ": all islands stop after iteration "), stop) << r.out;
        EXPECT_EQ(numberAfter(readFile(dir.file("run." + i + ".state")), "ITERATIONS "), stop) << i;
    }
    EXPECT_TRUE(fileExists(dir.file("run.state.mmapping")));
}

TEST_F(IslandRunE2E, AKilledIslandEndsTheOthersWithAMessageAndTheirFilesSaved)
{
    // Each island's process number is on its first line; island 1 is killed after its first migration.
    // Lines are looked for anywhere: the islands' progress bars end without a line break.
    // Islands 0 and 2 are stopped meanwhile, so that island 1 mostly dies in its wait for them at
    // the agreement on the stop, its value already sent: the others must name it all the same.
    // When it has not got there in the 0.3 s it dies in its round, which the others survive too.
    std::string command = std::string("'") + mpirun + "'";
    // The others learn of it from mpirun's SIGTERM and save before its SIGKILL.
    for (const std::string& arg :
         islandRun(3, family({"--maxsecs", "100", "--migrate", "10", "1", "--save", "run.state"}), "3"))
        command += " '" + arg + "'";
    const std::string script =
        command + " > log 2>&1 & m=$!\n"
                  "for i in $(seq 1 600); do grep -q 'Island 1: iteration' log && break; sleep 0.1; done\n"
                  "pid() { sed -n \"s/.*Island $1 of 3 (process \\([0-9]*\\)).*/\\1/p\" log; }\n"
                  "kill -STOP $(pid 0) $(pid 2); sleep 0.3; kill -KILL $(pid 1); kill -CONT $(pid 0) $(pid 2)\n"
                  "wait $m\ncat log\n";
    const RunResult r = runTool("/bin/sh", {"-c", script}, dir);
    for (const char* island : {"Island 0", "Island 2"})
        EXPECT_NE(r.out.find(std::string(island) + ": ERROR: island 1 failed or was killed (no answer during "),
                  std::string::npos)
            << r.out;
    EXPECT_EQ(countOf(r.out, "State saved.\n"), 2u) << r.out;
    EXPECT_TRUE(fileExists(dir.file("run.0.state")));
    EXPECT_TRUE(fileExists(dir.file("run.2.state")));
    EXPECT_TRUE(fileExists(dir.file("run.state.mmapping")));
}

} // namespace
