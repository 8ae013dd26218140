/*
 * Runs the real binary on three groups, loads the state file it saved into objects built here, and
 * saves it again. In between, the agents held by AgentMgr are compared with the lines of the first
 * file; at the end the two files are compared line by line. The solver and its agent manager have
 * to be linked to the state before Load, because the agent lines are handed to the solver as they
 * are read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "control/ProgramState.h"
#include "evolution/Evolution.h"
#include "model/AgentMgr.h"
#include "model/MatchingAgent.h"
#include "support/Console.h"
#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

const std::string FIXTURES = std::string(KORVEL_TEST_DATA_DIR) + "/e2e/fixtures/";

// Tells the two lines whose values may differ after a reload: the running time depends on the
// clock, and the last operator is 0 in a loaded agent. The caller still compares their names.
bool ignoredOnReload(const std::string& line)
{
    return line.rfind("RUNTIMESECS ", 0) == 0 || line.rfind("AGENT_LASTOPERATOR ", 0) == 0;
}

// Default stream formatting gives six significant digits, so 0.123456789 becomes 0.123457. The
// health is compared in this form because the file holds no more digits.
std::string formatG(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// A run of three groups saved by the binary, loaded here into fresh objects and saved again.
TEST(StateRoundTrip, ThreeGroupsSaveLoadSave)
{
    ScratchDir dir;
    const RunResult run = runKorvel({"--grnum", "3", "--groups", "a", "b", "c", "--edgelist", "a",
                                     FIXTURES + "net_a.el", "--edgelist", "b", FIXTURES + "net_b.el", "--edgelist",
                                     "c", FIXTURES + "net_c.el", "--pop", "6", "--maxiter", "4", "-c",
                                     "weightPairsum=0.3", "--save", "first.state", "--threads", "2"},
                                    dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    const std::vector<std::string> saved = splitLines(readFile(dir.file("first.state")));

    ProgramState state(nullptr);
    state._userSettings.noWorkfiles = 1;
    Evo evo(state._dataHolder, nullptr);
    AgentMgr mgr(state._dataHolder);
    evo.Link(mgr);
    state._solver = &evo;
    korvel_test::startCapture();
    const bool loaded = state.Load(dir.file("first.state"));
    const std::string loadOut = korvel_test::stopCapture();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loadOut.find("Failed to exec"), std::string::npos) << loadOut;

    EXPECT_EQ(state._registry.groupNames, (std::vector<std::string>{"a", "b", "c"}));
    // Was given with -c in the first run, so here it can come only from the settings section of
    // the file.
    EXPECT_EQ(state._userSettings.weightPairsum, 0.3);
    EXPECT_EQ(state._iteration, 4u);

    // The agents, in file order, with their mappings, lives and healths.
    size_t agent = 0, group = 0;
    for (const std::string& line : saved) {
        if (line.rfind("AGENT_MAPPING_", 0) == 0) {
            // Checked at the mapping lines because they open an agent; the lines behind them index
            // the same one.
            ASSERT_LT(agent, mgr.agents().size());
            std::ostringstream ids;
            for (uint32_t id : mgr.agents()[agent]->mappings()[group].ids)
                ids << id << ' ';
            // Groups count from 1 in the file and from 0 here. Every id is followed by a blank,
            // the last one too.
            EXPECT_EQ(line, "AGENT_MAPPING_" + std::to_string(group + 1) + "   " + ids.str());
            ++group;
        } else if (line.rfind("AGENT_LIFE ", 0) == 0) {
            EXPECT_EQ(line, "AGENT_LIFE " + std::to_string(mgr.agents()[agent]->life));
        } else if (line.rfind("AGENT_HEALTH ", 0) == 0) {
            EXPECT_EQ(line, "AGENT_HEALTH " + formatG(mgr.agents()[agent]->health));
        } else if (line.rfind("AGENT_LASTOPERATOR ", 0) == 0) {
            EXPECT_EQ(mgr.agents()[agent]->lastOperator, 0);
            ++agent;
            group = 0;
        }
    }
    // Without any agent line the loop above would have checked nothing.
    EXPECT_GT(agent, 0u);
    EXPECT_EQ(agent, mgr.agents().size());

    state._startTime = int64_t(time(nullptr));
    korvel_test::startCapture();
    const bool resaved = state.SaveState(dir.file("second.state"));
    korvel_test::stopCapture();
    ASSERT_TRUE(resaved);
    const std::vector<std::string> again = splitLines(readFile(dir.file("second.state")));
    // Must hold before the loop, which indexes both files with the same number.
    ASSERT_EQ(again.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        if (ignoredOnReload(saved[i]))
            EXPECT_EQ(saved[i].substr(0, saved[i].find(' ')), again[i].substr(0, again[i].find(' '))) << i;
        else
            EXPECT_EQ(again[i], saved[i]) << "line " << i + 1;
    }
    // The manager is declared after the solver and so is destroyed before it; the link is ended
    // while both exist.
    evo.Unlink();
}

} // namespace
