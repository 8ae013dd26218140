/*
 * Checks how ProgramState writes and reads its state file on disk, and how its interrupt handler
 * uses the flags that saving shares with it. The save tests fill a state, call SaveState and
 * compare the file text or the file that was there before; the load tests write a small file into
 * a scratch directory and compare fields and messages after Load. ScriptedSolver takes the place
 * of a population, so agent lines can be followed without networks. _mustQuit and _isSaving are
 * static and outlive each test's state object, so the interrupt tests set them first.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "control/ProgramState.h"
#include "evolution/AlgoBase.h"
#include "support/Console.h"
#include "support/ProgramRun.h"

using korvel_test::fileExists;
using korvel_test::readFile;
using korvel_test::ScratchDir;

namespace {

// Writes two fixed agent lines and records every line it is asked to execute; lines named in
// `refuse` fail.
class ScriptedSolver : public IProblemSolver {
public:
    void serialize(StateWriter& out) override
    {
        // The `false` sends both lines to the section behind the manual list. Name and arguments
        // are joined by one blank, so the two blanks ending the name and the one joining give the
        // three blanks of "AGENT_MAPPING_1   1 0 " in the file.
        out.AddCmd("AGENT_MAPPING_1  ", "1 0 ", false);
        out.AddCmd("AGENT_LIFE", "3", false);
    }
    bool unserialize(const std::string& name, const std::string& args, unsigned number) override
    {
        const std::string line = name + " " + args;
        // Recorded before `refuse` is consulted, so a refused line and its number show up in the
        // lists too.
        executed.push_back(line);
        lineNumbers.push_back(number);
        for (const std::string& r : refuse)
            if (line == r)
                return false;
        return true;
    }
    MatchingAgent* getBestAgent() const override { return nullptr; }
    void Init() override {}
    bool IsEmpty() const override { return true; }

    std::vector<std::string> executed;
    std::vector<unsigned> lineNumbers;
    // Whole lines as name, one blank and arguments; the comparison is exact, so a trailing blank
    // matters.
    std::vector<std::string> refuse;
};

// Takes the settings section from a default UserSettings serialized into a throwaway state, so the
// expected file text follows the defaults instead of repeating them here.
std::string settingsLines()
{
    UserSettings s;
    ProgramState state(nullptr);
    s.serialize(state);
    std::string text;
    for (const std::string& line : state._preCommands)
        text += line + "\n";
    return text;
}

TEST(StateFile, SaveWritesTheSectionsInOrder)
{
    ScratchDir dir;
    ProgramState state(nullptr);
    ScriptedSolver solver;
    state._solver = &solver;
    state._iteration = 42;
    state._runtimeSecsBefore = 100;
    state._manualList = {"GRPNUM 2", "GRPNAMES a b", "PREPARE"};
    const std::string file = dir.file("run.state");

    // RUNTIMESECS adds the whole seconds since the start: save again if a second ended meanwhile.
    const auto save = [&] {
        std::string printed;
        // Five attempts at most. Each restarts the clock, and what is returned is the output of
        // the last one.
        for (int attempt = 0; attempt < 5; ++attempt) {
            state._startTime = int64_t(time(nullptr));
            korvel_test::startCapture();
            EXPECT_TRUE(state.SaveState(file));
            printed = korvel_test::stopCapture();
            // Same second before and after means zero seconds were added during the save, so the
            // file says RUNTIMESECS 100; a tick in between could make it 101.
            if (int64_t(time(nullptr)) == state._startTime)
                break;
        }
        return printed;
    };
    EXPECT_EQ(save(), "ProgramState: Saving state to '" + file + "' ...\nState saved.\n");
    // Counters come first, then settings, then the manual list, then the solver's lines. Loading
    // runs top to bottom, so PREPARE has to stand before the agent lines.
    const std::string expected = "ITERATIONS 42\nRUNTIMESECS 100\n" + settingsLines() +
                                 "GRPNUM 2\nGRPNAMES a b\nPREPARE\nAGENT_MAPPING_1   1 0 \nAGENT_LIFE 3\n";
    EXPECT_EQ(readFile(file), expected);
    EXPECT_FALSE(fileExists(file + ".tmp"));
    // A flag left at 1 would make a later second interrupt only repeat its message instead of
    // ending the process.
    EXPECT_EQ(ProgramState::_isSaving, 0);

    // A second save writes the same file: nothing of the first save is carried into it.
    save();
    EXPECT_EQ(readFile(file), expected);
}

TEST(StateFile, SaveIsRefusedWithoutNameOrWithNoSave)
{
    ScratchDir dir;
    ProgramState state(nullptr);
    korvel_test::startCapture();
    EXPECT_FALSE(state.SaveState(""));
    EXPECT_EQ(korvel_test::stopCapture(), "ProgramState::Save() ERROR: No file name set!\n");

    state._userSettings.noSave = 1;
    korvel_test::startCapture();
    EXPECT_FALSE(state.SaveState(dir.file("x.state")));
    // Unlike the missing name, noSave is a choice of the user, so the refusal prints nothing.
    EXPECT_EQ(korvel_test::stopCapture(), "");
    EXPECT_FALSE(fileExists(dir.file("x.state")));
}

TEST(StateFile, FailedSaveKeepsThePreviousFile)
{
    ScratchDir dir;
    ProgramState state(nullptr);
    const std::string file = dir.write("run.state", "ITERATIONS 7\n");

    // The temporary cannot be created in a missing directory.
    korvel_test::startCapture();
    // The message names the requested file, not the temporary beside it.
    EXPECT_FALSE(state.SaveState(dir.file("missing/run.state")));
    EXPECT_EQ(korvel_test::stopCapture(),
              "ProgramState: Saving state to '" + dir.file("missing/run.state") +
                  "' ...\nProgramState: FAILED to open file for writing: " + dir.file("missing/run.state") + "\n");

    // A write error (file size limit) after the temporary was opened.
    for (int i = 0; i < 200; ++i)
        state._manualList.push_back("NTW some/long/path/to/a/network/file/number/" + std::to_string(i) + ".ntw");
    // Each of the 200 lines takes at least 50 bytes with its line feed, so the state needs 10000
    // bytes or more, well over the 4096 allowed below.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Only the soft limit is lowered; an unprivileged process could not raise a lowered hard limit
    // again.
    small.rlim_cur = 4096;
    // SIGXFSZ ends the process by default. Ignored, it lets the write fail with EFBIG, whose text
    // "File too large" is expected in the message.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    korvel_test::startCapture();
    const bool saved = state.SaveState(file);
    const std::string out = korvel_test::stopCapture();
    // Limit and handler are put back before the first expectation, so neither a failure here nor a
    // later test runs under them.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_NE(out.find("ProgramState: FAILED to write state file '" + file + "' (File too large); the previous "
                       "state file, if any, is kept.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("State saved."), std::string::npos);
    // The target keeps its old content because the new text went to the temporary, which a failed
    // save removes.
    EXPECT_EQ(readFile(file), "ITERATIONS 7\n");
    EXPECT_FALSE(fileExists(file + ".tmp"));
    EXPECT_EQ(ProgramState::_isSaving, 0);
}

TEST(StateFile, LoadReadsWindowsLineEndsCommentsAndAByteOrderMark)
{
    ScratchDir dir;
    // A byte-order mark, CRLF line ends, a comment, and no line feed after the last line.
    const std::string file = dir.write("in.state", "\xEF\xBB\xBFITERATIONS 250\r\n# a comment\r\n"
                                                   "V weightGED 0.5\r\nGRPNUM 2\r\nGRPNAMES a b\r\nRUNTIMESECS 9");
    ProgramState state(nullptr);
    korvel_test::startCapture();
    EXPECT_TRUE(state.Load(file));
    EXPECT_EQ(korvel_test::stopCapture(), "ProgramState: Loading state '" + file + "'\n");
    // The mark must be gone before the command name is compared, and the carriage return before
    // the number is parsed; "250\r" would not be a whole number.
    EXPECT_EQ(state._iteration, 250u);
    // Comes from the last line, which has to be executed although no line feed ends it.
    EXPECT_EQ(state._runtimeSecsBefore, 9u);
    EXPECT_EQ(state._userSettings.weightGED, 0.5);
    EXPECT_EQ(state._registry.groupNames, (std::vector<std::string>{"a", "b"}));
    // Counters and settings go into fields of their own; the group lines are kept as text, to be
    // written again at the next save.
    EXPECT_EQ(state._manualList, (std::list<std::string>{"GRPNUM 2", "GRPNAMES a b"}));
}

// The first line that fails ends the load with its number: the state is not resumed, and the
// lines after it are not executed.
TEST(StateFile, LoadStopsAtTheFirstFailedLine)
{
    struct Case {
        const char* line;
        // Printed by whichever part refuses the line, before the general "Failed to exec" message.
        std::string message;
    };
    const Case cases[] = {
        {"V bogus 1", "UserSettings::unserialize(): Unknown variable bogus = 1\n"},
        {"V randomSeed 4294967296",
         "UserSettings: randomSeed: \"4294967296\" is refused, the value must be a whole number from 0 to 4294967295\n"},
        {"V localSearchMoves 4294967295",
         "UserSettings: localSearchMoves: \"4294967295\" is refused, the value must be a whole number from 1 to 1000000\n"},
        {"ITERATIONS 5 ", "ProgramState: ITERATIONS: \"5 \" is not a whole number from 0 to 4294967295\n"},
        {"\xEF\xBB\xBFITERATIONS 5", "ProgramState: Unknown state command \"\xEF\xBB\xBFITERATIONS\"\n"},
        {"ITERATIONZ 5", "ProgramState: Unknown state command \"ITERATIONZ\"\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string file = dir.write("in.state", std::string("ITERATIONS 3\n") + c.line + "\nRUNTIMESECS 9\n");
        ProgramState state(nullptr);
        korvel_test::startCapture();
        EXPECT_FALSE(state.Load(file)) << c.line;
        EXPECT_EQ(korvel_test::stopCapture(),
                  "ProgramState: Loading state '" + file + "'\n" + c.message + "ProgramState: Failed to exec \"" +
                      c.line + "\" (line 2)\nProgramState: State file " + file +
                      " stops at line 2; it is not resumed\n");
        EXPECT_EQ(state._runtimeSecsBefore, 0u) << c.line;
    }
}

TEST(StateFile, LoadWithoutFile)
{
    ScratchDir dir;
    ProgramState state(nullptr);
    korvel_test::startCapture();
    EXPECT_FALSE(state.Load(""));
    EXPECT_FALSE(state.Load(dir.file("none.state")));
    EXPECT_EQ(korvel_test::stopCapture(),
              "ProgrmState: No state file specified, starting fresh.\n"
              "ProgramState: State file not found: " + dir.file("none.state") + "\n");
}

TEST(StateFile, SolverSeesTheLineNumberBeingLoaded)
{
    ScratchDir dir;
    // The comment and the empty line are counted but not handed to the solver, which therefore
    // sees numbers 2 and 4.
    const std::string file = dir.write("agents.state", "# header\nAGENT_LIFE 1\n\nAGENT_HEALTH 5\n");
    ProgramState state(nullptr);
    ScriptedSolver solver;
    solver.refuse = {"AGENT_HEALTH 5"};
    state._solver = &solver;
    korvel_test::startCapture();
    EXPECT_FALSE(state.Load(file));
    EXPECT_EQ(korvel_test::stopCapture(),
              "ProgramState: Loading state '" + file + "'\nProgramState: Failed to exec \"AGENT_HEALTH 5\" (line 4)\n" +
                  "ProgramState: State file " + file + " stops at line 4; it is not resumed\n");
    EXPECT_EQ(solver.lineNumbers, (std::vector<unsigned>{2, 4}));
    // The number is valid during a load and goes back to 0 afterwards, also when the load fails.
    EXPECT_EQ(state._loadLine, 0u);
}

TEST(Interrupt, FirstSignalAsksToSaveAndQuit)
{
    ProgramState::_mustQuit = 0;
    ProgramState::_isSaving = 0;
    // The handler writes past stdio, on the descriptor of the information route.
    FILE* route = tmpfile();
    ASSERT_NE(route, nullptr);
    Console::Route(Console::Level::Info, route);
    // Had this counted as the first signal, the SIGINT below would be the second and end the
    // process.
    ProgramState::onInterrupt(SIGTERM);  // not ours: ignored
    ProgramState::onInterrupt(SIGINT);
    EXPECT_EQ(ProgramState::_mustQuit, 1);
    // During a save a further interrupt only repeats the message.
    ProgramState::_isSaving = 1;
    ProgramState::onInterrupt(SIGINT);
    // The route is reset before the stream is closed, so the console does not keep a closed
    // stream.
    Console::ResetRoutes();
    rewind(route);
    // Zeroed and read one byte short, so the text stays terminated for the string comparison.
    char text[256] = {};
    EXPECT_GT(fread(text, 1, sizeof(text) - 1, route), 0u);
    fclose(route);
    EXPECT_STREQ(text, "Caught exit signal... going to save state.\nCaught exit signal... going to save state.\n");
    ProgramState::_mustQuit = 0;
    ProgramState::_isSaving = 0;
}

TEST(InterruptDeathTest, SecondSignalEndsTheProcess)
{
    // The block runs in a child process, so the flags set there do not reach other tests. They
    // stand for one interrupt already taken and no save running; the handler then ends the process
    // with SIGTERM, although SIGINT came in.
    EXPECT_EXIT(
        {
            ProgramState::_mustQuit = 1;
            ProgramState::_isSaving = 0;
            ProgramState::onInterrupt(SIGINT);
        },
        testing::KilledBySignal(SIGTERM), "");
}

} // namespace
