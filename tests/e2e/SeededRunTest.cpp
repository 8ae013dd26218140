// Runs with the seeded construction and the local search, through the binary, on a family made
// by korvel-gen: what the console names, what the state file keeps, and that a resumed run
// carries the settings on.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/GeneratedFamily.h"
#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

class SeededRunE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GeneratedFamily::write(dir, error)) << error;
    }

    static std::vector<std::string> familyRun(const std::vector<std::string>& more)
    {
        std::vector<std::string> args = {"--pop", "16", "--threads", "2", "--no-workfiles"};
        args.insert(args.end(), more.begin(), more.end());
        return GeneratedFamily::withLists(args);
    }

    ScratchDir dir;
};

TEST_F(SeededRunE2E, NamesItsOperatorsSavesItsSettingsAndResumes)
{
    const RunResult r =
        run(familyRun({"--seeded", "--localsearch", "--maxiter", "10", "--save", "run.state"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Option: seeded\n"), std::string::npos);
    EXPECT_NE(r.out.find("Evo: Collecting similar node candidates ...\n"), std::string::npos) << r.out;
    // The count and the kind are printed apart, and a worker's line may come between them.
    EXPECT_NE(r.out.find("Creating initial population of 16 agents "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" (Seeded) ..."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("OP: SEEDED)"), std::string::npos);
    const size_t stats = r.out.find("Round 10, OP statistics: \n1-");
    ASSERT_NE(stats, std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", RNDMUT3: ", stats), std::string::npos);
    EXPECT_NE(r.out.find(", SEEDED: ", stats), std::string::npos);
    EXPECT_NE(r.out.find(", LOCALSRCH: ", stats), std::string::npos);
    EXPECT_NE(r.out.find("\nSHUFGRD:\t0\t0\nLOCALSRCH:\t", stats), std::string::npos) << r.out;

    const std::string state = readFile(dir.file("run.state"));
    EXPECT_NE(state.find("V seededInit 1\n"), std::string::npos);
    EXPECT_NE(state.find("V localSearchShare 0.5\n"), std::string::npos);
    EXPECT_EQ(state.find("localSearchMoves"), std::string::npos);  // the defaults are not written
    EXPECT_EQ(state.find("seededPolishMoves"), std::string::npos);

    // The resumed run takes its settings from the state file: it makes local search offspring
    // and builds no new population.
    const RunResult resumed = run(
        {"--resume", dir.file("run.state"), "--maxiter", "10", "--threads", "2", "--no-workfiles"}, dir.path());
    ASSERT_EQ(resumed.status, 0) << resumed.out;
    EXPECT_EQ(resumed.out.find("Creating initial population"), std::string::npos);
    EXPECT_NE(resumed.out.find("\nLOCALSRCH:\t"), std::string::npos);
}

// --recommended is --seeded --localsearch with the constructed agents polished, at least eight
// in whole waves, moves of the first network's nodes and of several networks' nodes at once,
// which the state file keeps.
TEST_F(SeededRunE2E, RecommendedPolishesTheConstructedAgents)
{
    const RunResult r = run(familyRun({"--recommended", "--maxiter", "2", "--save", "run.state"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" (Seeded) ..."), std::string::npos) << r.out;
    const std::string state = readFile(dir.file("run.state"));
    for (const char* line : {"V seededInit 1\n", "V localSearchShare 0.5\n", "V seededPolishMoves 100\n",
                             "V seededPolishRounds 3\n", "V localSearchFirstGroup 1\n", "V seededAgents 8\n",
                             "V localSearchGroupShare 0.3\n"})
        EXPECT_NE(state.find(line), std::string::npos) << line;
}

TEST_F(SeededRunE2E, RunsWithoutTheSettingsKeepTheirStateAndStatistics)
{
    const RunResult r = run(familyRun({"--maxiter", "10", "--save", "run.state"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" (Random) ..."), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("SEEDED"), std::string::npos);
    EXPECT_EQ(r.out.find("LOCALSRCH"), std::string::npos);
    EXPECT_EQ(r.out.find("Collecting similar node candidates"), std::string::npos);
    const std::string state = readFile(dir.file("run.state"));
    for (const char* key : {"seededInit", "localSearchShare", "localSearchMoves", "seededPolishMoves", "seededPolishRounds",
                            "localSearchFirstGroup", "localSearchGroupShare", "seededAgents", "seededSweeps",
                            "localSearchMatchingShare", "randomSeed"})
        EXPECT_EQ(state.find(key), std::string::npos) << key;
}

TEST_F(SeededRunE2E, ConfigurationKeysAreCheckedLikeEveryOther)
{
    const RunResult r = run(familyRun({"--maxiter", "1", "--no-save", "-c", "localSearchMoves=many"}), dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("UserSettings: localSearchMoves: \"many\" is refused, the value must be a whole number from 1 "
                         "to 1000000\n"),
              std::string::npos)
        << r.err;
}

// A seeded construction of many seconds (16 agents on one thread) under --maxsecs 1: the
// constructions stop at the time limit and the run ends after a round or a few, with its files
// written; the agents cut short are whole alignments, which a resume loads.
TEST(SeededTimeLimitE2E, MaxsecsEndsTheSeededConstruction)
{
    ScratchDir dir;
    const RunResult family = runTool(
        KORVEL_GEN_BINARY, {"--out", ".", "--networks", "3", "--nodes", "1500", "--seed", "4", "--quiet"}, dir);
    ASSERT_EQ(family.status, 0) << family.err;
    const RunResult r = run(GeneratedFamily::withLists({"--recommended", "--seed", "1", "--maxsecs", "1", "--pop",
                                                        "40", "--threads", "1", "--no-workfiles", "--save",
                                                        "run.state"}),
                            dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nEvo: the time limit \\(--maxsecs\\) ended the seeded "
                                                    "construction early: ([1-9]|1[0-6]) of its 16 agents are "
                                                    "unfinished\n")))
        << r.out;
    EXPECT_NE(r.out.find("Done, abort criterion reached after "), std::string::npos) << r.out;
    EXPECT_NE(readFile(dir.file("run.state.mmapping")).find("## Global score             = 0."), std::string::npos);
    EXPECT_NE(readFile(dir.file("run.state")).find("\nAGENT_MAPPING_3   "), std::string::npos);
    const RunResult resumed =
        run({"--resume", "run.state", "--maxiter", "1", "--threads", "2", "--no-save"}, dir.path());
    ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
    EXPECT_EQ(resumed.err.find("AGENT_MAPPING"), std::string::npos) << resumed.err;
    EXPECT_NE(resumed.out.find("=== Loaded state ===\n"), std::string::npos);
    EXPECT_EQ(resumed.out.find("Creating initial population"), std::string::npos) << resumed.out;
}

} // namespace
