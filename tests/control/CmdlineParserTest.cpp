/*
 * Runs argument lines through CmdlineParser::Apply on a new ProgramState and checks the result,
 * the exact console text and the state left behind. The helper parse builds an argv as main would
 * get it and captures what is printed. Tables of cases cover refused and accepted lines, and
 * single tests cover the fields, the recorded lines and the order in which options are applied.
 * Order matters throughout: --groups needs the count from --grnum, and options that read files
 * need the group names.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "control/CmdlineParser.h"
#include "control/ProgramState.h"
#include "support/Console.h"

namespace {

// Applies an argument line to the state and returns Apply's result with what it printed.
bool parse(ProgramState& state, std::vector<std::string> args, std::string& out)
{
    // The parser takes char pointers as main does, so the program name needs a cast. The other
    // entries point into args, which is taken by value and therefore outlives the parser. &a[0] is
    // valid for an empty string as well and points to its terminating null.
    std::vector<char*> argv{const_cast<char*>("korvel")};
    for (std::string& a : args)
        argv.push_back(&a[0]);
    // argv ends with a null pointer that argc does not count, hence the size() - 1 below.
    argv.push_back(nullptr);
    CmdlineParser parser(int(argv.size() - 1), argv.data());
    korvel_test::startCapture();
    const bool ok = parser.Apply(state);
    // The text is taken whatever the result, which also ends the capture before the caller's
    // assertions print anything.
    out = korvel_test::stopCapture();
    return ok;
}

// Closes the output of every refused line, whether the error came from the parser, from the
// settings or from the final check of the state.
const std::string BAIL = "There were command line errors, bailing out...\n";

// Pins the complete output of each line, which also shows how far the parser got. An option is
// echoed as "Option: name" once its parameters have been counted and before they are applied. So
// too few parameters give an error without an echo, while a bad value gives the echo first and
// then the error.
TEST(CmdlineParserTest, TableOfArgumentLines)
{
    // args holds the arguments without the program name, which parse adds.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string out;
    };
    // Each refused row reports a single error, so parsing stops at the first one. One, two or
    // three leading dashes all introduce an option. The echo keeps the name as typed, while errors
    // use the long one: "-c" is echoed as "c" but reported as 'config'. How many words --groups
    // takes is the number given to --grnum: with 3, the fourth name "d" belongs to no option. A
    // refused setting prints the message of UserSettings instead of an "Error:" line.
    const Case cases[] = {
        {{}, true, ""},
        {{"x"}, false, "Error: No context for \"x\"\n" + BAIL},
        {{"--"}, false, "Error: Malformed command line: empty option\n" + BAIL},
        {{"---"}, false, "Error: Malformed command line: empty option\n" + BAIL},
        {{"--nope"}, false, "Error: Unknown option: \"nope\"\n" + BAIL},
        {{"--Maxiter", "3"}, false, "Error: Unknown option: \"Maxiter\"\n" + BAIL},
        // A parameter never begins with '-', also as the last argument.
        {{"--maxiter", "--create"}, false, "Error: Option \"maxiter\": Need 1 params, got 0\n" + BAIL},
        {{"--create", "--maxiter"}, false, "Option: create\nError: Option \"maxiter\": Need 1 params, got 0\n" + BAIL},
        {{"--maxiter", "5", "extra"}, false, "Option: maxiter\nError: No context for \"extra\"\n" + BAIL},
        {{"--grnum", "3", "--groups", "a", "b", "c", "d"}, false,
         "Option: grnum\nOption: groups\nError: No context for \"d\"\n" + BAIL},
        {{"--groups", "a", "b", "--grnum", "2"}, false,
         "Error: option 'groups': The number of groups is not known yet: --grnum <N> must come before --groups\n" +
             BAIL},
        {{"--grnum", "2", "--groups", "a"}, false,
         "Option: grnum\nError: Option \"groups\": Need 2 params, got 1\n" + BAIL},
        {{"--grnum", "2", "--groups", "a", ""}, false,
         "Option: grnum\nOption: groups\nError: option 'groups': group name \"\" is not one word of printable "
         "characters\n" + BAIL},
        // Before any name is set the registry's names are empty: a line of empty names is no match.
        {{"--grnum", "2", "--groups", "", ""}, false,
         "Option: grnum\nOption: groups\nError: option 'groups': group name \"\" is not one word of printable "
         "characters\n" + BAIL},
        {{"--grnum", "32"}, true, "Option: grnum\n"},
        {{"-c", "weightGED=0.5"}, true, "Option: c\n"},
        {{"---config", "weightGED=0.5"}, true, "Option: config\n"},
        {{"--config", "weightGED= 0.5"}, false,
         "Option: config\nError: option 'config': \"weightGED= 0.5\" is refused, a setting is written key=value, "
         "without blanks\n" + BAIL},
        {{"-c", "weightGED"}, false,
         "Option: c\nError: option 'config': \"weightGED\" is refused, a setting is written key=value, without "
         "blanks\n" + BAIL},
        {{"--config", ""}, false, "Option: config\nError: option 'config': the setting is empty\n" + BAIL},
        {{"-c", "=0.5"}, false,
         "Option: c\nError: option 'config': \"=0.5\" is refused, the key before '=' is empty\n" + BAIL},
        {{"-c", "="}, false, "Option: c\nError: option 'config': \"=\" is refused, the key before '=' is empty\n" + BAIL},
        {{"-c", "weightgraphlets=0.5"}, false,
         "Option: c\nUserSettings::unserialize(): Unknown variable weightgraphlets = 0.5\n" + BAIL},
        {{"-c", "localSearchMoves=-1"}, false,
         "Option: c\nUserSettings: localSearchMoves: \"-1\" is refused, the value must be a whole number from 1 to "
         "1000000\n" + BAIL},
        {{"-c", "localSearchShare=2"}, false,
         "Option: c\nUserSettings: localSearchShare: \"2\" is refused, the value must be a finite number from 0 to "
         "1\n" + BAIL},
        // A group name is one word, unique.
        {{"--grnum", "2", "--groups", "net 1", "net2"}, false,
         "Option: grnum\nOption: groups\nError: option 'groups': group name \"net 1\" is not one word of "
         "printable characters\n" + BAIL},
        {{"--grnum", "2", "--groups", "a\tb", "c"}, false,
         "Option: grnum\nOption: groups\nError: option 'groups': group name \"a\tb\" is not one word of "
         "printable characters\n" + BAIL},
        {{"--grnum", "2", "--groups", "a", "a"}, false,
         "Option: grnum\nOption: groups\nError: option 'groups': group name \"a\" stands twice\n" + BAIL},
        // Every empty text names its option.
        {{"--logfile", ""}, false, "Option: logfile\nError: option 'logfile': the file name is empty\n" + BAIL},
        {{"--resume", ""}, false, "Option: resume\nError: option 'resume': the file name is empty\n" + BAIL},
        {{"--save", ""}, false, "Option: save\nError: option 'save': the file name is empty\n" + BAIL},
        {{"--prefix", ""}, false, "Option: prefix\nError: option 'prefix': the text is empty\n" + BAIL},
        {{"--ntw", ""}, false, "Option: ntw\nError: option 'ntw': the file name is empty\n" + BAIL},
        {{"--grnum", "2", "--groups", "a", "b", "--edgelist", "a", ""}, false,
         "Option: grnum\nOption: groups\nOption: edgelist\nError: option 'edgelist': the file name is empty\n" +
             BAIL},
        {{"--grnum", "2", "--groups", "a", "b", "--seqsim", "a", "b", "a", ""}, false,
         "Option: grnum\nOption: groups\nOption: seqsim\nError: option 'seqsim': the file name is empty\n" + BAIL},
        {{"--grnum", "2", "--groups", "a", "b", "--sif", "c", "f.sif"}, false,
         "Option: grnum\nOption: groups\nOption: sif\nError: option 'sif': Unknown group \"c\"\n" + BAIL},
        {{"--grnum", "2", "--groups", "a", "b", "--grsig", "", "f"}, false,
         "Option: grnum\nOption: groups\nOption: grsig\nError: option 'grsig': the group name is empty\n" + BAIL},
        {{"--grnum", "2", "--groups", "a", "b", "--blast", "a", "z", "f"}, false,
         "Option: grnum\nOption: groups\nOption: blast\nError: option 'blast': Unknown group \"z\"\n" + BAIL},
        {{"--grnum", "2", "--groups", "a", "b", "--blast-tab", "a", "b", "z", "f"}, false,
         "Option: grnum\nOption: groups\nOption: blast-tab\nError: option 'blast-tab': Unknown group \"z\"\n" +
             BAIL},
        {{"--grnum", "2", "--groups", "a", "b", "--blast", "b", "b", "f"}, false,
         "Option: grnum\nOption: groups\nOption: blast\nError: option 'blast': The two groups must "
         "differ, got \"b\" twice\n" + BAIL},
        {{"--grnum", "3", "--groups", "a", "b", "c", "--seqsim", "a", "b", "c", "f"}, false,
         "Option: grnum\nOption: groups\nOption: seqsim\nError: option 'seqsim': The first-column group "
         "\"c\" is neither \"a\" nor \"b\"\n" + BAIL},
        {{"--grnum", "2", "--groups", "a", "b", "--seqsim", "b", "a", "b", "s.txt"}, true,
         "Option: grnum\nOption: groups\nOption: seqsim\n"},
        // A new run's final score needs a weight above 0, weightSeqSim only with a similarity list.
        {{"--grnum", "2", "--groups", "a", "b", "-c", "weightGED=0", "-c", "weightSeqSim=1"}, false,
         "Option: grnum\nOption: groups\nOption: c\nOption: c\nProgramState: All final-score weights (weightPairsum, "
         "weightGED, weightGraphlets, weightNodeDist, weightSeqSim) are 0; at least one must be above 0 (weightSeqSim "
         "counts only with a similarity list: --seqsim or --blast-tab)\n" + BAIL},
        {{"--grnum", "2", "--groups", "a", "b", "-c", "weightGED=0", "-c", "weightSeqSim=1", "--seqsim", "b", "a", "b",
          "s.txt"},
         true, "Option: grnum\nOption: groups\nOption: c\nOption: c\nOption: seqsim\n"},
        {{"--grnum", "2", "--groups", "a", "b", "-c", "weightGED=0", "-c", "weightSeqSim=1", "--blast-tab", "a", "b",
          "a", "r.tsv"},
         true, "Option: grnum\nOption: groups\nOption: c\nOption: c\nOption: blast-tab\n"},
        // One similarity file per pair; the same registration again changes nothing.
        {{"--grnum", "2", "--groups", "a", "b", "--seqsim", "b", "a", "b", "s.txt", "--blast-tab", "a", "b", "a",
          "r.tsv"},
         false,
         "Option: grnum\nOption: groups\nOption: seqsim\nOption: blast-tab\nProgramState: BLASTTAB: the groups a and b "
         "have a similarity file already (s.txt); one is taken per pair\n" + BAIL},
        {{"--grnum", "2", "--groups", "a", "b", "--blast-tab", "a", "b", "a", "r.tsv", "--blast-tab", "a", "b", "a",
          "r.tsv"},
         true, "Option: grnum\nOption: groups\nOption: blast-tab\nOption: blast-tab\n"},
    };
    for (const Case& c : cases) {
        // Brackets each argument for the failure message, so that an empty one shows as [] and one
        // with a blank can be told from two.
        std::string line;
        for (const std::string& a : c.args)
            line += "[" + a + "] ";
        // A new state for each row, since groups, files and settings left by an earlier row would
        // change what the next one accepts.
        ProgramState state(nullptr);
        std::string out;
        EXPECT_EQ(parse(state, c.args, out), c.ok) << line;
        EXPECT_EQ(out, c.out) << line;
    }
}

TEST(CmdlineParserTest, OptionsSetSettingsAndRecordLines)
{
    ProgramState state(nullptr);
    std::string out;
    // The three limits get different numbers (7, 8 and 9), so a value stored in its neighbour's
    // field is noticed. The similarity pair is given as "c a", against the order of the groups, to
    // show that it is sorted.
    ASSERT_TRUE(parse(state,
                      {"--grnum", "3", "--groups", "a", "b", "c", "--maxiter", "7", "--maxsecs", "8", "--maxsame",
                       "9", "--logfile", "l.log", "--logiter", "2", "--threads", "3", "--autosave", "60",
                       "--prefix", "out_", "--save", "s.state", "--resume", "r.state", "--no-workfiles",
                       "--no-save", "--accept-empty", "--create", "--pop", "12", "--undirected", "--no-prematch",
                       "--nodelogdist", "-c", "weightGED=0.25", "--seqsim", "c", "a", "c", "sim.txt", "--config",
                       "weightPairsum=1"},
                      out))
        << out;
    const UserSettings& s = state._userSettings;
    EXPECT_EQ(s.groupCount, 3u);
    // Three groups form 3 * 2 / 2 = 3 pairs. The 4 below matches the subsets of at least two
    // groups: the three pairs and the full set.
    EXPECT_EQ(s.pairCount, 3u);
    EXPECT_EQ(s.subsetCount, 4u);
    EXPECT_EQ(s.maxIterations, 7);
    EXPECT_EQ(s.maxSeconds, 8);
    EXPECT_EQ(s.maxSameIterations, 9);
    EXPECT_EQ(s.logFile, "l.log");
    EXPECT_EQ(s.logInterval, 2u);
    EXPECT_EQ(s.threadCount, 3);
    EXPECT_EQ(s.autosaveSeconds, 60);
    EXPECT_EQ(s.resultPrefix, "out_");
    EXPECT_EQ(s.saveFile, "s.state");  // --resume keeps an earlier --save
    EXPECT_EQ(s.resumeFile, "r.state");
    EXPECT_EQ(s.noWorkfiles, 1);
    EXPECT_EQ(s.noSave, 1);
    EXPECT_EQ(s.acceptEmpty, 1);
    EXPECT_EQ(s.createState, 1);
    EXPECT_EQ(s.maxAgents, 12u);
    EXPECT_EQ(s.forceUndirectedEdges, 1u);
    EXPECT_EQ(s.matchSameNames, 0u);
    // This switch is kept in the registry and not in the user settings like the others.
    EXPECT_TRUE(state._registry.useNodeDegreeDistance);
    EXPECT_EQ(s.weightGED, 1.0);  // --config is applied at preparation only
    // Settings from -c and --config share one list in command-line order, and '=' is turned into
    // the blank that separates key and value in state lines.
    EXPECT_EQ(state._cmdlineSettings, (std::list<std::string>{"weightGED 0.25", "weightPairsum 1"}));
    // Pair (a, c) of three groups has index 1.
    EXPECT_EQ(s.seqSimFiles, (std::vector<std::string>{"", "sim.txt", ""}));
    // Both vectors have one entry per pair, in the order (a, b), (a, c), (b, c). The 2 is the
    // index of group c, named as the first-column group. Pairs without a file keep an empty name
    // and 0, so the name has to be looked at before the group index.
    EXPECT_EQ(s.seqSimFirstGroups, (std::vector<unsigned>{0, 2, 0}));
    EXPECT_EQ(state._registry.groupNames, (std::vector<std::string>{"a", "b", "c"}));
    // Only the group setup and the similarity file are recorded here; limits, file names and
    // settings are not. In the SEQSIM line, 0 2 is the sorted pair, the next 2 is the first-column
    // group c, and the file name comes last.
    EXPECT_EQ(state._manualList, (std::list<std::string>{"GRPNUM 3", "GRPNAMES a b c", "SEQSIM 0 2 2 sim.txt"}));
}

// The file resumed is the one saved, unless --save (wherever it stands) names another; of two
// --resume the last counts for both.
TEST(CmdlineParserTest, ResumeAlsoNamesTheSaveFile)
{
    // The second row shows that a save name taken from --resume can be replaced by a later
    // --resume: a.state gives way to r.state. The third shows that one given by --save cannot, so
    // the two origins have to be told apart even though they end in the same field.
    const struct {
        std::vector<std::string> args;
        const char* save;
    } cases[] = {
        {{"--resume", "r.state"}, "r.state"},
        {{"--resume", "a.state", "--resume", "r.state"}, "r.state"},
        {{"--resume", "a.state", "--save", "s.state", "--resume", "r.state"}, "s.state"},
        {{"--resume", "r.state", "--save", "s.state"}, "s.state"},
    };
    for (const auto& c : cases) {
        ProgramState state(nullptr);
        std::string out;
        ASSERT_TRUE(parse(state, c.args, out)) << out;
        EXPECT_EQ(state._userSettings.saveFile, c.save) << c.args.size();
        // Holds for every row: --save never touches the name to resume from.
        EXPECT_EQ(state._userSettings.resumeFile, "r.state");
    }
}

// Every number option takes one whole number within its range, or stops the command line
// naming the option, the value and the range.
TEST(CmdlineParserTest, NumberOptionsAreWholeAndInRange)
{
    struct Case {
        const char* option;
        const char* value;
        const char* range;  // nullptr: accepted
    };
    // Values just past a limit stand beside accepted ones: 2147483648 is one above the largest
    // int, and 4294967296 one above the largest 32-bit unsigned. Signs, exponents, fractions and
    // trailing letters are refused even where the number would fit. " -1" starts with a blank, so
    // it is taken as a parameter and reaches the range check; a bare "-1" would begin with '-' and
    // could not be one. An empty value likewise counts as a parameter.
    const Case cases[] = {
        {"maxiter", "12", nullptr},
        {"maxiter", "12abc", "0 to 2147483647"},
        {"maxiter", "2147483648", "0 to 2147483647"},
        {"maxsecs", "1m", "0 to 2147483647"},
        {"maxsecs", "x", "0 to 2147483647"},
        {"maxsame", "1e3", "0 to 2147483647"},
        {"logiter", "+4", "0 to 2147483647"},
        {"autosave", "2.5", "0 to 2147483647"},
        {"autosave", "", "0 to 2147483647"},
        {"threads", " -1", "0 to 4096"},
        {"threads", "4097", "0 to 4096"},
        {"pop", "0", "1 to 10000000"},
        {"pop", "10000001", "1 to 10000000"},
        {"pop", "12", nullptr},
        {"seed", "4294967296", "0 to 4294967295"},
        {"seed", "4294967295", nullptr},
        {"grnum", "abc", "2 to 32"},
        {"grnum", "", "2 to 32"},
        {"grnum", "33", "2 to 32"},
        {"grnum", "2", nullptr},
    };
    for (const Case& c : cases) {
        // A new state for each row keeps an accepted number from reaching the next one.
        ProgramState state(nullptr);
        std::string out;
        const std::string option = c.option;
        EXPECT_EQ(parse(state, {"--" + option, c.value}, out), c.range == nullptr) << option << " " << c.value;
        // The echo stands in both outcomes, because each row supplies the one parameter its option
        // needs and only the value can be wrong.
        const std::string expected = c.range ? "Option: " + option + "\nError: option '" + option + "': \"" +
                                                   c.value + "\" is refused, the value must be a whole number from " +
                                                   c.range + "\n" + BAIL
                                             : "Option: " + option + "\n";
        EXPECT_EQ(out, expected);
    }
}

TEST(CmdlineParserTest, ReadingOptionsRunAfterTheSetupOptions)
{
    ProgramState state(nullptr);
    std::string out;
    // --edgelist stands first but is applied in pass 1, after --grnum and --groups.
    EXPECT_FALSE(parse(state, {"--edgelist", "b", "/nonexistent/b.el", "--grnum", "2", "--groups", "a", "b"}, out));
    // rfind with position 0 matches only at the very start, so this tests a prefix. The echoes
    // follow the order of application, not that of the arguments. The text of the read error in
    // between is left open; only the start and the end are compared.
    EXPECT_EQ(out.rfind("Option: grnum\nOption: groups\nOption: edgelist\n", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - BAIL.size()), BAIL);
    // A failed read records nothing.
    EXPECT_EQ(state._manualList, (std::list<std::string>{"GRPNUM 2", "GRPNAMES a b"}));
}

} // namespace
