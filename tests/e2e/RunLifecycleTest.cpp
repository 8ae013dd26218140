// Whole runs of the binary on small fixture networks: the round loop and its report, stop
// criteria, interrupts, saving and resuming, result files and the statistics log.
#include <algorithm>
#include <csignal>
#include <regex>
#include <sstream>

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

// Ends in a slash, so a fixture's file name is appended directly, as in FIXTURES + "net_a.el". The
// saved NTWEDGELIST and SEQSIM lines are compared with this same prefix, so its spelling is part
// of what the tests expect.
const std::string FIXTURES = std::string(KORVEL_TEST_DATA_DIR) + "/e2e/fixtures/";

// Two small networks, given with absolute paths so that state files resume from anywhere.
std::vector<std::string> twoNetworks()
{
    // The population of 8 is relied on elsewhere: it is saved as "V maxAgents 8", the literal line
    // that AStateFileThatFailsIsNamedWithoutTheCreateHint replaces. Changing it here means
    // changing that pattern too. Neither a round limit nor a save name is set, so a test adds its
    // own.
    return {"--grnum", "2", "--groups", "a", "b", "--edgelist", "a", FIXTURES + "net_a.el",
            "--edgelist", "b", FIXTURES + "net_b.el", "--pop", "8", "--threads", "2"};
}

// Takes the first list by value and appends to that copy, so a list shared between runs, such as
// networks in ASettingGivenAndNotUsedSaysSo, stays as it was. The added options come last on the
// command line, which matters where a later value overrides an earlier one.
std::vector<std::string> plus(std::vector<std::string> args, const std::vector<std::string>& more)
{
    // Appends in the given order; an option and its parameters stay next to each other.
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Gives the names, without the folder, that end in the suffix and have something before it. A
// folder that cannot be opened gives an empty list, the same result as a folder without matches.
// Subfolders are not entered, but a folder whose own name ends in the suffix would be listed.
std::vector<std::string> filesIn(const std::string& dir, const std::string& suffix)
{
    std::vector<std::string> names;
    // The handle is declared in the condition, so the read loop and closedir run only when opendir
    // succeeded.
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            // Copied into a string because a later readdir on the same stream may overwrite the
            // entry that e points to.
            const std::string name = e->d_name;
            // The length test comes first because the sizes are unsigned: for a name shorter than
            // the suffix the subtraction would wrap to a huge position and compare would throw.
            // For "run.state" and ".state" the comparison starts at 9 - 6 = 3 and matches;
            // "run.state.edges" ends differently and is left out.
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name);
        }
        closedir(d);
    }
    // readdir promises no order; sorting makes the result the same on every file system.
    std::sort(names.begin(), names.end());
    return names;
}

// Follows one run of three rounds through its whole report: the start lines, a line per round with
// its best agents, the statistics at the end, and the files written on shutdown. Times and scores
// vary, so they are matched by pattern, while the fixed wording is compared literally.
TEST(RunLifecycleE2E, RunsRoundsUntilTheIterationLimit)
{
    ScratchDir dir;
    // Saving is asked for by name so that the four result paths below are known in advance.
    const RunResult r = run(plus(twoNetworks(), {"--maxiter", "3", "--save", "run.state"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string& out = r.out;
    EXPECT_NE(out.find("State prepared and ready to go!\nLogging disabled.\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(out, std::regex("\nPreparation took [0-9]+\\.[0-9] s; the search starts now "
                                                  "\\(--maxsecs counts from here\\)\\.\n")))
        << out;
    // Group 1 is the round number, group 2 the agents alive and group 3 the whole block of agent
    // lines that follows. The outer parentheses around the repetition are needed: without them the
    // group would hold just the last agent line. The leading digit is limited to 0 to 4, so a
    // sixth agent line would fall outside the block.
    const std::regex round("Done round #([0-9]+), ([0-9]+) agents alive; [0-9]+\\.[0-9] s searched, about [0-9]+ s "
                           "left\n((?:[0-4] mRelGED: [^\n]*\n)*)");
    std::vector<unsigned> rounds;
    // The default-constructed iterator end marks the end of the matches. The iterator keeps a
    // pointer to the regex, so round has to be a named object that outlives the loop.
    for (std::sregex_iterator it(out.begin(), out.end(), round), end; it != end; ++it) {
        rounds.push_back(unsigned(std::stoul((*it)[1])));
        const unsigned alive = unsigned(std::stoul((*it)[2]));
        // The report shows at most five agents, and fewer when fewer are alive: 8 alive give 5
        // lines, 3 alive give 3.
        EXPECT_EQ(countOf((*it)[3], "mRelGED"), std::min(5u, alive));
    }
    // Comparing the collected numbers as a list catches a skipped, repeated or extra round, and
    // also the case where the pattern matched nothing at all.
    EXPECT_EQ(rounds, (std::vector<unsigned>{1, 2, 3}));
    EXPECT_TRUE(std::regex_search(out, std::regex("0 mRelGED: [0-9.]+, mEC: [0-9.]+, mPS: [0-9.]+, mGED: \\[[0-9]+, "
                                                  "[0-9]+\\] \\(life:[ 0-9]{2,}, DIST:  0, OP: [A-Z0-9]+\\)\n")))
        << out;
    // The position of the stop line is kept, and the next two searches start from it, so they
    // cannot be satisfied by text printed earlier in the run.
    const size_t stop = out.find("Done, abort criterion reached after 3 iterations.\nRound 3, OP statistics: \n1-");
    // Has to be an ASSERT: the searches below use stop as their starting point, and from npos they
    // could find nothing and would bury the real failure.
    ASSERT_NE(stop, std::string::npos) << out;
    EXPECT_NE(out.find("\nRound 3, SUMMARY OP statistics: \nRANDOM:\t", stop), std::string::npos);
    EXPECT_NE(out.find("\nSHUFGRD:\t0\t0\n\nProgramState: Shutdown...\n", stop), std::string::npos);
    // Written as one string to fix the order as well as the wording: mapping, edges and table come
    // first, then the state, then the end of the shutdown, with no other line in between.
    EXPECT_NE(out.find("Writing resulting mapping to 'run.state.mmapping' ...\n"
                       "Writing aligned edges results to 'run.state.edges' ...\n"
                       "Writing alignment table to 'run.state.tsv' ...\n"
                       "ProgramState: Saving state to 'run.state' ...\nState saved.\n"
                       "ProgramState: Shutdown complete.\n"),
              std::string::npos);
    for (const char* f : {"run.state", "run.state.mmapping", "run.state.edges", "run.state.tsv"})
        EXPECT_TRUE(fileExists(dir.file(f))) << f;
    // No temporary file may be left beside the results once the run has ended.
    EXPECT_EQ(filesIn(dir.path(), ".tmp"), std::vector<std::string>{});
    EXPECT_EQ(r.err, "");
}

// Checks that a round which is both a tenth round and the last one prints its statistics once.
// Twenty rounds hit that overlap; thirteen rounds end between two tenth rounds and show the
// additional block at the end.
TEST(RunLifecycleE2E, StatisticsBlockEveryTenthRoundAndOnceAtTheEnd)
{
    ScratchDir dir;
    const RunResult at20 = run(plus(twoNetworks(), {"--maxiter", "20", "--no-save"}), dir.path());
    ASSERT_EQ(at20.status, 0);
    // One block contains the text twice, in "Round 10, OP statistics:" and in "Round 10, SUMMARY
    // OP statistics:", so two blocks count 4. Printing round 20 both as a tenth round and as the
    // last would give 6.
    EXPECT_EQ(countOf(at20.out, "OP statistics: \n"), 4u);  // rows and summary at 10 and 20
    // The round number directly before "OP" leaves the SUMMARY heading out of this count, so one
    // block counts as 1.
    EXPECT_EQ(countOf(at20.out, "Round 20, OP statistics: \n"), 1u);

    const RunResult at13 = run(plus(twoNetworks(), {"--maxiter", "13", "--no-save"}), dir.path());
    ASSERT_EQ(at13.status, 0);
    EXPECT_EQ(countOf(at13.out, "Round 10, OP statistics: \n"), 1u);
    EXPECT_EQ(countOf(at13.out, "Round 13, OP statistics: \n"), 1u);
    // Again two blocks with two headings, now from rounds 10 and 13.
    EXPECT_EQ(countOf(at13.out, "OP statistics: \n"), 4u);
}

// The search is random enough that the stopping round is not fixed, so the test reads it from the
// output and checks a range.
TEST(RunLifecycleE2E, MaxSameStopsAfterRoundsWithoutImprovement)
{
    ScratchDir dir;
    // The limit of 500 is a backstop: it ends the run if --maxsame does not, and the upper bound
    // below then reports it.
    const RunResult r = run(plus(twoNetworks(), {"--maxsame", "3", "--maxiter", "500", "--no-save"}),
                                  dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    // The match holds iterators into the searched string, not copies. Searching r.out, which lives
    // until the end of the test, keeps m usable after the lambda returns; a temporary string would
    // leave it dangling.
    const std::smatch m = [&] {
        std::smatch s;
        std::regex_search(r.out, s, std::regex("Done, abort criterion reached after ([0-9]+) iterations."));
        return s;
    }();
    // An empty match has to stop the test here, since std::stoul on an empty group would throw
    // instead of reporting the output.
    ASSERT_FALSE(m.empty()) << r.out;
    // Three rounds without improvement need an earlier round to be compared with, so the smallest
    // possible count is 1 + 3 = 4.
    EXPECT_GE(std::stoul(m[1]), 4u);
    EXPECT_LT(std::stoul(m[1]), 500u);
}

// The command line gives no round or time limit, so the signal is what ends this run. The run
// still has to leave with status 0 and a complete state file.
TEST(RunLifecycleE2E, InterruptEndsAfterTheRoundAndSaves)
{
    ScratchDir dir;
    RunOptions options;
    options.cwd = dir.path();
    // Ties SIGINT to a piece of the program's output instead of a delay, so the test does not
    // depend on the speed of the machine. The comma after the number keeps "#2" from also matching
    // "#20".
    options.signalsOn = {{"Done round #2,", SIGINT}};
    const RunResult r = run(plus(twoNetworks(), {"--save", "run.state"}), options);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Caught exit signal... going to save state.\n"), std::string::npos);
    // The stop line of a reached limit must be absent, which shows that the run ended by the
    // signal and not by a criterion.
    EXPECT_EQ(r.out.find("Done, abort criterion"), std::string::npos);
    EXPECT_NE(r.out.find("State saved.\nProgramState: Shutdown complete.\n"), std::string::npos);
    const std::string state = readFile(dir.file("run.state"));
    // rfind with position 0 tries just the start of the string, so this is a prefix test. Other
    // tests in the file use the same form.
    EXPECT_EQ(state.rfind("ITERATIONS ", 0), 0u);
    // The first agent follows PREPARE directly, which shows that the population was saved and not
    // merely the inputs and settings.
    EXPECT_NE(state.find("\nPREPARE\nAGENT_MAPPING_1   "), std::string::npos);
}

// On a resume --maxiter counts further rounds, not the total: the first run stops at 3, the second
// adds 2 and ends at 5. Round numbers go on from the saved count, so the first round reported is
// 4.
TEST(RunLifecycleE2E, ResumeContinuesTheIterationCount)
{
    ScratchDir dir;
    ASSERT_EQ(run(plus(twoNetworks(), {"--maxiter", "3", "--save", "run.state"}), dir.path()).status, 0);
    // The saved count is checked before the resume, so a wrong number in the first file is not
    // blamed on loading.
    EXPECT_EQ(readFile(dir.file("run.state")).rfind("ITERATIONS 3\n", 0), 0u);

    // Only the resume options: the state file names groups, inputs and settings.
    const RunResult r = run({"--resume", "run.state", "--maxiter", "2", "--threads", "2"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ProgramState: Loading state 'run.state'\n"), std::string::npos);
    EXPECT_NE(r.out.find("=== Loaded state ===\n"), std::string::npos);
    // "Failed to exec" is what the program prints for a state line it could not carry out; its
    // absence means that the lines the program saved can be read back by it.
    EXPECT_EQ(r.err.find("Failed to exec"), std::string::npos) << r.err;
    // The agents have to come from the state file; a new population would mean that the saved
    // search was thrown away.
    EXPECT_EQ(r.out.find("Creating initial population"), std::string::npos);
    EXPECT_EQ(r.out.find("Done round #3,"), std::string::npos);
    EXPECT_NE(r.out.find("Done round #4,"), std::string::npos);
    EXPECT_NE(r.out.find("Done, abort criterion reached after 5 iterations.\n"), std::string::npos);
    // Without --save the resumed file is the one written.
    EXPECT_EQ(readFile(dir.file("run.state")).rfind("ITERATIONS 5\n", 0), 0u);
}

// Sends a similarity list through two saves. The first run gets it by option, the second finds it
// solely in the state file, and the file written after that must still name it.
TEST(RunLifecycleE2E, SimilarityListIsSavedAndResumed)
{
    ScratchDir dir;
    const std::string list = FIXTURES + "b_a.sim";
    const RunResult first = run(plus(twoNetworks(), {"--seqsim", "b", "a", "b", list, "-c", "weightSeqSim=1",
                                                     "--maxiter", "2", "--save", "sim.state"}),
                                dir.path());
    ASSERT_EQ(first.status, 0) << first.out;
    const std::string state = readFile(dir.file("sim.state"));
    EXPECT_NE(state.find("\nV weightSeqSim 1\n"), std::string::npos);
    // Groups are saved by number, counted from 0 in the order of --groups, so a is 0 and b is 1.
    // The option named b, a, b and the line reads 0 1 1: the pair in ascending order, then the
    // number of the third name. The surrounding lines fix its place after the edge lists and
    // before PREPARE.
    EXPECT_NE(state.find("\nNTWEDGELIST 1 " + FIXTURES + "net_b.el\nSEQSIM 0 1 1 " + list + "\nPREPARE\n"),
              std::string::npos)
        << state;

    // Gives neither --seqsim nor --save: the list comes from the state, and sim.state is written
    // again for the check below.
    const RunResult resumed = run({"--resume", "sim.state", "--maxiter", "1", "--threads", "2"}, dir.path());
    ASSERT_EQ(resumed.status, 0) << resumed.out;
    EXPECT_EQ(resumed.err.find("Failed to exec"), std::string::npos) << resumed.err;
    EXPECT_NE(resumed.out.find("=== Loaded state ===\n"), std::string::npos);
    EXPECT_NE(readFile(dir.file("sim.state")).find("\nSEQSIM 0 1 1 " + list + "\nPREPARE\n"), std::string::npos);
}

// The same command line is run without and then with --create, in the same folder. The first must
// fail and leave nothing behind, otherwise the second would find a file to load and would not test
// creation.
TEST(RunLifecycleE2E, ResumeOfAMissingFile)
{
    ScratchDir dir;
    const RunResult refused = run(plus(twoNetworks(), {"--resume", "new.state", "--maxiter", "1"}), dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Error: --resume specified, but failed to load state (use --create to override)\n"
                               "Something isn't right, exiting. Re-check your settings.\n"),
              std::string::npos)
        << refused.err;
    // Checked before the second run, which creates this very file.
    EXPECT_FALSE(fileExists(dir.file("new.state")));

    const RunResult created =
        run(plus(twoNetworks(), {"--resume", "new.state", "--create", "--maxiter", "1"}), dir.path());
    EXPECT_EQ(created.status, 0) << created.out;
    // The whole error output is compared: the notice about the absent file stays even when
    // --create makes it harmless, and nothing else may be added.
    EXPECT_EQ(created.err, "ProgramState: State file not found: new.state\n");
    EXPECT_NE(created.out.find("=== Creating new state ===\n"), std::string::npos);
    // The name given to --resume is also where the new state is saved, with the result files
    // beside it.
    EXPECT_TRUE(fileExists(dir.file("new.state")));
    EXPECT_TRUE(fileExists(dir.file("new.state.mmapping")));
}

// --create is meant for a name that is not there. A name that is taken but cannot be loaded has to
// end the run with status 1, so that a typing error or a damaged file does not cost the user an
// existing state.
TEST(RunLifecycleE2E, CreateDoesNotReplaceAStateFileItCannotRead)
{
    ScratchDir dir;
    // A folder is used because it is present and yet cannot be read as a state, whatever rights
    // the test runs with; removing read permission would not stop root.
    ASSERT_EQ(mkdir(dir.file("taken.state").c_str(), 0755), 0);  // exists, but is no file
    const RunResult r =
        run(plus(twoNetworks(), {"--resume", "taken.state", "--create", "--maxiter", "1"}), dir.path());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.err.find("Error: State file 'taken.state' exists but could not be loaded; not replacing it with a "
                         "new state\n"),
              std::string::npos)
        << r.err;
}

// A state file that is there but fails is no case for --create: the last line says so, and
// weights that the -c settings leave all 0 on a resume are named with what to give instead.
TEST(RunLifecycleE2E, AStateFileThatFailsIsNamedWithoutTheCreateHint)
{
    ScratchDir dir;
    ASSERT_EQ(run(plus(twoNetworks(), {"--maxiter", "1", "--save", "run.state"}), dir.path()).status, 0);
    const std::string saved = readFile(dir.file("run.state"));
    // The value 0 lies just below the accepted range of 1 to 10000000. If the saved line ever
    // changes its form, regex_replace returns the text unchanged, the file resumes normally, and
    // the status check below fails.
    dir.write("bad.state", std::regex_replace(saved, std::regex("\nV maxAgents 8\n"), "\nV maxAgents 0\n"));
    // args has to begin with --resume and the file name, because the loop takes the name from
    // args[1] to build the expected last line; why is the more specific message printed before it.
    const struct {
        std::vector<std::string> args;
        std::string why;
    } cases[] = {
        {{"--resume", "run.state", "-c", "weightGED=0"},
         "ProgramState: on a resume the -c settings apply over the state file's weights; give one of them a value "
         "above 0 with -c (for example -c weightGED=1)\n"},
        {{"--resume", "bad.state"},
         "UserSettings: maxAgents: \"0\" is refused, the value must be a whole number from 1 to 10000000\n"},
    };
    // Both cases fail for different reasons but must end in the same closing message.
    for (const auto& c : cases) {
        const RunResult r = run(plus(c.args, {"--maxiter", "1"}), dir.path());
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Error: --resume specified, but state file '" + c.args[1] +
                             "' could not be resumed; it is left as it is: mend what the lines above name and run "
                             "again\nSomething isn't right, exiting. Re-check your settings.\n"),
                  std::string::npos)
            << r.err;
        // Searches the whole error output, since advice to use --create would be misleading while
        // the file is there.
        EXPECT_EQ(r.err.find("--create"), std::string::npos) << r.err;
    }
    // Compares the complete content with the copy taken before the failed resumes, so that even a
    // rewrite with small changes is noticed.
    EXPECT_EQ(readFile(dir.file("run.state")), saved);
}

// The state is complete up to PREPARE but has no agent lines. It is refused unless --accept-empty
// says that this is intended, in which case the run makes a new population.
TEST(RunLifecycleE2E, StateWithoutAgentsNeedsAcceptEmpty)
{
    ScratchDir dir;
    // Written by hand, because a normal run saves its agents. It has no "V maxAgents" line either;
    // such a line would win over --pop, and the 4 agents expected below would not be created.
    dir.write("empty.state", "GRPNUM 2\nGRPNAMES a b\nNTWEDGELIST 0 " + FIXTURES + "net_a.el\nNTWEDGELIST 1 " +
                                 FIXTURES + "net_b.el\nPREPARE\n");
    const RunResult refused = run({"--resume", "empty.state", "--maxiter", "1"}, dir.path());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Error: Empty state (use --accept-empty to load it anyway if this is intended)\n"
                               "Something isn't right, exiting. Re-check your settings.\n"),
              std::string::npos)
        << refused.err;

    const RunResult accepted =
        run({"--resume", "empty.state", "--accept-empty", "--maxiter", "1", "--pop", "4"}, dir.path());
    EXPECT_EQ(accepted.status, 0) << accepted.out;
    EXPECT_NE(accepted.out.find("=== Loaded state ===\n"), std::string::npos);
    EXPECT_NE(accepted.out.find("Creating initial population of 4 agents"), std::string::npos);
}

// --no-save wins over --save for the state file alone. The name given to --save still serves as
// the base name of the result files.
TEST(RunLifecycleE2E, NoSaveWritesOnlyResults)
{
    ScratchDir dir;
    const RunResult r = run(plus(twoNetworks(), {"--maxiter", "2", "--save", "run.state", "--no-save"}),
                                  dir.path());
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(fileExists(dir.file("run.state.mmapping")));
    EXPECT_TRUE(fileExists(dir.file("run.state.edges")));
    EXPECT_FALSE(fileExists(dir.file("run.state")));
    EXPECT_EQ(r.out.find("Saving state"), std::string::npos);
}

// A run whose final files cannot be written reports it in its exit status, whichever file failed.
TEST(RunLifecycleE2E, FinalFilesThatCannotBeWrittenEndWithStatusThree)
{
    ScratchDir dir;
    struct Case {
        // name labels the case in failure output. message is a part of the expected error, or
        // nullptr for a case that must succeed, and the loop derives the expected status from it.
        const char* name;
        std::vector<std::string> args;
        const char* message;
    };
    // The folder "missing" is not created by any case, so paths below it cannot be opened. The
    // third case shows that result files alone are enough for status 3, even when no state was
    // asked for.
    const Case cases[] = {
        {"no such folder", {"--save", "missing/run.state"}, "Failed to open 'missing/run.state.mmapping' for writing!\n"},
        {"every file written", {"--save", "run.state"}, nullptr},
        {"results only, no state", {"--save", "missing/run.state", "--no-save"}, "Failed to open"},
    };
    for (const Case& c : cases) {
        const RunResult r = run(plus(twoNetworks(), plus({"--maxiter", "1"}, c.args)), dir.path());
        EXPECT_EQ(r.status, c.message ? 3 : 0) << c.name << "\n" << r.err;
        // The guard is needed because std::string::find must not be given a null pointer, which
        // stands for success here.
        if (c.message) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << "\n" << r.err;
        }
    }
}

// With no --save the file names are made of the prefix and the time, so successive autosaves do
// not overwrite one another. A state has to come with its mapping and edges under the same base
// name.
TEST(RunLifecycleE2E, AutosaveWithoutSaveLeavesTimeStampedTriples)
{
    ScratchDir dir;
    const RunResult r =
        run(plus(twoNetworks(), {"--maxsecs", "3", "--autosave", "1", "--prefix", "out_"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> states = filesIn(dir.path(), ".state");
    // Saving every second for 3 seconds gives several files, but the exact number depends on
    // timing; two are enough to show that an earlier save is kept.
    ASSERT_GE(states.size(), 2u);
    const std::regex name("out_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\\.state");
    for (const std::string& s : states) {
        EXPECT_TRUE(std::regex_match(s, name)) << s;
        // 6 is the length of ".state". filesIn returns names longer than the suffix, so base is
        // not empty.
        const std::string base = s.substr(0, s.size() - 6);
        EXPECT_TRUE(fileExists(dir.file(base + ".mmapping"))) << base;
        EXPECT_TRUE(fileExists(dir.file(base + ".edges"))) << base;
    }
}

// Covers a log written in each round and a log switched off by its interval. The log counts t from
// 0 while the round lines on the console count from 1, so three rounds are logged as 0, 1 and 2.
TEST(RunLifecycleE2E, StatisticsLog)
{
    ScratchDir dir;
    const RunResult r =
        run(plus(twoNetworks(), {"--maxiter", "3", "--no-save", "--logfile", "run.log", "--logiter", "1"}),
                  dir.path());
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Opened log file 'run.log', logging every 1 iterations.\n"), std::string::npos);
    const std::vector<std::string> lines = splitLines(readFile(dir.file("run.log")));
    // Has to be an ASSERT because the checks below index lines up to 4.
    ASSERT_EQ(lines.size(), 5u);  // two comment lines, then t = 0, 1, 2
    // The stamp has 19 characters: 14 digits and 5 separators.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("# Log opened: [0-9_-]{19}")));
    EXPECT_EQ(lines[1], "# Iteration\tnormGEDScore\tTimesSecs\tglobalEC\tglobalPS\tglobalRawGED\tglobalRawGEDPartial"
                        "\tnormGED_{1,2}\tEC_{1,2}");
    // Follows the nine columns of the header: whole numbers for the iteration, the seconds and the
    // two raw GED figures, six decimals for the scores and the edge correctness values.
    const std::regex data("[0-9]+\t[0-9]+\\.[0-9]{6}\t[0-9]+\t[0-9]+\\.[0-9]{6}\t[0-9]+\\.[0-9]{6}\t[0-9]+\t[0-9]+"
                          "\t[0-9]+\\.[0-9]{6}\t[0-9]+\\.[0-9]{6}");
    for (unsigned t = 0; t < 3; ++t) {
        EXPECT_TRUE(std::regex_match(lines[2 + t], data)) << lines[2 + t];
        // Cuts the line at its first tab, which leaves the iteration column.
        EXPECT_EQ(lines[2 + t].substr(0, lines[2 + t].find('\t')), std::to_string(t));
    }

    // A log interval of 0 disables the log.
    const RunResult off = run(
        plus(twoNetworks(), {"--maxiter", "2", "--no-save", "--logfile", "off.log", "--logiter", "0"}), dir.path());
    ASSERT_EQ(off.status, 0);
    EXPECT_NE(off.out.find("Logging disabled.\n"), std::string::npos);
    // A file name was given, yet not even an empty file may be created.
    EXPECT_FALSE(fileExists(dir.file("off.log")));
}

// Two groups whose alignment puts the edge u-v of a and the edge s-t of b at positions 0 and 1;
// w of a stands alone at position 2. The one-agent state is resumed for one round with a
// population of one, so the survivor that the result files describe is exactly this agent.
TEST(RunLifecycleE2E, ResultFilesOfAHandCheckedAlignment)
{
    ScratchDir dir;
    // In the mapping lines the numbers stand for nodes counted from 1, and 0 is a gap. Network 1
    // thus places u, v, w, and network 2 places s, t and a gap, so the columns are u-s, v-t and w
    // with nothing.
    dir.write("hand.state", "GRPNUM 2\nGRPNAMES a b\nNTWEDGELIST 0 " + FIXTURES + "path_a.el\nNTWEDGELIST 1 " +
                                FIXTURES + "pair_b.el\nPREPARE\nAGENT_MAPPING_1   1 2 3 \nAGENT_MAPPING_2   1 2 0 \n"
                                           "AGENT_LIFE 0\nAGENT_HEALTH 100\nAGENT_LASTOPERATOR 1\n");
    // --edge-table adds the .edgetable.tsv file checked below. Threads and population are fixed at
    // 1 also because the header of the mapping file repeats them.
    const RunResult r = run({"--resume", "hand.state", "--save", "out.state", "--maxiter", "1", "--pop", "1",
                                   "--threads", "1", "--edge-table"},
                                  dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    // The edge u-v is listed since s-t lies at the same two positions. The edge v-w ends at the
    // gap, has no partner in b and does not appear.
    EXPECT_EQ(readFile(dir.file("out.state.edges")), "2\tu v\ts t\n");
    // The aligned network between the tuples of the .tsv: u-v with s-t in both networks, v-w in a only.
    EXPECT_EQ(readFile(dir.file("out.state.edgetable.tsv")),
              "source\ttarget\tconserved\tnetworks\n1\t2\t2\ta,b\n2\t3\t1\ta\n");
    // Tuple number, members, the score of the .mmapping row, the conserved edges at the tuple and
    // the similarity support (no list here).
    EXPECT_EQ(readFile(dir.file("out.state.tsv")), "tuple\ta\tb\tscore\tconserved_edges\tsim_pairs\tsim_sum\n"
                                                  "1\tu\ts\t0\t1\t0\t0\n"
                                                  "2\tv\tt\t0.166667\t1\t0\t0\n"
                                                  "3\tw\t-\t0.5\t0\t0\t0\n");

    // The row scores lead to the global figure: (0 + 1/6 + 1/2) / 3 = 0.222222. The edge
    // correctness is 1 because the one edge of b is conserved.
    const std::vector<std::string> lines = splitLines(readFile(dir.file("out.state.mmapping")));
    const std::vector<std::string> expected = {
        "## KORVEL v0.1",
        "## Time stamp:         *",
        "## Running time (sec): *",
        "## Threads:            1",
        "## Population:         1",
        "## Max iterations:     1",
        "## Max same:           0",
        "##",
        "##",
        "## Network 1 name:          a",
        "## Network 1 nodes:         3",
        "## Network 1 edges:         2",
        "##",
        "## Network 2 name:          b",
        "## Network 2 nodes:         2",
        "## Network 2 edges:         1",
        "##",
        "##",
        "##",
        "## Iteration                = 1",
        // GED of the pair: w-v lost twice (positions 1 and 2) at cost 1, halved, over 3 edges.
        "## Global score             = 0.333333",
        "## Global GED               = 1",
        // Position scores 0, 1/3 / 2 and 1 / 2 (cost over the degrees, over the pair weights 1 + 1).
        "## Global PairSumScore      = 0.222222",
        "## Global Edge Correctness  = 1",
        "##",
        "##",
        "## a vs. b\tscore: 0.333333\tGED: 1\tPairSumScore: 0.222222\tEdege Correctness: 1",
        "##",
        "##",
        "## Aligned interaction between 2 networks  1",
        "##",
        "##",
        "## (Lower values are better)",
        "## Sco  = IndexScore",
        "## Ged  = IndexGED",
        "## Add  = Total Pairwise Edges Added",
        "## Rem  = Total Pairwise Edges Removed",
        "## Flp  = Total Pairwise Edges Flipped",
        "##",
        "## a\tb\t Sco\tGed\tAdd\tRem\tFlp",
        "u\ts\t0\t",
        "v\tt\t0.166667\t",
        "w\t-\t0.5\t",
    };
    // The loop indexes both lists with the same i, so unequal lengths have to end the test first.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& e = expected[i];
        // A final star in an expected line stands for a value that changes from run to run; the
        // text before it is compared and the rest is ignored. The expected lines are all
        // non-empty, which back() requires.
        if (e.back() == '*')
            EXPECT_EQ(lines[i].substr(0, e.size() - 1), e.substr(0, e.size() - 1)) << i;
        else
            EXPECT_EQ(lines[i], e) << i;
    }
    // The loop checked just the label of this line; here the form of the stamp itself is tested.
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("## Time stamp:         [0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-"
                                                      "[0-9]{2}-[0-9]{2}")));
}

// Without the GED term in the score, the GED figures of the mapping file are still those of
// the alignment.
// The similarity support of a tuple counts its member pairs that the pair's list names, and sums
// their similarities; pairs the list leaves out count nothing.
TEST(RunLifecycleE2E, TupleTableShowsTheSimilaritySupport)
{
    ScratchDir dir;
    // Three pairs, of which one joins nodes of the same tuple: u and s stand together in tuple 1.
    // The pair v s spans tuples 2 and 1, and w t spans tuples 3 and 2, so neither may count,
    // although the list names them.
    dir.write("sim.txt", "u s 0.75\nv s 0.5\nw t 0.25\n");
    // The list is named by a relative path, which works since the run starts in the folder where
    // it was written. The 0 after the pair 0 1 is the group of the list's first column, here a
    // with u, v and w.
    dir.write("hand.state", "GRPNUM 2\nGRPNAMES a b\nNTWEDGELIST 0 " + FIXTURES + "path_a.el\nNTWEDGELIST 1 " +
                                FIXTURES + "pair_b.el\nSEQSIM 0 1 0 sim.txt\nV weightSeqSim 1\nPREPARE\n"
                                "AGENT_MAPPING_1   1 2 3 \nAGENT_MAPPING_2   1 2 0 \n"
                                "AGENT_LIFE 0\nAGENT_HEALTH 100\nAGENT_LASTOPERATOR 1\n");
    const RunResult r = run({"--resume", "hand.state", "--save", "out.state", "--maxiter", "1", "--pop", "1",
                             "--threads", "1", "--no-workfiles"},
                            dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> rows = splitLines(readFile(dir.file("out.state.tsv")));
    ASSERT_EQ(rows.size(), 4u);
    // The score column is matched but not captured, because this test is about the counts and
    // sums. The single dots suffice for the one-letter node names and for the "-" of a gap.
    const std::regex row("([0-9]+)\t(.)\t(.)\t[0-9.e-]+\t([0-9]+)\t([0-9]+)\t([0-9.]+)");
    const char* expected[] = {"1 u s 1 1 0.75", "2 v t 1 0 0", "3 w - 0 0 0"};
    // Rows start at index 1, after the header line.
    for (size_t k = 0; k < 3; ++k) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(rows[k + 1], m, row)) << rows[k + 1];
        // format joins the six groups with blanks, so one comparison covers the row. Tuple 2 keeps
        // its conserved edge with no support: v t is not in the list.
        EXPECT_EQ(m.format("$1 $2 $3 $4 $5 $6"), expected[k]);
    }
}

// Uses the alignment of the hand-checked test with the weights exchanged. The global score changes
// from 0.333333 to 0.222222, the pair sum, while the GED must still be counted and reported as 1.
TEST(RunLifecycleE2E, ResultFilesCountTheGEDWhateverTheWeights)
{
    ScratchDir dir;
    dir.write("hand.state", "GRPNUM 2\nGRPNAMES a b\nNTWEDGELIST 0 " + FIXTURES + "path_a.el\nNTWEDGELIST 1 " +
                                FIXTURES + "pair_b.el\nPREPARE\nAGENT_MAPPING_1   1 2 3 \nAGENT_MAPPING_2   1 2 0 \n"
                                           "AGENT_LIFE 0\nAGENT_HEALTH 100\nAGENT_LASTOPERATOR 1\n");
    // The weights are given with -c because such settings apply over what the state file brings.
    const RunResult r = run({"--resume", "hand.state", "--save", "out.state", "--maxiter", "1", "--pop", "1",
                             "-c", "weightGED=0", "-c", "weightPairsum=1"},
                            dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string mapping = readFile(dir.file("out.state.mmapping"));
    // Both lines are searched as one string, so the score and the GED have to come from the same
    // summary block.
    EXPECT_NE(mapping.find("## Global score             = 0.222222\n## Global GED               = 1\n"),
              std::string::npos)
        << mapping;
    EXPECT_NE(mapping.find("## a vs. b\tscore: 0.222222\tGED: 1\t"), std::string::npos) << mapping;
}

// A network without edges leaves the edge correctness 0/0: the mapping file, the round lines
// and the statistics log say NA.
TEST(RunLifecycleE2E, EdgeCorrectnessWithoutEdgesIsNA)
{
    ScratchDir dir;
    // A LEDA graph with the two nodes x and y and an edge count of 0. An edge list could not
    // describe it, since nodes appear there through their edges.
    dir.write("lone.gw", "LEDA.GRAPH\nstring\nvoid\n-2\n2\n|{x}|\n|{y}|\n0\n");
    const RunResult r = run({"--grnum", "2", "--groups", "a", "b", "--edgelist", "a", FIXTURES + "path_a.el", "--gw",
                             "b", "lone.gw", "--save", "out.state", "--maxiter", "2", "--pop", "2", "--threads", "1",
                             "--logfile", "run.log", "--logiter", "1"},
                            dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string mapping = readFile(dir.file("out.state.mmapping"));
    EXPECT_NE(mapping.find("## Global Edge Correctness  = NA\n"), std::string::npos) << mapping;
    EXPECT_NE(mapping.find("\tEdege Correctness: NA\n"), std::string::npos) << mapping;
    // A plain division of 0 by 0 prints as "nan" in usual C++ output, so its absence shows that
    // the case is caught wherever the file prints a figure.
    EXPECT_EQ(mapping.find("nan"), std::string::npos) << mapping;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\n0 mRelGED: [0-9.]+, mEC: NA, mPS: [0-9.]+, mGED: ")))
        << r.out;
    EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
    // Rounds 0 and 1: globalEC (column 4) and EC_{1,2} (the last of 9) are NA, the other figures numbers.
    const std::string log = readFile(dir.file("run.log"));
    // Nine columns as in the StatisticsLog test, with NA demanded in the fourth and the ninth. The
    // other columns accept digits and points only, so an NA that spreads into another figure fails
    // the match.
    const std::regex line("[01]\t[0-9.]+\t[0-9]+\tNA\t[0-9.]+\t[0-9]+\t[0-9]+\t[0-9.]+\tNA");
    std::istringstream lines(log);
    unsigned data = 0;
    for (std::string text; std::getline(lines, text);) {
        if (text[0] == '#')
            continue;
        // Counted so that a log without data lines cannot pass merely because the loop had nothing
        // to check.
        ++data;
        EXPECT_TRUE(std::regex_match(text, line)) << text;
    }
    EXPECT_EQ(data, 2u) << log;
    EXPECT_EQ(log.find("nan"), std::string::npos) << log;
}

// A key given values that the run does not use says so once, naming the value used (the last -c,
// else the last option) and the others; the state file holds the one used.
TEST(RunLifecycleE2E, ASettingGivenAndNotUsedSaysSo)
{
    // args is appended to the shared networks list; warning is the complete expected line; saved
    // is a complete line of the state file and shows which value really took effect.
    struct Case {
        std::vector<std::string> args;
        std::string warning;  // empty: none
        std::string saved;
    };
    // The shared list already holds --threads 2 and --maxiter 1, and some cases build on that.
    // "--maxiter 2" alone is therefore an override of 1. In the --threads case the values are 2,
    // 1, 2: the last one is used, and the warning names just the 1, because the first 2 agrees
    // with it.
    const Case cases[] = {
        {{"--pop", "10", "-c", "maxAgents=12"}, "Settings: -c maxAgents=12 overrides maxAgents=10 from --pop 10\n",
         "V maxAgents 12\n"},
        // A -c value is applied last, wherever it stands.
        {{"-c", "maxAgents=12", "--pop", "10", "--pop", "11"},
         "Settings: -c maxAgents=12 overrides maxAgents=10 from --pop 10 and maxAgents=11 from --pop 11\n",
         "V maxAgents 12\n"},
        {{"--pop", "10", "--pop", "12"}, "Settings: maxAgents=12 from --pop 12 overrides maxAgents=10 from --pop 10\n",
         "V maxAgents 12\n"},
        {{"-c", "weightGED=0.5", "-c", "weightGED=0.25"}, "Settings: -c weightGED=0.25 overrides -c weightGED=0.5\n",
         "V weightGED 0.25\n"},
        // A switch's settings adjusted by -c are no override worth a line.
        {{"--recommended", "--config", "seededAgents=2"}, "", "V seededAgents 2\n"},
        {{"-c", "weightSeqSim=0.5"},
         "Settings: -c weightSeqSim=0.5 is not used: there is no similarity list (--seqsim or --blast-tab)\n",
         "V weightSeqSim 0\n"},
        {{"-c", "sharePositionScores=1", "-c", "releasePositionScores=1"},
         "Settings: -c sharePositionScores=1 is not used: releasePositionScores=1 gives the position scores back "
         "instead\n",
         "V releasePositionScores 1\n"},
        // An option that sets a key to the value it had (the default) still gives it.
        {{"--pop", "400", "--pop", "10"},
         "Settings: maxAgents=10 from --pop 10 overrides maxAgents=400 from --pop 400\n", "V maxAgents 10\n"},
        // Run options that set no key: the last value counts and is said.
        {{"--maxiter", "2"}, "Settings: --maxiter 2 overrides --maxiter 1\n", "ITERATIONS 2\n"},
        {{"--threads", "1", "--threads", "2"}, "Settings: --threads 2 overrides --threads 1\n", "ITERATIONS 1\n"},
        // The same value twice is no override.
        {{"--pop", "9", "-c", "maxAgents=9", "-c", "weightGED=1", "-c", "weightGED=1.0", "--maxiter", "1"}, "",
         "V maxAgents 9\n"},
    };
    // One folder serves the whole table: a case starts a new run and writes run.state afresh, so
    // the file read after it belongs to that case.
    ScratchDir dir;
    const std::vector<std::string> networks = {"--grnum", "2", "--groups", "a", "b", "--edgelist", "a",
                                               FIXTURES + "net_a.el", "--edgelist", "b", FIXTURES + "net_b.el",
                                               "--threads", "2", "--maxiter", "1", "--save", "run.state"};
    for (const Case& c : cases) {
        const RunResult r = run(plus(networks, c.args), dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // Counting the prefix makes sure that a key with several unused values still gets a single
        // line, and that the cases without a warning print none.
        EXPECT_EQ(countOf(r.err, "Settings: "), c.warning.empty() ? 0u : 1u) << c.args[1] << "\n" << r.err;
        if (!c.warning.empty()) {
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        }
        // The line break put before the file lets its first line, ITERATIONS, be found like any
        // other. With the break at both ends the whole line must agree, so "V maxAgents 12" is not
        // found in "V maxAgents 120".
        EXPECT_NE(("\n" + readFile(dir.file("run.state"))).find("\n" + c.saved), std::string::npos) << c.saved;
    }

    // On a resume the state file's values replace the options' (not the -c ones).
    ASSERT_EQ(run(plus(networks, {"--pop", "8"}), dir.path()).status, 0);
    // The saved value 8 wins over the 20 of --pop, and the warning has to name both, together with
    // the way to change the value after all.
    const RunResult resumed = run({"--resume", "run.state", "--maxiter", "1", "--pop", "20"}, dir.path());
    ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
    EXPECT_EQ(countOf(resumed.err, "Settings: "), 1u) << resumed.err;
    EXPECT_NE(resumed.err.find("Settings: the state file's maxAgents=8 overrides maxAgents=20 from --pop 20 (a -c "
                               "setting wins over the state file)\n"),
              std::string::npos)
        << resumed.err;
    // Also sets up the next run, which resumes this rewritten file and has to start from 8.
    EXPECT_NE(readFile(dir.file("run.state")).find("\nV maxAgents 8\n"), std::string::npos);
    const RunResult config = run({"--resume", "run.state", "--maxiter", "1", "-c", "maxAgents=20"}, dir.path());
    ASSERT_EQ(config.status, 0) << config.err;
    // A -c setting that replaces the state file's value does what was asked, so nothing is
    // reported.
    EXPECT_EQ(config.err.find("Settings: "), std::string::npos) << config.err;
    EXPECT_NE(readFile(dir.file("run.state")).find("\nV maxAgents 20\n"), std::string::npos);

    // A switch gives its keys also where they keep their values: --undirected over a directed state.
    ASSERT_EQ(run(plus(networks, {"-c", "forceUndirectedEdges=0"}), dir.path()).status, 0);
    const RunResult undirected = run({"--resume", "run.state", "--maxiter", "1", "--undirected"}, dir.path());
    ASSERT_EQ(undirected.status, 0) << undirected.err;
    // The option's value equals the default, so comparing values alone could miss that it was
    // given. The whole error output is compared, which rules out a second warning.
    EXPECT_EQ(undirected.err, "Settings: the state file's forceUndirectedEdges=0 overrides forceUndirectedEdges=1 "
                              "from --undirected (a -c setting wins over the state file)\n");
}

// A saved agent whose mapping line fails is left out; the others load and the run goes on.
TEST(RunLifecycleE2E, FaultyAgentOfAStateFileIsLeftOut)
{
    ScratchDir dir;
    const std::string data = "GRPNUM 2\nGRPNAMES a b\nNTWEDGELIST 0 " + FIXTURES + "path_a.el\nNTWEDGELIST 1 " +
                             FIXTURES + "pair_b.el\nPREPARE\n";
    const std::string good = "AGENT_MAPPING_1   1 2 3 \nAGENT_MAPPING_2   1 2 0 \nAGENT_LIFE 4\nAGENT_HEALTH 90\n"
                             "AGENT_LASTOPERATOR 3\n";
    // Differs from the good agent in its second mapping, where node 1 stands at two positions. An
    // alignment may place a node once, so the agent is refused.
    const std::string twice = "AGENT_MAPPING_1   1 2 3 \nAGENT_MAPPING_2   1 1 0 \nAGENT_LIFE 2\nAGENT_HEALTH 80\n"
                              "AGENT_LASTOPERATOR 3\n";
    dir.write("mixed.state", data + twice + good);
    const RunResult r =
        run({"--resume", "mixed.state", "--maxiter", "1", "--pop", "1", "--no-save", "--threads", "1"},
                  dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.err.find("AgentMgr: AGENT_MAPPING_2: node 1 stands twice\nAgentMgr: Agent not added to the "
                         "population, its mapping lines failed (lines 7)\n"),
              std::string::npos)
        << r.err;
    // Unlike the state lines in AFailedStateLineStopsTheResume, a bad mapping costs one agent and
    // not the whole resume, so the general failure message must not appear.
    EXPECT_EQ(r.err.find("Failed to exec"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("(line 8)"), std::string::npos);  // the rest of that agent is skipped quietly
    EXPECT_NE(r.out.find("=== Loaded state ===\n"), std::string::npos);
    // One loaded agent and the one offspring of the round.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("Done round #1, 2 agents alive; [0-9.]+ s searched, about 0 s "
                                                    "left\n0 mRelGED: 0\\.333333,")))
        << r.out;
}

// A state line that fails stops the resume with its number, whatever comes after it; a
// byte-order mark before the first line is no fault.
TEST(RunLifecycleE2E, AFailedStateLineStopsTheResume)
{
    const std::string data = "GRPNUM 2\nGRPNAMES a b\nNTWEDGELIST 0 " + FIXTURES + "path_a.el\nNTWEDGELIST 1 " +
                             FIXTURES + "pair_b.el\nPREPARE\n";
    // Ends before AGENT_LASTOPERATOR, which the cases add themselves with a valid or an invalid
    // number.
    const std::string agent = "AGENT_MAPPING_1   1 2 3 \nAGENT_MAPPING_2   1 2 0 \nAGENT_LIFE 4\nAGENT_HEALTH 90\n";
    struct Case {
        const char* name;
        std::string state;
        std::string message;  // empty: the state resumes
    };
    const Case cases[] = {
        {"operator out of range", "V randomSeed 5\n" + data + agent + "AGENT_LASTOPERATOR 40\n",
         "AgentMgr: AGENT_LASTOPERATOR: \"40\" is not an operator number from 0 to 17\n"
         "ProgramState: Failed to exec \"AGENT_LASTOPERATOR 40\" (line 11)\n"},
        {"unknown line", "ITERATIONS 5\nITERATION 7\n" + data + agent + "AGENT_LASTOPERATOR 3\n",
         "AgentMgr: Unknown state command \"ITERATION\"\nProgramState: Failed to exec \"ITERATION 7\" (line 2)\n"},
        {"duplicate group names", "GRPNUM 2\nGRPNAMES a a\n" + data.substr(9),
         "ProgramState: GRPNAMES: group name \"a\" stands twice\nProgramState: Failed to exec \"GRPNAMES a a\" (line 2)\n"},
        {"byte-order mark", "\xEF\xBB\xBFITERATIONS 5\n" + data + agent + "AGENT_LASTOPERATOR 3\n", ""},
    };
    for (const Case& c : cases) {
        // A folder per case, because the resumed run writes to in.state and its result files would
        // otherwise be seen by later cases.
        ScratchDir dir;
        dir.write("in.state", c.state);
        const RunResult r = run({"--resume", "in.state", "--maxiter", "1", "--pop", "1", "--threads", "1"}, dir.path());
        if (c.message.empty()) {
            ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out;
            // The saved count of 5 was read despite the byte-order mark: one more round makes it
            // 6. Had the first line been lost, the count would be 1.
            EXPECT_EQ(readFile(dir.file("in.state")).rfind("ITERATIONS 6\n", 0), 0u) << c.name;
            continue;
        }
        EXPECT_EQ(r.status, 1) << c.name;
        // The closing line is joined directly to the message, so no error about a later line may
        // stand between them.
        EXPECT_NE(r.err.find(c.message + "ProgramState: State file in.state stops at line "), std::string::npos)
            << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find("Error: --resume specified, but state file 'in.state' could not be resumed"),
                  std::string::npos)
            << c.name;
        // A state that could not be resumed has to stay exactly as it was, so that it can be
        // mended and tried again.
        EXPECT_EQ(readFile(dir.file("in.state")), c.state) << c.name;
    }
}

} // namespace
