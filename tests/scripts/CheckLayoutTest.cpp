// scripts/check-layout end to end: a tree that keeps the layout passes, and each kind of fault
// (an upward include, a folder outside the layout, a circle of files, a long file) is named.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

const std::string kCheckLayout = std::string(KORVEL_TEST_DATA_DIR) + "/../scripts/check-layout";

// A source tree written from pairs of relative path and content; check() starts the script through
// env, which looks python3 up on the PATH.
struct Tree {
    ScratchDir dir;
    explicit Tree(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& f : files) {
            // Only the first path component is created, so files sit one folder deep:
            // "util/Text.h" makes "util". For a second file of the same folder mkdir fails because
            // it exists, which does no harm.
            mkdir(dir.file(f.first.substr(0, f.first.find('/'))).c_str(), 0755);
            dir.write(f.first, f.second);
        }
    }
    RunResult check() const { return runTool("/usr/bin/env", {"python3", kCheckLayout, dir.path()}, dir); }
};

TEST(CheckLayout, PassesALayeredTree)
{
    const Tree tree({{"util/Text.h", "#pragma once\n#include <string>\n"},
                     {"model/Agent.h", "#include \"util/Text.h\"\n#include \"model/Pair.h\"\n"},
                     {"model/Pair.h", "#pragma once\n"},
                     {"model/Agent.cpp", "#include \"model/Agent.h\"\n"}});
    // Four files make three units, as Agent.h and Agent.cpp share one. Two includes count, Agent
    // to Text and Agent to Pair; the system header and Agent.cpp's own header do not.
    const RunResult r = tree.check();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "check-layout: 3 units, 2 includes, 0 faults\n");
}

TEST(CheckLayout, NamesEveryFault)
{
    // The circle closes only when a header and its source are taken as one unit: Agent.h includes
    // Pair.h, and Pair.cpp includes Agent.h.
    const Tree tree({{"util/Text.cpp", "#include \"util/Text.h\"\n\n#include \"model/Agent.h\"\n"},
                     {"util/Text.h", "#pragma once\n"},
                     {"model/Agent.h", "#include \"model/Pair.h\"\n"},
                     {"model/Pair.cpp", "#include \"model/Agent.h\"\n"},
                     {"extra/Odd.h", "#pragma once\n"},
                     {"control/Long.cpp", std::string(601, '\n')}});
    const RunResult r = tree.check();
    EXPECT_EQ(r.status, 1);
    for (const char* fault : {"util/Text.cpp:3: includes model/Agent, which is not below util\n",
                              "extra/Odd: folder 'extra' has no place in the layout\n",
                              "circle of files: model/Agent model/Pair\n",
                              "control/Long.cpp: 601 lines (at most 600)\n"})
        EXPECT_NE(r.out.find(fault), std::string::npos) << fault << "in:\n" << r.out;
}

} // namespace
