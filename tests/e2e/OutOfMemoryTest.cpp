// A run that the memory cannot hold, through the binary under an address-space limit: it is told
// before preparation, ends with a message and exit status 1 instead of an abort, and leaves the
// files of its last save as they were.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

std::string quoted(const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& a : args)
        line += " '" + a + "'";
    return line;
}

TEST(OutOfMemoryE2E, ReportsWhatTheRunNeedsAndKeepsTheLastSave)
{
    ScratchDir dir;
    ASSERT_EQ(runTool(KORVEL_GEN_BINARY, {"--out", ".", "--networks", "2", "--nodes", "4000", "--seed", "2", "--quiet"}, dir)
                  .status,
              0);
    const std::vector<std::string> pair = {"--grnum",    "2",    "--groups", "net1",      "net2",    "--edgelist",
                                           "net1",       "net1.el", "--edgelist", "net2", "net2.el", "--threads",
                                           "1",          "--no-workfiles"};
    std::vector<std::string> first = pair;
    first.insert(first.end(), {"--pop", "4", "--maxiter", "1", "--save", "run.state"});
    ASSERT_EQ(run(first, dir.path()).status, 0);
    const std::string saved = readFile(dir.file("run.state"));

    // A population of 4,000 agents of 4,000 positions: far more than the limit, however small the
    // tables are.
    RunOptions limited;
    limited.binary = "/bin/sh";
    limited.cwd = dir.path();
    const RunResult r = runKorvel(
        {"-c", "ulimit -v 350000; exec " + std::string(KORVEL_BINARY) + quoted({"--resume", "run.state", "--maxiter", "2", "--threads", "1",
                                                                                 "-c", "maxAgents=4000"})},
        limited);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("ProgramState: WARNING: this run needs about [0-9.]+ GiB \\(tables "
                                                    "[0-9.]+ GiB, 18000 agents of [0-9.]+ MiB\\), [0-9.]+ GiB are "
                                                    "available\n")))
        << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("KORVEL: ERROR: out of memory while (preparing the tables|building "
                                                    "the initial population|making a round)\\. This run needs about [0-9.]+ GiB")))
        << r.err;
    EXPECT_NE(r.err.find("The files of the last save are kept.\n"), std::string::npos);
    EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(dir.file("run.state")), saved);
}

} // namespace
