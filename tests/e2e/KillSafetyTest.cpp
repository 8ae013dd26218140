// Interrupted and killed runs: whatever moment the run ends at, the state file on disk is
// complete and can be resumed. The runs align a pair of networks made by korvel-gen as large as
// the benchmark pairs (1000 nodes, about 2000 edges each), so that a save of a few hundred agents
// lasts long enough (about 100 ms) for the kill moments below to fall into it.
#include <csignal>
#include <regex>

#include <gtest/gtest.h>

#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

const unsigned NODES = 1000;

// A complete state file: iteration line first, the preparation, and whole agents to the end.
void expectCompleteState(const std::string& path, unsigned groups)
{
    const std::string text = readFile(path);
    ASSERT_FALSE(text.empty()) << path;
    EXPECT_EQ(text.rfind("ITERATIONS ", 0), 0u);
    EXPECT_NE(text.find("\nPREPARE\n"), std::string::npos);
    ASSERT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = splitLines(text);
    EXPECT_EQ(lines.back().rfind("AGENT_LASTOPERATOR ", 0), 0u) << lines.back();
    const size_t agents = countOf(text, "\nAGENT_LASTOPERATOR ");
    EXPECT_GT(agents, 0u);
    EXPECT_EQ(countOf(text, "\nAGENT_MAPPING_"), agents * groups);
}

// Resumes the file for one round without saving it; returns the iteration count it stood at.
unsigned expectResumable(const ScratchDir& dir, const std::string& file)
{
    const RunResult r = run({"--resume", file, "--maxiter", "1", "--no-save", "--threads", "2"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("=== Loaded state ===\n"), std::string::npos);
    EXPECT_EQ(r.err.find("Failed to exec"), std::string::npos) << r.err;
    std::smatch m;
    EXPECT_TRUE(std::regex_search(r.out, m, std::regex("Done round #([0-9]+),")));
    return m.empty() ? 0 : unsigned(std::stoul(m[1])) - 1;
}

// Each test runs in dir, which holds the generated pair net1.el and net2.el.
class KillSafetyE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        const RunResult r = runTool(
            KORVEL_GEN_BINARY, {"--out", ".", "--networks", "2", "--nodes", std::to_string(NODES), "--seed", "1", "--quiet"},
            dir);
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // A fresh run on the pair.
    static std::vector<std::string> pairRun(const std::vector<std::string>& more, const char* pop = "40")
    {
        std::vector<std::string> args = {"--grnum", "2", "--groups", "net1", "net2", "--edgelist", "net1", "net1.el",
                                         "--edgelist", "net2", "net2.el", "--pop", pop, "--threads", "2"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    ScratchDir dir;
};

TEST_F(KillSafetyE2E, InterruptMidRunSavesAResumableState)
{
    RunOptions options;
    options.cwd = dir.path();
    options.signalsOn = {{"Done round #3,", SIGINT}};
    const RunResult r = run(pairRun({"--save", "run.state"}), options);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Caught exit signal... going to save state.\n"), std::string::npos);

    std::string::const_iterator from = r.out.begin();
    std::smatch m;
    unsigned rounds = 0, alive = 0;
    while (std::regex_search(from, r.out.end(), m, std::regex("Done round #([0-9]+), ([0-9]+) agents alive"))) {
        rounds = unsigned(std::stoul(m[1]));
        alive = unsigned(std::stoul(m[2]));
        from = m.suffix().first;
    }
    expectCompleteState(dir.file("run.state"), 2);
    const std::string state = readFile(dir.file("run.state"));
    EXPECT_EQ(state.rfind("ITERATIONS " + std::to_string(rounds) + "\n", 0), 0u);
    EXPECT_EQ(countOf(state, "\nAGENT_LASTOPERATOR "), alive);
    // Result files are complete too: one mapping line per position after the header.
    const std::vector<std::string> mapping = splitLines(readFile(dir.file("run.state.mmapping")));
    ASSERT_GT(mapping.size(), NODES);
    EXPECT_EQ(mapping.size() - NODES, size_t(std::count_if(mapping.begin(), mapping.end(), [](const std::string& l) {
                                         return l.rfind("##", 0) == 0;
                                     })));
    EXPECT_EQ(expectResumable(dir, "run.state"), rounds);
}

// The second interrupt comes while the round that the first one lets finish still runs (a round
// of 400 agents on these networks takes far longer than the signal's way), before any save.
TEST_F(KillSafetyE2E, SecondInterruptEndsAtOnceWithoutSaving)
{
    RunOptions options;
    options.cwd = dir.path();
    // The first interrupt lands as the first round starts, so the second one arrives while that
    // round is still being computed, well before any save could begin: the round of 12000 agents
    // takes about 1.5 s, longer than a loaded machine takes to pass the second signal on.
    options.signalsOn = {{"Doing some evolution...", SIGINT}, {"Caught exit signal", SIGINT}};
    const RunResult r = run(pairRun({"--save", "run.state"}, "12000"), options);
    EXPECT_EQ(r.termSignal, SIGTERM) << r.out;
    EXPECT_NE(r.out.find("Caught exit signal... going to save state.\nExit forced, state not saved, bye!\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Saving state"), std::string::npos);
    EXPECT_FALSE(fileExists(dir.file("run.state")));
}

TEST_F(KillSafetyE2E, KillDuringAutosavesLeavesACompleteEarlierState)
{
    // Each run is killed at one of a spread of moments after an autosave begins: while the agents
    // are serialised, while the temporary is written and synced, around the rename, and in the
    // round that follows. The first run lets its first autosave through, so that there is a state
    // to keep; each later one resumes the state the run before it left and is killed in its first
    // autosave.
    const unsigned delaysMs[] = {0, 70, 85, 100, 115, 130, 250};
    unsigned lastIteration = 0;
    bool first = true;
    for (unsigned delay : delaysMs) {
        RunOptions options;
        options.cwd = dir.path();
        options.signalsOn = {{"ProgramState: Saving state to", SIGKILL, delay}};
        if (first)
            options.signalsOn.insert(options.signalsOn.begin(), {"State saved.", 0});
        const std::vector<std::string> args =
            first ? pairRun({"--save", "run.state", "--autosave", "1"}, "200")
                  : std::vector<std::string>{"--resume", "run.state", "--autosave", "1", "--threads", "2"};
        const RunResult r = run(args, options);
        EXPECT_EQ(r.termSignal, SIGKILL) << delay << " ms\n" << r.out;
        expectCompleteState(dir.file("run.state"), 2);
        const unsigned at = expectResumable(dir, "run.state");
        EXPECT_GE(at, lastIteration) << delay << " ms";
        lastIteration = at;
        first = false;
    }
}

} // namespace
