/*
 * Pins the text form of the user settings: the lines they serialize to, which key and value texts
 * they read back, and what is printed when one is refused. Most tests feed strings to unserialize
 * and read the result through the shared helper serialized, so they compare whole state-file
 * lines, not single fields. Two tests walk the settings table itself, checking each row's default
 * against its range and the README's key list against the rows. The last two set fields directly
 * and call CheckAndApply, which derives the use flags and the pair weight sum and prints the
 * greedy warning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <list>
#include <string>
#include <vector>

#include "config/SettingsTable.h"
#include "config/UserSettings.h"
#include "support/Console.h"
#include "support/StateLines.h"

namespace {

// Returns the lines a settings object writes, in order. Settings belong in the first part of the
// state lines, so anything in post fails the calling test. EXPECT is used because a fatal ASSERT
// cannot stand in a function that returns a value.
std::list<std::string> serialized(UserSettings& s)
{
    korvel_test::StateLines lines;
    s.serialize(lines);
    EXPECT_TRUE(lines.post.empty());
    return std::list<std::string>(lines.pre.begin(), lines.pre.end());
}

TEST(UserSettings, DefaultsSerializeInStateFileOrder)
{
    UserSettings s;
    // Lists compare element by element, so a moved, added or missing line fails as surely as a
    // changed value. Keys such as randomSeed and localSearchShare are accepted by unserialize but
    // write no line while they hold their defaults.
    const std::list<std::string> expected = {
        "V weightPairsum 0",
        "V weightGraphlets 0",
        "V weightGED 1",
        "V weightNodeDist 0",
        "V weightSeqSim 0",
        "V pairWeightGraphlets 1",
        "V pairWeightGED 1",
        "V pairWeightNodeDist 0",
        "V pairWeightSeqSim 1",
        "V pairNullValue 1",
        "V thresholdBLAST 1e-06",
        "V forceUndirectedEdges 1",
        "V matchSameNames 0",
        "V edgeAddedGEDScore 1",
        "V edgeRemovedGEDScore 1",
        "V edgeSubstitutedGEDScore 0",
        "V edgeFlippedGEDScore 0.8",
        "V edgeDirectedToUndirectedGEDScore 0.2",
        "V edgeUndirectedToDirectedGEDScore 0.2",
        "V nodeAddedGEDScore 0",
        "V nodeRemovedGEDScore 0",
        "V basicHealth 100",
        "V maxHealthDrop 100",
        "V maxAgents 400",
        "V evo_greedyInitScoreLimit 0.4",
        "V evo_greedyInitPerRound 0",
        "V evo_greedyInitOnInit 0",
        "V islands_coarseThreadGranularity 0",
        "V islands_algoIterations[ALGO_BEES] 1000",
        "V islands_algoIterations[ALGO_EVO] 100",
        "V islands_zoneGranularity 0.05",
        "V islands_minZoneIterations 200",
        "V islands_startZoneIslands 40",
        "V islands_zoneCheckInterval 30",
        "V islands_maxIslandsPerZone 40",
    };
    EXPECT_EQ(serialized(s), expected);
}

TEST(UserSettings, RoundTripKeepsSixSignificantDigits)
{
    UserSettings s;
    // Each number shows one effect of the six digits: 0.123456789 is rounded to 0.123457,
    // 0.00001234 turns to exponent form, and 1234567 loses its last digit and becomes 1.23457e+06.
    ASSERT_TRUE(s.unserialize("weightGraphlets", "0.123456789"));
    ASSERT_TRUE(s.unserialize("thresholdBLAST", "0.00001234"));
    ASSERT_TRUE(s.unserialize("pairNullValue", "1234567"));
    ASSERT_TRUE(s.unserialize("basicHealth", "12.5"));
    ASSERT_TRUE(s.unserialize("islands_algoIterations[ALGO_EVO]", "7"));
    ASSERT_TRUE(s.unserialize("forceUndirectedEdges", "7"));  // any unsigned is accepted
    const std::list<std::string> first = serialized(s);
    auto has = [&](const std::string& line) { return std::find(first.begin(), first.end(), line) != first.end(); };
    EXPECT_TRUE(has("V weightGraphlets 0.123457"));
    EXPECT_TRUE(has("V thresholdBLAST 1.234e-05"));
    EXPECT_TRUE(has("V pairNullValue 1.23457e+06"));
    EXPECT_TRUE(has("V basicHealth 12.5"));
    EXPECT_TRUE(has("V islands_algoIterations[ALGO_EVO] 7"));
    EXPECT_TRUE(has("V forceUndirectedEdges 7"));

    // Reading the lines back into fresh settings and writing them again gives the same lines.
    UserSettings copy;
    // The first write may lose digits, so the copy is compared with the written text and not with
    // the original values. A text that has been rounded once must not change again.
    for (const std::string& line : first) {
        // Drops the leading "V " and splits at the first blank: "V weightGED 1" gives the key
        // "weightGED" and the value "1". This works because no key contains a blank.
        const std::string rest = line.substr(2);
        const size_t blank = rest.find(' ');
        ASSERT_TRUE(copy.unserialize(rest.substr(0, blank), rest.substr(blank + 1))) << line;
    }
    EXPECT_EQ(serialized(copy), first);
}

// Every value is one whole number of its key's type within the key's range, or it is refused
// with the key, the value and the range, and the setting keeps its value.
TEST(UserSettings, ValuesAreWholeAndInRange)
{
    struct Case {
        const char* key;
        const char* value;
        const char* refusal;  // nullptr: accepted
    };
    // The refused rows sit at the edges of number parsing. 1e39 fits a double but not a float, and
    // 1e999 fits neither. 4294967296 is one more than a 32-bit unsigned holds and would become 0
    // if it were cut down, while -1 would wrap to 4294967295. "1e6" is refused for maxAgents
    // although a million is in range, because whole-number keys take plain digits only.
    const Case cases[] = {
        {"weightGED", "0.5", nullptr},
        {"weightGED", "1e-3", nullptr},
        {"maxAgents", "12", nullptr},
        {"randomSeed", "4294967295", nullptr},
        {"localSearchShare", "1", nullptr},
        {"weightGED", "0.5abc", "a finite number of at least 0"},
        {"weightGED", "-1", "a finite number of at least 0"},
        {"weightGED", "inf", "a finite number of at least 0"},
        {"weightGED", "nan", "a finite number of at least 0"},
        {"weightGED", "1e999", "a finite number of at least 0"},
        {"basicHealth", "1e39", "a finite number of at least 0"},
        {"maxAgents", "  12", "a whole number from 1 to 10000000"},
        {"maxAgents", "abc", "a whole number from 1 to 10000000"},
        {"maxAgents", "1e6", "a whole number from 1 to 10000000"},
        {"maxAgents", "2.5", "a whole number from 1 to 10000000"},
        {"maxAgents", "11x", "a whole number from 1 to 10000000"},
        {"maxAgents", "0", "a whole number from 1 to 10000000"},
        {"maxAgents", "", "a whole number from 1 to 10000000"},
        {"localSearchMoves", "-1", "a whole number from 1 to 1000000"},
        {"localSearchMoves", "4294967295", "a whole number from 1 to 1000000"},
        {"localSearchMoves", "4294967296", "a whole number from 1 to 1000000"},
        {"randomSeed", "4294967296", "a whole number from 0 to 4294967295"},
        {"randomSeed", "+5", "a whole number from 0 to 4294967295"},
        {"localSearchShare", "2", "a finite number from 0 to 1"},
        {"seededInit", "1.5", "a whole number from 0 to 1"},
    };
    for (const Case& c : cases) {
        // Fresh settings for each row keep an accepted value from showing up in the next row's
        // comparison.
        UserSettings s;
        const std::list<std::string> before = serialized(s);
        korvel_test::startCapture();
        EXPECT_EQ(s.unserialize(c.key, c.value), c.refusal == nullptr) << c.key << "=" << c.value;
        const std::string out = korvel_test::stopCapture();
        if (c.refusal) {
            // The message repeats the value exactly as given, so blanks and an empty text stay
            // visible between the quotes.
            EXPECT_EQ(out, std::string("UserSettings: ") + c.key + ": \"" + c.value +
                               "\" is refused, the value must be " + c.refusal + "\n");
            EXPECT_EQ(serialized(s), before) << c.key << "=" << c.value;
        } else {
            EXPECT_EQ(out, "") << c.key << "=" << c.value;
        }
    }

    // Keys are case-sensitive: this one differs from weightGraphlets only in its "g". An unknown
    // key has no range to report, so its message has another form than a refused value.
    UserSettings s;
    korvel_test::startCapture();
    EXPECT_FALSE(s.unserialize("weightgraphlets", "0.5"));
    EXPECT_EQ(korvel_test::stopCapture(),
              "UserSettings::unserialize(): Unknown variable weightgraphlets = 0.5\n");
}

// The defaults come from the table: each lies in its own range and reads back as itself.
TEST(UserSettings, TableDefaultsAreInRange)
{
    const AlgorithmSettings defaults;
    for (const SettingRow& row : SettingsTable()) {
        EXPECT_LE(row.min, row.defaultValue) << row.name;
        EXPECT_GE(row.max, row.defaultValue) << row.name;
        double back = -1;
        AlgorithmSettings copy;
        // Puts a value other than the default into the copy first; otherwise the last comparison
        // would pass even if store did nothing. A row with minimum 0 and default 1 gets 0, and one
        // with default 0 gets 1.
        row.store(copy, row.defaultValue == row.min ? row.min + 1 : row.min);
        EXPECT_TRUE(row.parse(row.format(defaults, true), back)) << row.name;
        row.store(copy, back);
        EXPECT_EQ(row.format(copy, true), row.format(defaults, true)) << row.name;
    }
}

// The README's key list is the table: one line per row with its default, range and description.
TEST(UserSettings, ReadmeListsEveryKeyOfTheTable)
{
    std::ifstream in(std::string(KORVEL_TEST_DATA_DIR) + "/../README.md");
    ASSERT_TRUE(in) << "README.md not found";
    std::vector<std::string> listed;
    // Picks the key rows out of the whole README: a backquoted first cell and, further on, a cell
    // starting with "a ", as the range texts "a finite number" and "a whole number" do. A range
    // text that began otherwise would drop its row from the list.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("| `", 0) == 0 && line.find("` | ") != std::string::npos &&
            line.find(" | a ") != std::string::npos)
            listed.push_back(line);
    const AlgorithmSettings defaults;
    std::vector<std::string> expected;
    for (const SettingRow& row : SettingsTable())
        expected.push_back(std::string("| `") + row.name + "` | " + row.format(defaults, false) + " | " +
                           row.rangeText() + " | " + row.description + " |");
    // Joins the expected rows so that a failure prints the complete list, ready to be put into the
    // README.
    std::string block;
    for (const std::string& line : expected)
        block += line + "\n";
    EXPECT_EQ(listed, expected) << "the key list of README.md should read:\n" << block;
}

TEST(UserSettings, CheckAndApplyDerivesFlags)
{
    UserSettings s;
    s.weightGraphlets = 0.5;
    s.weightSeqSim = 2.0;
    s.pairWeightSeqSim = 3.0;
    korvel_test::startCapture();
    EXPECT_TRUE(s.CheckAndApply());
    EXPECT_EQ(korvel_test::stopCapture(), "");
    EXPECT_TRUE(s.applied);
    // No similarity list: both similarity weights are zeroed.
    EXPECT_EQ(s.weightSeqSim, 0.0);
    EXPECT_EQ(s.pairWeightSeqSim, 0.0);
    EXPECT_FALSE(s.useSeqSim);
    EXPECT_FALSE(s.usePairSeqSim);
    // Graphlets 1 + GED 1 + node distance 0 = 2. The 3.0 set above is not in it, so the similarity
    // weight has to be zeroed before the sum is taken; otherwise it would be 5.
    EXPECT_EQ(s.pairWeightSum, 2.0);

    // With a list registered the similarity weights survive. The pair sum is again 2, but now from
    // graphlets 1 and the default similarity weight 1, as GED is switched off.
    UserSettings withList;
    withList.seqSimFiles = {"sim.txt"};
    withList.seqSimFirstGroups = {0};
    withList.weightSeqSim = 0.5;
    withList.pairWeightGED = 0;
    withList.CheckAndApply();
    EXPECT_TRUE(withList.useSeqSim);
    EXPECT_TRUE(withList.usePairSeqSim);
    EXPECT_EQ(withList.pairWeightSum, 2.0);
}

TEST(UserSettings, GreedyShareWarning)
{
    struct Case {
        double share;
        bool warns;
    };
    // With the default of 400 agents, 0.002 gives 0.8 agents per round and warns, while 0.0025
    // gives exactly 1 and does not. A share of 0 means greedy is off, so it stays silent although
    // its product is below 1 too.
    for (const Case c : {Case{0.002, true}, Case{0.0025, false}, Case{0.0, false}}) {
        UserSettings s;
        s.evo_greedyInitPerRound = c.share;
        korvel_test::startCapture();
        s.CheckAndApply();
        EXPECT_EQ(korvel_test::stopCapture(),
                  c.warns ? "Settings: WARNING: (evo_greedyInitPerRound * maxAgents) < 1 -- greedy will not be used\n"
                          : "")
            << c.share;
    }
}

} // namespace
