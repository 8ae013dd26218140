/*
 * Feeds ProgramState single command lines and command-line setting texts, and checks what each one
 * changes, prints and records. Most tests go through the exec helper, which pairs the result of
 * execOneLine with the captured output. The recurring rule is that a refused line returns false
 * and leaves both the fields and the manual list as they were, because that list is written into
 * the next state file and executed again on resume. RecordingSolver receives the names
 * ProgramState does not handle itself, and also serves the stop criteria, some of which need a
 * solver.
 */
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
        // The bar marks where the line was split, so blanks that stay in the arguments can be seen
        // in the expected text.
        lines.push_back(name + "|" + args);
        return accept;
    }
    MatchingAgent* getBestAgent() const override { return nullptr; }
    void Init() override {}
    bool IsEmpty() const override { return true; }

    std::vector<std::string> lines;
    // The answer given for every line. Lines are recorded before it is returned, so refused ones
    // are in the list as well.
    bool accept = true;
};

// Result of one executed line together with what it printed, so a test can tell a silent refusal
// from one with a message.
struct Exec {
    bool ok;
    std::string out;
};

Exec exec(ProgramState& state, const std::string& line)
{
    korvel_test::startCapture();
    // Kept in a variable so that the line has run before the capture ends.
    const bool ok = state.execOneLine(line);
    return {ok, korvel_test::stopCapture()};
}

using Lines = std::list<std::string>;

TEST(StateLanguage, CommentsAndEmptyLinesDoNothing)
{
    ProgramState state(nullptr);
    // The last two would set three groups if the marker were overlooked, with or without a blank
    // behind it.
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
    // Pair and subset counts are derived when GRPNUM runs; three groups make 3 * 2 / 2 = 3 pairs.
    EXPECT_EQ(s.pairCount, 3u);
    EXPECT_EQ(s.subsetCount, 4u);
    // Until GRPNAMES runs, each group has an empty name, so the list already has its final length.
    EXPECT_EQ(state._registry.groupNames, (std::vector<std::string>{"", "", ""}));

    EXPECT_TRUE(exec(state, "GRPNAMES a b c").ok);
    EXPECT_EQ(state._registry.groupNames, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(state._manualList, (Lines{"GRPNUM 3", "GRPNAMES a b c"}));
    // A state file resumed with the command line's input repeats both lines: nothing changes.
    EXPECT_TRUE(exec(state, "GRPNUM 3").ok);
    EXPECT_TRUE(exec(state, "GRPNAMES a b c").ok);
    EXPECT_EQ(state._registry.groupNames, (std::vector<std::string>{"a", "b", "c"}));
    // The repeated lines are accepted but not recorded twice; otherwise the list would grow with
    // every resume.
    EXPECT_EQ(state._manualList, (Lines{"GRPNUM 3", "GRPNAMES a b c"}));
}

// A group name is one word, unique, and the groups are counted and named once: anything else
// is refused and changes nothing.
TEST(StateLanguage, FaultyGroupLinesAreRefused)
{
    struct Case {
        // Lines that must succeed first; they set up the state which the faulty line must leave
        // alone.
        std::vector<std::string> before;
        std::string line;
        std::string out;
    };
    // Names are split at single blanks, so "a  b" holds three names, the middle one empty: with
    // two groups the count is wrong, with three the count fits and the empty name is refused. A
    // tab does not split, so "a\tb" is one name and fails the count for two groups. With "c" and
    // "d" added it passes the count for three and then fails the character check.
    const Case cases[] = {
        {{"GRPNUM 3"}, "GRPNAMES x y", "ProgramState: GRPNAMES: 2 group names for 3 groups\n"},
        {{"GRPNUM 3"}, "GRPNAMES a b c d", "ProgramState: GRPNAMES: 4 group names for 3 groups\n"},
        {{"GRPNUM 3"}, "GRPNAMES a b a", "ProgramState: GRPNAMES: group name \"a\" stands twice\n"},
        {{"GRPNUM 2"}, "GRPNAMES a\tb", "ProgramState: GRPNAMES: 1 group names for 2 groups\n"},
        {{"GRPNUM 3"}, "GRPNAMES a\tb c d",
         "ProgramState: GRPNAMES: group name \"a\tb\" is not one word of printable characters\n"},
        {{"GRPNUM 2"}, "GRPNAMES a  b", "ProgramState: GRPNAMES: 3 group names for 2 groups\n"},
        {{"GRPNUM 3"}, "GRPNAMES a  b", "ProgramState: GRPNAMES: group name \"\" is not one word of printable characters\n"},
        {{"GRPNUM 2"}, "GRPNAMES a \x01", "ProgramState: GRPNAMES: group name \"\x01\" is not one word of printable characters\n"},
        {{}, "GRPNAMES a b", "ProgramState: GRPNAMES: the group count is not set yet\n"},
        {{"GRPNUM 2", "GRPNAMES a b"}, "GRPNAMES c d", "ProgramState: GRPNAMES: the groups are named already\n"},
        {{"GRPNUM 2", "GRPNAMES a b"}, "GRPNUM 3", "ProgramState: GRPNUM: the group count is set already (2 groups)\n"},
    };
    for (const Case& c : cases) {
        ProgramState state(nullptr);
        for (const std::string& line : c.before)
            ASSERT_TRUE(exec(state, line).ok) << line;
        // Taken after the setup lines and before the faulty one, to be compared below.
        const std::vector<std::string> names = state._registry.groupNames;
        const Exec e = exec(state, c.line);
        EXPECT_FALSE(e.ok) << c.line;
        EXPECT_EQ(e.out, c.out) << c.line;
        EXPECT_EQ(state._registry.groupNames, names) << c.line;
        // Just the setup lines may be recorded; a refused line in the list would be saved and
        // would stop the next load.
        EXPECT_EQ(state._manualList, Lines(c.before.begin(), c.before.end())) << c.line;
    }
}

TEST(StateLanguage, GroupCountOutOfRangeIsRefused)
{
    ProgramState state(nullptr);
    // 33 is just past the upper end. 4294967298 is 2 above what 32 bits can count, so a parser
    // that wraps would take it for the legal count 2. " 2" and "+3" are forms that C library
    // number parsing accepts; here the value must be digits from its first character on.
    for (const char* n : {"0", "1", "33", "-4", "x", "2x", " 2", "+3", "4294967298"}) {
        const Exec e = exec(state, std::string("GRPNUM ") + n);
        EXPECT_FALSE(e.ok) << n;
        EXPECT_EQ(e.out, std::string("ProgramState: GRPNUM: The number of groups must be from 2 to 32, got \"") + n +
                             "\"\n");
    }
    EXPECT_EQ(state._userSettings.groupCount, 0u);
    EXPECT_TRUE(state._manualList.empty());
}

TEST(StateLanguage, SettingsIterationsAndRuntime)
{
    ProgramState state(nullptr);
    EXPECT_TRUE(exec(state, "V weightGED 0.25").ok);
    // 0.25 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(state._userSettings.weightGED, 0.25);
    EXPECT_TRUE(exec(state, "V maxAgents 17").ok);
    EXPECT_EQ(state._userSettings.maxAgents, 17u);

    // Setting names are case-sensitive: this differs from weightGED in its last three letters.
    const Exec unknown = exec(state, "V weightged 1");
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.out, "UserSettings::unserialize(): Unknown variable weightged = 1\n");
    // A name without a value is refused, not taken as an empty or zero value.
    EXPECT_FALSE(exec(state, "V weightGED").ok);

    EXPECT_TRUE(exec(state, "ITERATIONS 250").ok);
    EXPECT_EQ(state._iteration, 250u);
    EXPECT_TRUE(exec(state, "RUNTIMESECS 77").ok);
    EXPECT_EQ(state._runtimeSecsBefore, 77u);
    for (const char* line : {"ITERATIONS 5x", "ITERATIONS -1", "ITERATIONS 4294967296", "RUNTIMESECS 1.5"}) {
        const Exec e = exec(state, line);
        EXPECT_FALSE(e.ok) << line;
        // Splits at the first blank, as the expected message does: "RUNTIMESECS 1.5" gives the
        // name RUNTIMESECS and the value 1.5.
        const std::string text = line, name = text.substr(0, text.find(' ')), value = text.substr(text.find(' ') + 1);
        EXPECT_EQ(e.out, "ProgramState: " + name + ": \"" + value + "\" is not a whole number from 0 to 4294967295\n");
    }
    // The four refused lines leave the values of the last good lines in place.
    EXPECT_EQ(state._iteration, 250u);
    EXPECT_EQ(state._runtimeSecsBefore, 77u);
    // Settings lines are not part of the manual list; their own lines are written at each save.
    EXPECT_TRUE(state._manualList.empty());
}

TEST(StateLanguage, SeqSimLineRestoresItsPairAndIsRecordedAgain)
{
    ProgramState state(nullptr);
    ASSERT_TRUE(exec(state, "GRPNUM 3").ok);
    // The first two numbers are the pair and the third is the group of the first column.
    // Everything behind them is the path, so its blank is kept.
    const Exec e = exec(state, "SEQSIM 1 2 2 lists/b c.txt");
    EXPECT_TRUE(e.ok) << e.out;
    const UserSettings& s = state._userSettings;
    // One slot for each of the three pairs; groups 1 and 2 are the last pair, slot 2. The slots of
    // the other pairs stay empty.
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
    // An empty `out` expects a refusal without a message, as for lines with a field missing:
    // "SEQSIM 0 1 f" has two indices where three are needed, and "BLASTMTX 0 1" has no file. With
    // three groups the valid indices are 0 to 2, so 3 is the first one out of range. "-1" already
    // fails as a number, before the range is looked at.
    const Case cases[] = {
        {"SEQSIM 0 1 2 f", "ProgramState: SEQSIM: the first-column group 2 is not one of the pair's groups 0 and 1\n"},
        {"SEQSIM 1 0 0 f", "ProgramState: SEQSIM: the first group index must be below the second, got 1 and 0\n"},
        {"SEQSIM 0 3 0 f", "ProgramState: SEQSIM: group index 3 is out of range (3 groups)\n"},
        {"SEQSIM 0 1 f", ""},
        {"NTWSIF 3 net.sif", "ProgramState: NTWSIF: group index 3 is out of range (3 groups)\n"},
        {"NTWEDGELIST -1 net.el", "ProgramState: NTWEDGELIST: \"-1\" is not a whole number from 0 to 4294967295\n"},
        {"NTWGW 1x net.gw", "ProgramState: NTWGW: \"1x\" is not a whole number from 0 to 4294967295\n"},
        {"NTWEDGELIST 1", ""},
        {"GRSIGS 9 g.sigs", "ProgramState: GRSIGS: group index 9 is out of range (3 groups)\n"},
        {"BLASTMTX 1 1 m.txt", "ProgramState: BLASTMTX: the first group index must be below the second, got 1 and 1\n"},
        {"BLASTMTX 0 5 m.txt", "ProgramState: BLASTMTX: group index 5 is out of range (3 groups)\n"},
        {"BLASTMTX 0 1", ""},
    };
    // One state serves all the cases, so a trace left by any of them would show in the checks
    // after the loop.
    ProgramState state(nullptr);
    ASSERT_TRUE(exec(state, "GRPNUM 3").ok);
    for (const Case& c : cases) {
        const Exec e = exec(state, c.line);
        EXPECT_FALSE(e.ok) << c.line;
        EXPECT_EQ(e.out, c.out) << c.line;
    }
    EXPECT_EQ(state._manualList, (Lines{"GRPNUM 3"}));
    // Not even the slots are created by a refused SEQSIM line.
    EXPECT_TRUE(state._userSettings.seqSimFiles.empty());
}

TEST(StateLanguage, OtherNamesGoToTheSolver)
{
    ProgramState state(nullptr);
    // Without a solver nobody can take an agent line, so it fails.
    EXPECT_FALSE(exec(state, "AGENT_LIFE 3").ok);
    const Exec unknown = exec(state, "Whatever");
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.out, "ProgramState: Unknown state command \"Whatever\"\n");

    RecordingSolver solver;
    state._solver = &solver;
    // The name ends at the first blank; the other two blanks and the trailing one reach the solver
    // unchanged.
    EXPECT_TRUE(exec(state, "AGENT_MAPPING_1   1 2 0 ").ok);
    // Once a solver is linked, it decides about unknown names, and its answer becomes the result
    // of the line.
    EXPECT_TRUE(exec(state, "Whatever").ok);
    EXPECT_TRUE(exec(state, "grpnum 3").ok);  // names are case-sensitive
    solver.accept = false;
    EXPECT_FALSE(exec(state, "AGENT_HEALTH 5").ok);
    EXPECT_EQ(solver.lines,
              (std::vector<std::string>{"AGENT_MAPPING_1|  1 2 0 ", "Whatever|", "grpnum|3", "AGENT_HEALTH|5"}));
    // The lower-case "grpnum 3" went to the solver and set no count.
    EXPECT_EQ(state._userSettings.groupCount, 0u);
}

TEST(StateLanguage, RecordedLines)
{
    ProgramState state(nullptr);
    // `true` files the line in front of the manual list and `false` behind it. Repeats are kept
    // here, while addToManualList below drops a line it already holds and leaves the first one in
    // its place.
    state.AddCmd("V", "a 1", true);
    state.AddCmd("V", "a 1", true);
    state.AddCmd("AGENT_LIFE", "3", false);
    EXPECT_EQ(state._preCommands, (Lines{"V a 1", "V a 1"}));
    EXPECT_EQ(state._postCommands, (Lines{"AGENT_LIFE 3"}));

    state.addToManualList("NTW a");
    state.addToManualList("NTW b");
    state.addToManualList("NTW a");
    EXPECT_EQ(state._manualList, (Lines{"NTW a", "NTW b"}));
}

TEST(StateLanguage, CommandLineSettingTexts)
{
    ProgramState state(nullptr);
    // The text is split at the first equals sign and kept as "weightGED 0.5", name and value with
    // a blank between them.
    EXPECT_TRUE(state.HandleCommandlineCmd("weightGED=0.5"));
    EXPECT_FALSE(state.HandleCommandlineCmd("noequals"));
    // The blank would become part of the key, so the text is refused.
    EXPECT_FALSE(state.HandleCommandlineCmd("a =b"));
    // Key and value are checked at once, before any input is read.
    struct Case {
        const char* text;
        const char* out;
    };
    // Only the first equals sign splits, so "k=a=b" is the key k with the value "a=b". An empty
    // value is refused as well, and so is a zero below the lower limit of 1.
    const Case refused[] = {
        {"k=a=b", "UserSettings::unserialize(): Unknown variable k = a=b\n"},
        {"maxAgents=", "UserSettings: maxAgents: \"\" is refused, the value must be a whole number from 1 to 10000000\n"},
        {"maxAgents=0", "UserSettings: maxAgents: \"0\" is refused, the value must be a whole number from 1 to 10000000\n"},
        {"weightGED=1=2", "UserSettings: weightGED: \"1=2\" is refused, the value must be a finite number of at least 0\n"},
    };
    for (const Case& c : refused) {
        korvel_test::startCapture();
        EXPECT_FALSE(state.HandleCommandlineCmd(c.text)) << c.text;
        EXPECT_EQ(korvel_test::stopCapture(), c.out);
    }
    // Refused texts are not kept, so a bad value cannot come back at preparation.
    EXPECT_EQ(state._cmdlineSettings, (Lines{"weightGED 0.5"}));
}

TEST(StateLanguage, PreparationRefusesUnusableSettings)
{
    struct Case {
        // Executed as state lines, whereas `config` goes in afterwards as command-line texts.
        std::vector<std::string> lines;
        std::vector<std::string> config;
        std::string out;
    };
    // Setting weightGED to 0 is enough to leave no weight, since the other weights that count
    // without a similarity list are 0 by default.
    const Case cases[] = {
        {{}, {}, "ProgramState: No groups to align; set them with --grnum and --groups (or resume a state file that "
                 "does)\n"},
        {{"GRPNUM 2"}, {"weightGED=0"},
         "ProgramState: All final-score weights (weightPairsum, weightGED, weightGraphlets, weightNodeDist, "
         "weightSeqSim) are 0; at least one must be above 0 (weightSeqSim counts only with a similarity list: --seqsim or --blast-tab)\n"},
        // Without a similarity list weightSeqSim is zeroed, so it cannot carry the score alone.
        {{"GRPNUM 2"}, {"weightGED=0", "weightSeqSim=1"},
         "ProgramState: All final-score weights (weightPairsum, weightGED, weightGraphlets, weightNodeDist, "
         "weightSeqSim) are 0; at least one must be above 0 (weightSeqSim counts only with a similarity list: --seqsim or --blast-tab)\n"},
    };
    for (const Case& c : cases) {
        ProgramState state(nullptr);
        for (const std::string& line : c.lines)
            ASSERT_TRUE(exec(state, line).ok);
        for (const std::string& text : c.config)
            ASSERT_TRUE(state.HandleCommandlineCmd(text));
        // The command-line texts must be in effect before the weights are checked, or the default
        // weightGED would let the second and third case pass.
        const Exec e = exec(state, "PREPARE");
        EXPECT_FALSE(e.ok) << c.out;
        EXPECT_EQ(e.out, c.out);
        EXPECT_FALSE(state._dataHolder.ready());
        // A failed PREPARE is not recorded, so a later save would not write it.
        EXPECT_EQ(std::count(state._manualList.begin(), state._manualList.end(), "PREPARE"), 0);
    }
}

TEST(StopCriteria, LimitsCountFromTheStartOfThisProcess)
{
    ProgramState state(nullptr);
    UserSettings& s = state._userSettings;
    state._startTime = int64_t(time(nullptr));
    // A limit of 0 switches its criterion off.
    EXPECT_FALSE(state.IsDone());  // every criterion off

    // Resumed at 250 with --maxiter 100: done at 350.
    s.maxIterations = 100;
    // The limit counts from here: 349 - 250 = 99 iterations are too few, 350 - 250 = 100 are
    // enough.
    state._iterationAtStart = 250;
    state._iteration = 349;
    EXPECT_FALSE(state.IsDone());
    state._iteration = 350;
    EXPECT_TRUE(state.IsDone());
    // Switched off again, so that the next limit is tested alone.
    s.maxIterations = 0;

    // Strictly more than maxSeconds.
    s.maxSeconds = 10;
    // Nine seconds have passed, or ten if the clock ticks before the check; neither is more than
    // 10.
    state._startTime = int64_t(time(nullptr)) - 9;
    EXPECT_FALSE(state.IsDone());
    // At least twelve seconds have passed, so a tick cannot change the result.
    state._startTime = int64_t(time(nullptr)) - 12;
    EXPECT_TRUE(state.IsDone());
    EXPECT_GE(state.GetRunningTime(), 12u);
    s.maxSeconds = 0;

    // maxsame needs a solver.
    s.maxSameIterations = 5;
    // The count has reached its limit, yet the run goes on until a solver is set below.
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
    // IsDone is asked before each step, with the unchanged count at 0, 1 and 2. The third step
    // brings it to the limit of 3, and the check after the loop sees the run end. The solver has
    // no best agent, so this also covers counting without one to compare.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(state.IsDone());
        EXPECT_TRUE(state.NextIteration());
    }
    EXPECT_EQ(state._iteration, 3u);
    EXPECT_TRUE(state.IsDone());
}

} // namespace
