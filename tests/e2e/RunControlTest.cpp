// The binary's console interface: help, command-line errors, initialisation failures.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "config/SettingsTable.h"
#include "control/CmdlineParser.h"
#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

std::string realPath(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? buf : path;
}

std::string cwdLine(const ScratchDir& dir)
{
    return "The current working directory is " + realPath(dir.path()) + " \n";
}

const std::string BAILING = "There were command line errors, bailing out...\n"
                            "Run the program with no parameters for a quick help.\n\n";

TEST(RunControlE2E, NoArgumentsPrintsHelpAndExitsZero)
{
    ScratchDir dir;
    const RunResult r = runKorvel({}, dir.path());
    EXPECT_EQ(r.status, 0);
    // The built-in text as it has always been, then the line that points at the whole help.
    EXPECT_EQ(r.out, cwdLine(dir) + "KORVEL v0.1 -- Builtin help:" +
                         readFile(std::string(KORVEL_TEST_DATA_DIR) + "/e2e/fixtures/help.txt") +
                         "Every option, with the settings of --config: korvel --help\n");
    EXPECT_EQ(r.err, "");
}

// The option lines of --help ("  --name ..." or "  -c ...") name exactly the options of the table,
// and every configuration key stands there with its default.
TEST(RunControlE2E, HelpListsEveryOptionOfTheTable)
{
    ScratchDir dir;
    const RunResult r = runKorvel({"--help"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::multiset<std::string> listed;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  -", 0) == 0 && line.rfind("  --recommended --grnum", 0) != 0)
            listed.insert(line.substr(line.find_first_not_of(" -"), line.find(' ', 3) - line.find_first_not_of(" -")));
    std::multiset<std::string> table;
    for (const CmdlineEntry* e = CmdlineParser::cmdtab; e->name; ++e)
        table.insert(e->name);
    EXPECT_EQ(listed, table) << r.out;
    EXPECT_NE(r.out.find("  --maxsecs <N>"), std::string::npos);
    EXPECT_NE(r.out.find("  -c <key>=<value>"), std::string::npos);
    for (const SettingRow* row = SettingsTable::begin(); row != SettingsTable::end(); ++row)
        EXPECT_NE(r.out.find("\n  " + std::string(row->name) + "="), std::string::npos) << row->name;
    EXPECT_NE(r.out.find("\n  maxAgents=400 "), std::string::npos);
}

// --help (-h, whatever else stands on the line) and --version answer on standard output with
// status 0 in every program, before anything else is done.
TEST(RunControlE2E, HelpAndVersionOfEveryProgram)
{
    std::vector<std::pair<std::string, std::string>> programs = {
        {KORVEL_BINARY, "korvel"},
        {KORVEL_EVAL_BINARY, "korvel-eval"},
        {KORVEL_GEN_BINARY, "korvel-gen"},
        {KORVEL_GRAPHLETS_BINARY, "korvel-graphlets"},
    };
#ifdef KORVEL_MPI_BINARY
    programs.emplace_back(KORVEL_MPI_BINARY, "korvel-mpi");
#endif
    ScratchDir dir;
    for (const auto& [binary, name] : programs) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--help"}, {"-h"}, {"--version"}}) {
            const RunResult r = runTool(binary, args, dir);
            EXPECT_EQ(r.status, 0) << name << " " << args[0];
            EXPECT_EQ(r.err, "") << name << " " << args[0];
            if (args[0] == "--version") {
                EXPECT_EQ(r.out.rfind(name + " - KORVEL v0.1\nBuilt from commit ", 0), 0u) << r.out;
                continue;
            }
            EXPECT_NE(r.out.find("  --version "), std::string::npos) << name << "\n" << r.out;
            if (name == "korvel-mpi") {
                EXPECT_NE(r.out.find("\n  --migrate <R> <M> "), std::string::npos) << r.out;
            }
        }
    }
    const RunResult late = runKorvel({"--grnum", "2", "--bogus", "-h"}, dir.path());
    EXPECT_EQ(late.status, 0);
    EXPECT_EQ(late.out.find("Option:"), std::string::npos) << late.out;
}

// The option lines go to standard output, the errors, the bailing-out line and the hint to
// standard error.
TEST(RunControlE2E, CommandLineErrorsExitTwo)
{
    struct Case {
        std::vector<std::string> args;
        std::string options;
        std::string errors;
    };
    const Case cases[] = {
        {{"--bogus"}, "", "Error: Unknown option: \"bogus\"\n"},
        {{"--pairscore", "a", "b", "f"}, "", "Error: Unknown option: \"pairscore\"\n"},
        {{"stray"}, "", "Error: No context for \"stray\"\n"},
        {{"--maxiter", "--create"}, "", "Error: Option \"maxiter\": Need 1 params, got 0\n"},
        {{"--grnum", "33"}, "Option: grnum\n",
         "Error: option 'grnum': \"33\" is refused, the value must be a whole number from 2 to 32\n"},
        {{"--maxsecs", "1m"}, "Option: maxsecs\n",
         "Error: option 'maxsecs': \"1m\" is refused, the value must be a whole number from 0 to 2147483647\n"},
        // Settings are checked before any input is read.
        {{"--edgelist", "a", "missing.el", "-c", "weightgraphlets=0.5"}, "Option: c\n",
         "UserSettings::unserialize(): Unknown variable weightgraphlets = 0.5\n"},
        {{"--edgelist", "a", "missing.el", "-c", "localSearchMoves=-1"}, "Option: c\n",
         "UserSettings: localSearchMoves: \"-1\" is refused, the value must be a whole number from 1 to 1000000\n"},
        {{"--grnum", "2", "--groups", "net 1", "net2"}, "Option: grnum\nOption: groups\n",
         "Error: option 'groups': group name \"net 1\" is not one word of printable characters\n"},
        {{"--grnum", "2", "--groups", "a", "b", "--edgelist", "c", "x.el"},
         "Option: grnum\nOption: groups\nOption: edgelist\n",
         "Error: option 'edgelist': Unknown group \"c\"\n"},
        // A new run's weights are known before any input is read.
        {{"--grnum", "2", "--groups", "a", "b", "--edgelist", "a", "missing.el", "-c", "weightGED=0", "-c",
          "weightSeqSim=1"},
         "Option: grnum\nOption: groups\nOption: c\nOption: c\n",
         "ProgramState: All final-score weights (weightPairsum, weightGED, weightGraphlets, weightNodeDist, "
         "weightSeqSim) are 0; at least one must be above 0 (weightSeqSim counts only with a similarity list: --seqsim or --blast-tab)\n"},
        // Every refusal says what was refused.
        {{"--edgelist", "a", "missing.el", "-c", "weightGED"}, "Option: c\n",
         "Error: option 'config': \"weightGED\" is refused, a setting is written key=value, without blanks\n"},
        {{"--edgelist", "a", "missing.el", "-c", "=0.5"}, "Option: c\n",
         "Error: option 'config': \"=0.5\" is refused, the key before '=' is empty\n"},
        {{"--logfile", ""}, "Option: logfile\n", "Error: option 'logfile': the file name is empty\n"},
        {{"--grnum", "2", "--groups", "a", "b", "--seqsim", "a", "b", "z", "s.txt"},
         "Option: grnum\nOption: groups\nOption: seqsim\n", "Error: option 'seqsim': Unknown group \"z\"\n"},
        // Reading options run in pass 1, so a bad option after them stops the run before any read.
        {{"--edgelist", "a", "missing.el", "--bogus"}, "", "Error: Unknown option: \"bogus\"\n"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const RunResult r = runKorvel(c.args, dir.path());
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.out, cwdLine(dir) + c.options) << c.args[0];
        EXPECT_EQ(r.err, c.errors + BAILING) << c.args[0];
    }
}

TEST(RunControlE2E, InitFailuresExitOne)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;  // what Init prints after the working directory
        std::string err;  // its errors and warnings
    };
    const std::string hint = "Something isn't right, exiting. Re-check your settings.\n";
    const Case cases[] = {
        {{"--resume", "missing.state"}, "Option: resume\n",
         "ProgramState: State file not found: missing.state\n"
         "Error: --resume specified, but failed to load state (use --create to override)\n"},
        {{"--maxiter", "1"}, "Option: maxiter\n",
         "ProgramState: No groups to align; set them with --grnum and --groups (or resume a "
         "state file that does)\nERROR: ProgramState::Prepare() failed!\n"},
        // A state file might have set the weights; the new run of --create has none.
        {{"--grnum", "2", "--groups", "a", "b", "--resume", "new.state", "--create", "-c", "weightGED=0"},
         "Option: grnum\nOption: groups\nOption: resume\nOption: create\nOption: c\n=== Creating new state ===\n",
         "ProgramState: State file not found: new.state\n"
         "ProgramState: All final-score weights (weightPairsum, weightGED, weightGraphlets, weightNodeDist, "
         "weightSeqSim) are 0; at least one must be above 0 (weightSeqSim counts only with a similarity list: --seqsim or --blast-tab)\n"
         "ERROR: ProgramState::Prepare() failed!\n"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        const RunResult r = runKorvel(c.args, dir.path());
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(withoutPoolLines(r.out), cwdLine(dir) + c.out) << c.args[0];
        EXPECT_EQ(r.err, c.err + hint) << c.args[0];
    }
    // Nothing was saved by a failed start.
    EXPECT_FALSE(fileExists(dir.file("missing.state")));
}

// A working directory removed before the start ends the run with the system's error number and a reason.
TEST(RunControlE2E, ARemovedWorkingDirectoryExitsWithItsErrorNumber)
{
    ScratchDir dir;
    RunOptions shell;
    shell.binary = "/bin/sh";
    shell.cwd = dir.path();
    const RunResult r = runKorvel(
        {"-c", "mkdir gone && cd gone && rmdir ../gone && exec " + std::string(KORVEL_BINARY) + " --grnum 2"}, shell);
    EXPECT_EQ(r.status, ENOENT);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: the current working directory cannot be read (No such file or directory)\n");
}

} // namespace
