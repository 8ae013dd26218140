// scripts/plot-log end to end: its command-line and input errors, and a PNG drawn from a
// statistics log (skipped where gnuplot is not installed).
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quality/RunTool.h"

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

bool haveGnuplot()
{
    return std::system("command -v gnuplot >/dev/null 2>&1") == 0;
}

TEST(PlotLog, RejectsBadCommandLinesAndInputs)
{
    ScratchDir dir;
    dir.write("header.log", "# Log opened: 2026-01-01_10-00-00\n# Iteration\tnormGEDScore\n");
    dir.write("other.txt", "1 2 3\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{}, 2, "usage: scripts/plot-log LOGFILE OUT.png"},
        {{"header.log"}, 2, "usage: scripts/plot-log LOGFILE OUT.png"},
        {{"header.log", "a.png", "b.png"}, 2, "usage: scripts/plot-log LOGFILE OUT.png"},
        {{"missing.log", "a.png"}, 1, "plot-log: cannot read 'missing.log'"},
        {{".", "a.png"}, 1, "plot-log: cannot read '.'"},
        {{"header.log", "a.png"}, 1, "plot-log: 'header.log' holds no data lines"},
        {{"other.txt", "a.png"}, 1, "plot-log: 'other.txt' is not a korvel statistics log"},
    };
    for (const Case& c : cases) {
        const ToolRun r = runTool(kPlotLog, c.args, dir);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(readFile(dir.file("a.png")), "");
    }
}

TEST(PlotLog, DrawsResumedLogAsPng)
{
    if (!haveGnuplot())
        GTEST_SKIP() << "gnuplot is not installed";
    ScratchDir dir;
    dir.write("run.log", kLog);
    const ToolRun ok = runTool(kPlotLog, {"run.log", "run.png"}, dir);
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(readFile(dir.file("run.png")).substr(0, 8), "\x89PNG\r\n\x1a\n");

    const ToolRun noDir = runTool(kPlotLog, {"run.log", "missing/run.png"}, dir);
    EXPECT_EQ(noDir.status, 1);
    EXPECT_NE(noDir.err.find("plot-log: gnuplot could not draw 'missing/run.png'"), std::string::npos) << noDir.err;
}

} // namespace
