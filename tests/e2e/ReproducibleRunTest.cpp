// Runs with --seed, through the binary, on a family made by korvel-gen: the thread count does
// not change what a seeded run writes, and a saved and resumed run writes what an uninterrupted
// one does.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/GeneratedFamily.h"
#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

// The lines that describe the run rather than its result: when and how long it ran, on how many
// threads, the iteration limit of its last start and whether its agents at rest kept their
// position scores.
bool describesTheRun(const std::string& line)
{
    for (const char* prefix : {"## Time stamp:", "## Running time (sec):", "## Threads:", "## Max iterations:",
                               "RUNTIMESECS ", "V releasePositionScores ", "V sharePositionScores "})
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

std::vector<std::string> resultLines(const std::string& file)
{
    std::vector<std::string> kept;
    for (const std::string& line : splitLines(readFile(file)))
        if (!describesTheRun(line))
            kept.push_back(line);
    return kept;
}

class ReproducibleRunE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(GeneratedFamily::write(dir, error)) << error;
    }

    // Seeded construction (three sweeps), polished, local search (the first network's nodes moving
    // too, two networks' nodes at once, and a network reassigned by a matching), region transplant
    // and difference search: every kind of job draws, as do the operators. A seeded run builds as
    // many agents whatever the thread count, so seededAgents changes nothing.
    static std::vector<std::string> familyRun(const std::vector<std::string>& more)
    {
        std::vector<std::string> args = {"--pop", "16", "--seeded", "--localsearch", "--transplant",
                                         "--difference-search", "-c",
                                         "seededPolishMoves=20", "-c", "seededPolishRounds=2", "-c",
                                         "localSearchFirstGroup=1", "-c", "localSearchGroupShare=0.3", "-c",
                                         "seededSweeps=3", "-c", "seededAgents=5", "-c", "localSearchMatchingShare=0.2",
                                         "-c", "weightGED=0.5",
                                         "-c", "weightSeqSim=0.3333333333", "-c", "maxHealthDrop=7",
                                         "--seed", "7", "--no-workfiles"};
        args.insert(args.end(), more.begin(), more.end());
        return GeneratedFamily::withLists(args);
    }

    void expectSameFiles(const std::string& a, const std::string& b) const
    {
        for (const char* suffix : {"", ".mmapping", ".edges", ".tsv"}) {
            const std::vector<std::string> first = resultLines(dir.file(a + suffix));
            ASSERT_GT(first.size(), 1u) << a << suffix;
            EXPECT_EQ(first, resultLines(dir.file(b + suffix))) << a << suffix << " against " << b << suffix;
        }
    }

    ScratchDir dir;
};

TEST_F(ReproducibleRunE2E, OneAndFourThreadsWriteTheSameFiles)
{
    const RunResult one = run(familyRun({"--threads", "1", "--maxiter", "20", "--save", "one.state"}), dir.path());
    ASSERT_EQ(one.status, 0) << one.out;
    const RunResult four = run(familyRun({"--threads", "4", "--maxiter", "20", "--save", "four.state"}), dir.path());
    ASSERT_EQ(four.status, 0) << four.out;
    expectSameFiles("one.state", "four.state");
    const std::string state = readFile(dir.file("one.state"));
    EXPECT_NE(state.find("V randomSeed 7\n"), std::string::npos);
    // Written exactly, so that the resumed run computes with the same weight.
    EXPECT_NE(state.find("V weightSeqSim 0.3333333333\n"), std::string::npos);
}

// With --adaptive too: the shares come from the population that the state file holds; with
// crossoverFreeTuples, the crossovers' other ranking comes back with the state's settings.
TEST_F(ReproducibleRunE2E, TenRoundsSavedAndResumedForTenMoreAreTwentyRounds)
{
    struct Mix {
        const char* how;
        std::vector<std::string> options;
        const char* stateLine;
    };
    const Mix mixes[] = {{"fixed mix", {}, nullptr},
                         {"adaptive", {"--adaptive"}, "V adaptiveShare 0.5\n"},
                         {"free tuples", {"-c", "crossoverFreeTuples=1"}, "V crossoverFreeTuples 1\n"}};
    for (const Mix& mix : mixes) {
        const std::string how = mix.how;
        std::vector<std::string> whole = {"--threads", "3", "--maxiter", "20", "--save", "whole.state"};
        std::vector<std::string> first = {"--threads", "2", "--maxiter", "10", "--save", "split.state"};
        whole.insert(whole.end(), mix.options.begin(), mix.options.end());
        first.insert(first.end(), mix.options.begin(), mix.options.end());
        const RunResult a = run(familyRun(whole), dir.path());
        ASSERT_EQ(a.status, 0) << how << a.out;
        const RunResult b = run(familyRun(first), dir.path());
        ASSERT_EQ(b.status, 0) << how << b.out;
        // The seed and the settings come from the state file.
        const RunResult rest =
            run({"--resume", "split.state", "--threads", "4", "--maxiter", "10", "--no-workfiles"}, dir.path());
        ASSERT_EQ(rest.status, 0) << how << rest.out;
        EXPECT_EQ(rest.out.find("Creating initial population"), std::string::npos) << rest.out;
        expectSameFiles("whole.state", "split.state");
        if (mix.stateLine) {
            EXPECT_NE(readFile(dir.file("split.state")).find(mix.stateLine), std::string::npos) << how;
        }
    }
}

// Agents at rest that share blocks of their position scores, or give them back and compute
// them again, read the scores they computed: the run writes what a run whose agents keep their
// own does, in each form of the cache, saved and resumed too.
TEST_F(ReproducibleRunE2E, SharingOrGivingPositionScoresBackChangesNoResult)
{
    struct Way {
        std::vector<std::string> options;
        const char* stateLine;
    };
    const Way ways[] = {{{"-c", "sharePositionScores=1"}, "V sharePositionScores 1\n"},
                        {{"-c", "releasePositionScores=1"}, "V releasePositionScores 1\n"}};
    for (const char* form : {"weightPairsum=0", "weightPairsum=1", "compactPositionScores=1"}) {
        std::vector<std::string> kept = {"-c", form, "--threads", "3", "--maxiter", "20", "--save", "kept.state"};
        const RunResult a = run(familyRun(kept), dir.path());
        ASSERT_EQ(a.status, 0) << form << a.out;
        for (const Way& way : ways) {
            std::vector<std::string> other = {"-c", form, "--threads", "2", "--maxiter", "10", "--save", "other.state"};
            other.insert(other.end(), way.options.begin(), way.options.end());
            const RunResult b = run(familyRun(other), dir.path());
            ASSERT_EQ(b.status, 0) << form << b.out;
            if (way.stateLine) {
                EXPECT_NE(readFile(dir.file("other.state")).find(way.stateLine), std::string::npos) << form;
            }
            const RunResult rest =
                run({"--resume", "other.state", "--threads", "4", "--maxiter", "10", "--no-workfiles"}, dir.path());
            ASSERT_EQ(rest.status, 0) << form << rest.out;
            expectSameFiles("kept.state", "other.state");
        }
    }
}

// A run killed right after an autosave holds the rounds its ITERATIONS line counts: resumed, it
// continues as the uninterrupted run.
TEST_F(ReproducibleRunE2E, AnAutosaveResumedIsTheUninterruptedRun)
{
    RunOptions killed;
    killed.cwd = dir.path();
    killed.signalsOn = {{"State saved.", SIGKILL}};
    const RunResult first =
        run(familyRun({"--threads", "2", "--maxiter", "1000000", "--autosave", "1", "--save", "split.state"}), killed);
    ASSERT_EQ(first.termSignal, SIGKILL) << first.out;
    const std::string saved = readFile(dir.file("split.state"));
    ASSERT_EQ(saved.rfind("ITERATIONS ", 0), 0u) << saved.substr(0, 40);
    const unsigned rounds = unsigned(std::stoul(saved.substr(11)));
    ASSERT_GT(rounds, 0u);

    const RunResult whole = run(
        familyRun({"--threads", "3", "--maxiter", std::to_string(rounds + 5), "--save", "whole.state"}), dir.path());
    ASSERT_EQ(whole.status, 0) << whole.out;
    const RunResult rest =
        run({"--resume", "split.state", "--threads", "4", "--maxiter", "5", "--no-workfiles"}, dir.path());
    ASSERT_EQ(rest.status, 0) << rest.out;
    expectSameFiles("whole.state", "split.state");
}

TEST_F(ReproducibleRunE2E, ASeedThatIsNoNumberIsACommandLineError)
{
    for (const char* seed : {"x12", "12x", "4294967296"}) {
        const RunResult r = run({"--seed", seed, "--grnum", "2"}, dir.path());
        EXPECT_EQ(r.status, 2) << seed;
        EXPECT_NE(r.err.find(std::string("Error: option 'seed': \"") + seed +
                             "\" is refused, the value must be a whole number from 0 to 4294967295\n"),
                  std::string::npos)
            << r.err;
    }
}

} // namespace
