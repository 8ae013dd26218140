#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>

#include "config/UserSettings.h"
#include "support/Console.h"
#include "support/StateLines.h"

namespace {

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
    for (const std::string& line : first) {
        const std::string rest = line.substr(2);
        const size_t blank = rest.find(' ');
        ASSERT_TRUE(copy.unserialize(rest.substr(0, blank), rest.substr(blank + 1))) << line;
    }
    EXPECT_EQ(serialized(copy), first);
}

TEST(UserSettings, ConversionFollowsStreamRules)
{
    UserSettings s;
    EXPECT_TRUE(s.unserialize("weightGED", "0.5abc"));
    EXPECT_EQ(s.weightGED, 0.5);
    EXPECT_TRUE(s.unserialize("maxAgents", "  12"));
    EXPECT_EQ(s.maxAgents, 12u);

    korvel_test::startCapture();
    EXPECT_FALSE(s.unserialize("maxAgents", "abc"));
    EXPECT_EQ(korvel_test::stopCapture(), "WARNING: UserSettings failed to convert value 'abc'\n");

    korvel_test::startCapture();
    EXPECT_FALSE(s.unserialize("weightgraphlets", "0.5"));
    EXPECT_EQ(korvel_test::stopCapture(),
              "UserSettings::unserialize(): Unknown variable weightgraphlets = 0.5\n");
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
    EXPECT_TRUE(s.useGraphlets);
    EXPECT_TRUE(s.useGED);
    EXPECT_TRUE(s.usePairGED);
    EXPECT_FALSE(s.usePairsum);
    EXPECT_FALSE(s.useNodeDist);
    // No similarity list: both similarity weights are zeroed.
    EXPECT_EQ(s.weightSeqSim, 0.0);
    EXPECT_EQ(s.pairWeightSeqSim, 0.0);
    EXPECT_FALSE(s.useSeqSim);
    EXPECT_FALSE(s.usePairSeqSim);
    EXPECT_EQ(s.pairWeightSum, 2.0);

    UserSettings withList;
    withList.seqSimFiles = {"sim.txt"};
    withList.seqSimFirstGroups = {0};
    withList.weightSeqSim = 0.5;
    withList.pairWeightGED = -1.0;
    withList.CheckAndApply();
    EXPECT_TRUE(withList.useSeqSim);
    EXPECT_TRUE(withList.usePairSeqSim);
    EXPECT_TRUE(withList.usePairGED);  // any nonzero pair weight
    EXPECT_EQ(withList.pairWeightSum, 1.0);
}

TEST(UserSettings, GreedyShareWarning)
{
    struct Case {
        double share;
        bool warns;
    };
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
