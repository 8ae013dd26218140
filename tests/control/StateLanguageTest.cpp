#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "control/ProgramState.h"
#include "evolution/AlgoBase.h"
#include "support/Console.h"

namespace {

// A solver with no population that records the lines handed to it.
class RecordingSolver : public IProblemSolver {
public:
    void serialize(StateWriter&) override {}
    bool unserialize(const std::string& name, const std::string& args, unsigned) override
    {
        lines.push_back(name + "|" + args);
        return accept;
    }
    MatchingAgent* getBestAgent() const override { return nullptr; }
    void Init() override {}
    bool IsEmpty() const override { return true; }

    std::vector<std::string> lines;
    bool accept = true;
};

struct Exec {
    bool ok;
    std::string out;
};

Exec exec(ProgramState& state, const std::string& line)
{
    korvel_test::startCapture();
    const bool ok = state._ExecOneLine(line);
    return {ok, korvel_test::stopCapture()};
}

using Lines = std::list<std::string>;

TEST(StateLanguage, CommentsAndEmptyLinesDoNothing)
{
    ProgramState state(nullptr);
    for (const char* line : {"", "#", "# GRPNUM 3", "#GRPNUM 3"})
        EXPECT_EQ(exec(state, line).ok, true) << line;
    EXPECT_EQ(state._userSettings.groupCount, 0u);
    EXPECT_TRUE(state._manualList.empty());
}

TEST(StateLanguage, GroupCountAndNames)
{
    ProgramState state(nullptr);
    EXPECT_TRUE(exec(state, "GRPNUM 3").ok);
    const UserSettings& s = state._userSettings;
    EXPECT_EQ(s.groupCount, 3u);
    EXPECT_EQ(s.pairCount, 3u);
    EXPECT_EQ(s.subsetCount, 4u);
    EXPECT_EQ(state._registry.groupNames, (std::vector<std::string>{"", "", ""}));

    // Two names for three groups: the first is set, then the line fails.
    EXPECT_FALSE(exec(state, "GRPNAMES x y").ok);
    EXPECT_EQ(state._registry.groupNames, (std::vector<std::string>{"x", "", ""}));
    EXPECT_EQ(state._manualList, (Lines{"GRPNUM 3"}));

    // GRPNUM renames nothing but empties every name; the last name is the rest of the line.
    EXPECT_TRUE(exec(state, "GRPNUM 3").ok);
    EXPECT_TRUE(exec(state, "GRPNAMES a b c d").ok);
    EXPECT_EQ(state._registry.groupNames, (std::vector<std::string>{"a", "b", "c d"}));
    EXPECT_EQ(state._manualList, (Lines{"GRPNUM 3", "GRPNAMES a b c d"}));
}

TEST(StateLanguage, GroupCountOutOfRangeIsRefused)
{
    ProgramState state(nullptr);
    for (const char* n : {"0", "1", "33", "-4", "x"}) {
        const Exec e = exec(state, std::string("GRPNUM ") + n);
        EXPECT_FALSE(e.ok) << n;
        EXPECT_EQ(e.out, std::string("ProgramState: GRPNUM: The number of groups must be from 2 to 32, got \"") + n +
                             "\"\n");
    }
    EXPECT_EQ(state._userSettings.groupCount, 0u);
    EXPECT_TRUE(state._manualList.empty());
}

TEST(StateLanguage, GroupNamesWithoutGroupsRecordTheBareLine)
{
    ProgramState state(nullptr);
    EXPECT_TRUE(exec(state, "GRPNAMES a b").ok);
    EXPECT_EQ(state._manualList, (Lines{"GRPNAMES"}));
}

TEST(StateLanguage, SettingsIterationsAndRuntime)
{
    ProgramState state(nullptr);
    EXPECT_TRUE(exec(state, "V weightGED 0.25").ok);
    EXPECT_EQ(state._userSettings.weightGED, 0.25);
    EXPECT_TRUE(exec(state, "V maxAgents 17").ok);
    EXPECT_EQ(state._userSettings.maxAgents, 17u);

    const Exec unknown = exec(state, "V weightged 1");
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.out, "UserSettings::unserialize(): Unknown variable weightged = 1\n");
    EXPECT_FALSE(exec(state, "V weightGED").ok);

    EXPECT_TRUE(exec(state, "ITERATIONS 250").ok);
    EXPECT_EQ(state._iteration, 250u);
    EXPECT_TRUE(exec(state, "RUNTIMESECS 77").ok);
    EXPECT_EQ(state._runtimeSecsBefore, 77u);
    // Settings lines are not part of the manual list; their own lines are written at each save.
    EXPECT_TRUE(state._manualList.empty());
}

TEST(StateLanguage, SeqSimLineRestoresItsPairAndIsRecordedAgain)
{
    ProgramState state(nullptr);
    ASSERT_TRUE(exec(state, "GRPNUM 3").ok);
    const Exec e = exec(state, "SEQSIM 1 2 2 lists/b c.txt");
    EXPECT_TRUE(e.ok) << e.out;
    const UserSettings& s = state._userSettings;
    EXPECT_EQ(s.seqSimFiles, (std::vector<std::string>{"", "", "lists/b c.txt"}));
    EXPECT_EQ(s.seqSimFirstGroups, (std::vector<unsigned>{0, 0, 2}));
    EXPECT_EQ(state._manualList, (Lines{"GRPNUM 3", "SEQSIM 1 2 2 lists/b c.txt"}));
}

TEST(StateLanguage, MalformedDataLinesAreRefused)
{
    struct Case {
        const char* line;
        std::string out;
    };
    const Case cases[] = {
        {"SEQSIM 0 1 2 f", "ProgramState: SEQSIM: the first-column group 2 is not one of the pair's groups 0 and 1\n"},
        {"SEQSIM 1 0 0 f", "ProgramState: SEQSIM: the first group index must be below the second, got 1 and 0\n"},
        {"SEQSIM 0 3 0 f", "ProgramState: SEQSIM: group index 3 is out of range (3 groups)\n"},
        {"SEQSIM 0 1 f", ""},
        {"NTWSIF 3 net.sif", "ProgramState: NTWSIF: group index 3 is out of range (3 groups)\n"},
        {"NTWEDGELIST -1 net.el", "ProgramState: NTWEDGELIST: group index -1 is out of range (3 groups)\n"},
        {"NTWEDGELIST 1", ""},
        {"GRSIGS 9 g.sigs", "ProgramState: GRSIGS: group index 9 is out of range (3 groups)\n"},
        {"BLASTMTX 1 1 m.txt", "ProgramState: BLASTMTX: the first group index must be below the second, got 1 and 1\n"},
        {"BLASTMTX 0 5 m.txt", "ProgramState: BLASTMTX: group index 5 is out of range (3 groups)\n"},
        {"BLASTMTX 0 1", ""},
    };
    ProgramState state(nullptr);
    ASSERT_TRUE(exec(state, "GRPNUM 3").ok);
    for (const Case& c : cases) {
        const Exec e = exec(state, c.line);
        EXPECT_FALSE(e.ok) << c.line;
        EXPECT_EQ(e.out, c.out) << c.line;
    }
    EXPECT_EQ(state._manualList, (Lines{"GRPNUM 3"}));
    EXPECT_TRUE(state._userSettings.seqSimFiles.empty());
}

TEST(StateLanguage, OtherNamesGoToTheSolver)
{
    ProgramState state(nullptr);
    EXPECT_FALSE(exec(state, "AGENT_LIFE 3").ok);
    EXPECT_FALSE(exec(state, "Whatever").ok);

    RecordingSolver solver;
    state._solver = &solver;
    EXPECT_TRUE(exec(state, "AGENT_MAPPING_1   1 2 0 ").ok);
    EXPECT_TRUE(exec(state, "Whatever").ok);
    EXPECT_TRUE(exec(state, "grpnum 3").ok);  // names are case-sensitive
    solver.accept = false;
    EXPECT_FALSE(exec(state, "AGENT_HEALTH 5").ok);
    EXPECT_EQ(solver.lines,
              (std::vector<std::string>{"AGENT_MAPPING_1|  1 2 0 ", "Whatever|", "grpnum|3", "AGENT_HEALTH|5"}));
    EXPECT_EQ(state._userSettings.groupCount, 0u);
}

TEST(StateLanguage, RecordedLines)
{
    ProgramState state(nullptr);
    state.AddCmd("V", "a 1", true);
    state.AddCmd("V", "a 1", true);
    state.AddCmd("AGENT_LIFE", "3", false);
    EXPECT_EQ(state._preCommands, (Lines{"V a 1", "V a 1"}));
    EXPECT_EQ(state._postCommands, (Lines{"AGENT_LIFE 3"}));

    state._AddToManualList("NTW a");
    state._AddToManualList("NTW b");
    state._AddToManualList("NTW a");
    EXPECT_EQ(state._manualList, (Lines{"NTW a", "NTW b"}));
}

TEST(StateLanguage, CommandLineSettingTexts)
{
    ProgramState state(nullptr);
    EXPECT_TRUE(state.HandleCommandlineCmd("weightGED=0.5"));
    EXPECT_TRUE(state.HandleCommandlineCmd("k=a=b"));
    EXPECT_TRUE(state.HandleCommandlineCmd("empty="));
    EXPECT_FALSE(state.HandleCommandlineCmd("noequals"));
    EXPECT_FALSE(state.HandleCommandlineCmd("a =b"));
    EXPECT_EQ(state._cmdlineSettings, (Lines{"weightGED 0.5", "k a=b", "empty "}));
}

TEST(StateLanguage, PreparationRefusesUnusableSettings)
{
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> config;
        std::string out;
    };
    const Case cases[] = {
        {{}, {}, "ProgramState: No groups to align; set them with --grnum and --groups (or resume a state file that "
                 "does)\n"},
        {{"GRPNUM 2"}, {"weightGED=0"},
         "ProgramState: All final-score weights (weightPairsum, weightGED, weightGraphlets, weightNodeDist, "
         "weightSeqSim) are 0; at least one must be above 0 (weightSeqSim counts only with a --seqsim list)\n"},
        // Without a similarity list weightSeqSim is zeroed, so it cannot carry the score alone.
        {{"GRPNUM 2"}, {"weightGED=0", "weightSeqSim=1"},
         "ProgramState: All final-score weights (weightPairsum, weightGED, weightGraphlets, weightNodeDist, "
         "weightSeqSim) are 0; at least one must be above 0 (weightSeqSim counts only with a --seqsim list)\n"},
        {{"GRPNUM 2"}, {"maxAgents=0"}, "ProgramState: maxAgents is 0; the population needs at least one agent\n"},
        {{"GRPNUM 2"}, {"weightGraphlets=0.5", "bogus=1"},
         "UserSettings::unserialize(): Unknown variable bogus = 1\n"
         "ProgramState: Unknown command-line setting: \"bogus 1\"\n"},
        {{"GRPNUM 2"}, {"maxAgents=abc"},
         "WARNING: UserSettings failed to convert value 'abc'\n"
         "ProgramState: Unknown command-line setting: \"maxAgents abc\"\n"},
    };
    for (const Case& c : cases) {
        ProgramState state(nullptr);
        for (const std::string& line : c.lines)
            ASSERT_TRUE(exec(state, line).ok);
        for (const std::string& text : c.config)
            ASSERT_TRUE(state.HandleCommandlineCmd(text));
        const Exec e = exec(state, "PREPARE");
        EXPECT_FALSE(e.ok) << c.out;
        EXPECT_EQ(e.out, c.out);
        EXPECT_FALSE(state._dataHolder.ready);
        EXPECT_EQ(std::count(state._manualList.begin(), state._manualList.end(), "PREPARE"), 0);
    }
}

TEST(StopCriteria, LimitsCountFromTheStartOfThisProcess)
{
    ProgramState state(nullptr);
    UserSettings& s = state._userSettings;
    state._startTime = int64_t(time(nullptr));
    EXPECT_FALSE(state.IsDone());  // every criterion off

    // Resumed at 250 with --maxiter 100: done at 350.
    s.maxIterations = 100;
    state._iterationAtStart = 250;
    state._iteration = 349;
    EXPECT_FALSE(state.IsDone());
    state._iteration = 350;
    EXPECT_TRUE(state.IsDone());
    s.maxIterations = 0;

    // Strictly more than maxSeconds.
    s.maxSeconds = 10;
    state._startTime = int64_t(time(nullptr)) - 9;
    EXPECT_FALSE(state.IsDone());
    state._startTime = int64_t(time(nullptr)) - 12;
    EXPECT_TRUE(state.IsDone());
    EXPECT_GE(state.GetRunningTime(), 12u);
    s.maxSeconds = 0;

    // maxsame needs a solver.
    s.maxSameIterations = 5;
    state._sameCount = 5;
    EXPECT_FALSE(state.IsDone());
    RecordingSolver solver;
    state._solver = &solver;
    EXPECT_TRUE(state.IsDone());
    state._sameCount = 4;
    EXPECT_FALSE(state.IsDone());
}

TEST(StopCriteria, IterationsWithoutAgentsCountAsUnchanged)
{
    ProgramState state(nullptr);
    RecordingSolver solver;
    state._solver = &solver;
    state._userSettings.maxSameIterations = 3;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(state.IsDone());
        EXPECT_TRUE(state.NextIteration());
    }
    EXPECT_EQ(state._iteration, 3u);
    EXPECT_TRUE(state.IsDone());
}

} // namespace
