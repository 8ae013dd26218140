// scripts/plot-log end to end: its command-line and input errors, with and without gnuplot on
// the PATH, and a PNG drawn from a statistics log.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

const std::string kPlotLog = std::string(KORVEL_TEST_DATA_DIR) + "/../scripts/plot-log";

// A two-network log as korvel writes it, with a second run resumed onto the same file.
const char* const kLog =
    "# Log opened: 2026-01-01_10-00-00\n"
    "# Iteration\tnormGEDScore\tTimesSecs\tglobalEC\tglobalPS\tglobalRawGED\tglobalRawGEDPartial"
    "\tnormGED_{1,2}\tEC_{1,2}\n"
    "0\t0.900000\t0\t0.100000\t0.500000\t40\t0\t0.900000\t0.100000\n"
    "1\t0.850000\t1\t0.150000\t0.480000\t36\t0\t0.850000\t0.150000\n"
    "# Log opened: 2026-01-01_11-00-00\n"
    "# Iteration\tnormGEDScore\tTimesSecs\tglobalEC\tglobalPS\tglobalRawGED\tglobalRawGEDPartial"
    "\tnormGED_{1,2}\tEC_{1,2}\n"
    "2\t0.800000\t2\t0.200000\t0.470000\t32\t0\t0.800000\t0.200000\n";

std::string searchPath()
{
    const char* path = getenv("PATH");
    return path ? path : "";
}

// The full path of an executable found on the PATH, or "".
std::string onPath(const std::string& tool)
{
    std::istringstream dirs(searchPath());
    for (std::string d; std::getline(dirs, d, ':');)
        if (!d.empty() && access((d + "/" + tool).c_str(), X_OK) == 0)
            return d + "/" + tool;
    return "";
}

TEST(PlotLog, RejectsBadCommandLinesAndInputsWithOrWithoutGnuplot)
{
    ScratchDir dir;
    dir.write("header.log", "# Log opened: 2026-01-01_10-00-00\n# Iteration\tnormGEDScore\n");
    dir.write("other.txt", "1 2 3\n");
    dir.write("run.log", kLog);
    // A PATH with the tools the script checks its input with, and no gnuplot.
    const std::string bare = dir.file("bin");
    ASSERT_EQ(mkdir(bare.c_str(), 0755), 0);
    for (const std::string tool : {"grep", "awk"}) {
        const std::string found = onPath(tool);
        ASSERT_FALSE(found.empty()) << tool;
        ASSERT_EQ(symlink(found.c_str(), (bare + "/" + tool).c_str()), 0) << tool;
    }
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::string usage = "usage: scripts/plot-log LOGFILE OUT.png";
    const Case cases[] = {
        {{}, 2, usage},
        {{"header.log"}, 2, usage},
        {{"header.log", "a.png", "b.png"}, 2, usage},
        {{"missing.log", "a.png"}, 1, "plot-log: cannot read 'missing.log'"},
        {{".", "a.png"}, 1, "plot-log: cannot read '.'"},
        {{"header.log", "a.png"}, 1, "plot-log: 'header.log' holds no data lines"},
        {{"other.txt", "a.png"}, 1, "plot-log: 'other.txt' is not a korvel statistics log"},
    };
    const auto plotLog = [&](const std::string& path, const std::vector<std::string>& args) {
        std::vector<std::string> line = {"PATH=" + path, kPlotLog};
        line.insert(line.end(), args.begin(), args.end());
        return runTool("/usr/bin/env", line, dir);
    };
    for (const std::string& path : {searchPath(), bare}) {
        SCOPED_TRACE("PATH=" + path);
        for (const Case& c : cases) {
            const RunResult r = plotLog(path, c.args);
            EXPECT_EQ(r.status, c.status) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            EXPECT_EQ(readFile(dir.file("a.png")), "");
        }
    }
    const RunResult good = plotLog(bare, {"run.log", "a.png"});
    EXPECT_EQ(good.status, 1);
    EXPECT_EQ(good.err, "plot-log: gnuplot is missing; install the Debian package gnuplot-nox\n");
    EXPECT_EQ(readFile(dir.file("a.png")), "");
}

// scripts/setup installs gnuplot, so a missing one is a broken setup rather than a reason to skip.
TEST(PlotLog, DrawsResumedLogAsPng)
{
    ASSERT_FALSE(onPath("gnuplot").empty()) << "gnuplot is missing: scripts/setup installs gnuplot-nox";
    ScratchDir dir;
    dir.write("run.log", kLog);
    const RunResult ok = runTool(kPlotLog, {"run.log", "run.png"}, dir);
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(readFile(dir.file("run.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");

    const RunResult noDir = runTool(kPlotLog, {"run.log", "missing/run.png"}, dir);
    EXPECT_EQ(noDir.status, 1);
    EXPECT_NE(noDir.err.find("plot-log: gnuplot could not draw 'missing/run.png'"), std::string::npos) << noDir.err;
}

} // namespace
