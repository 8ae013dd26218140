/*
 * Runs the data holder's precalculation over tiny networks of known shape and checks what it
 * leaves behind: console text, counts, default mappings, edge rows and the edit cost table. A test
 * first sizes its groups, then adds nodes and edges to the registry, and then prepares and
 * precalculates. The helper prepare() applies the settings, prepares the registry and runs
 * Precalc(), in that order. Results are read through data and through output, the captured console
 * text. Identifiers start at 1 and follow the order of the names; 0 stands for no node.
 */
#include <algorithm>
#include <cmath>

#include "precalc/PrecalcFixture.h"
#include "support/Console.h"
#include "support/DataHolderProbe.h"

using namespace korvel_test;

class DataHolderTest : public PrecalcTest {
protected:
    // ga: a1 - a2 - a3, gb: b1 - b2.
    void smallNetworks()
    {
        // The groups come first because edge() addresses them by index; it creates missing end
        // nodes itself. The result is 3 + 2 nodes and 2 + 1 undirected edges, the numbers that the
        // expected texts and costs below rest on.
        groups({"ga", "gb"});
        edge(0, "a1", "a2");
        edge(0, "a2", "a3");
        edge(1, "b1", "b2");
    }
};

TEST_F(DataHolderTest, PrecalcPrintsEveryStepInOrder)
{
    smallNetworks();
    ASSERT_TRUE(prepare());
    // The whole text is compared, so a reworded, added or reordered message fails here. In ga the
    // middle node a2 has degree 2 over 2 edges, in gb both nodes have degree 1 over 1 edge, which
    // gives the total of 3.
    EXPECT_EQ(withoutProgressBars(output),
              "DataHolder: No BLAST data present, using dummy entries for groups ga and gb...\n"
              "DataHolder: Transferring connection lookup matrix, group 0 ...\n"
              "DataHolder: Generating inverted matrix...\n"
              "DataHolder: Transferring connection lookup matrix, group 1 ...\n"
              "DataHolder: Generating inverted matrix...\n"
              "DataHolder: Setting up node neighbors vector, group 0 ...\n"
              "DataHolder: Setting up node neighbors vector, group 1 ...\n"
              "DataHolder: First not prematched index: 0\n"
              "DataHolder: Graphs have only undirected edges, can use faster GED calculation.\n"
              "DataHolder: First not prematched index: 0\n"
              "DataHolder: Graphs have only undirected edges, can use faster GED calculation.\n"
              "DataHolder: Total edge count: 3\n"
              "DataHolder: Generating default mappings...\n"
              "DataHolder: Max node ID in group ga: 3\n"
              "DataHolder: Max node ID in group gb: 2\n"
              "DataHolder: Max node degree in group ga: 2\n"
              "DataHolder: Max node degree in group gb: 1\n"
              "DataHolder: number of edges in group ga: 2\n"
              "DataHolder: number of edges in group gb: 1\n"
              "DataHolder: Precalculating BLAST, graphlets, node log distance to the corresponding combined "
              "score (if needed)...\n"
              "DataHolder: BLAST matrix cleared, no longer needed\n"
              "DataHolder: Done!\n");
    EXPECT_TRUE(data.ready());
    // The registry's adjacency rows are taken over, not copied.
    EXPECT_EQ(reg.adjacency[0].nodeCount(), 0u);
    EXPECT_EQ(data.edges()[0].nodeCount(), 3u);
    EXPECT_EQ(data.edges()[1].nodeCount(), 2u);
}

TEST_F(DataHolderTest, PrecalcRefusesUnappliedSettingsAndMissingGroups)
{
    smallNetworks();
    // The registry is prepared directly: prepare() would call CheckAndApply() first, and the
    // refusal tested here could not occur.
    ASSERT_TRUE(reg.Prepare());
    ASSERT_FALSE(precalc());
    EXPECT_EQ(output, "DataHolder: ERROR: UserSetting::CheckAndApply() not called!");
    EXPECT_FALSE(data.ready());

    // Settings that were applied but name no groups pass the first check and stop at the second.
    // The capture is done by hand because precalc() would run the fixture's own holder.
    UserSettings applied;
    applied.CheckAndApply();
    DataHolder empty(applied);
    korvel_test::startCapture();
    EXPECT_FALSE(empty.Precalc());
    EXPECT_EQ(korvel_test::stopCapture(), "DataHolder: ERROR: No groups to prepare (group count 0)\n");
}

TEST_F(DataHolderTest, DefaultMappingsAndCounts)
{
    groups({"small", "large"});
    edge(0, "n1", "n2");
    node(0, "n3");
    edge(1, "m1", "m2");
    edge(1, "m1", "m3");
    edge(1, "m1", "m4");
    edge(1, "m4", "m5");
    ASSERT_TRUE(prepare());

    EXPECT_EQ(data.maxNodeCount(), 5u);
    EXPECT_EQ(data.totalNodeCount(), 8u);
    EXPECT_EQ(data.totalEdgeCount(), 5u);
    EXPECT_EQ(data.maxEdgeCount(), 4u);
    EXPECT_EQ(data.maxDegree(), 3u);
    EXPECT_EQ(data.groupMaxDegree()[0], 1u);
    EXPECT_EQ(data.groupMaxNodeId()[1], 5u);
    EXPECT_EQ(data.pairEdgeCount(), std::vector<unsigned>{5});
    // Default costs: largest edge cost 1 (added/removed), node costs 0.
    EXPECT_EQ(data.pairMaxGED(), std::vector<double>{5.0});

    const NodeMapping& first = data.defaultMappings()[0];
    // The mapping is padded with 0 up to the larger group's 5 nodes, and a padded slot resolves to
    // a null node. Slot i holds identifier i + 1, so slot 2 is n3.
    EXPECT_EQ(first.ids, (std::vector<uint32_t>{1, 2, 3, 0, 0}));
    EXPECT_EQ(first.node(0), byId(0, 1));
    EXPECT_EQ(first.node(2), byId(0, 3));
    EXPECT_EQ(first.node(3), nullptr);
    EXPECT_EQ(first.node(4), nullptr);
    EXPECT_TRUE(first.isReference);
    EXPECT_TRUE(first.hashValid);
    const NodeMapping& second = data.defaultMappings()[1];
    EXPECT_EQ(second.ids, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(second.isReference);
    EXPECT_TRUE(second.hashValid);
    EXPECT_NE(first.hash[0], second.hash[0]);
}

TEST_F(DataHolderTest, EdgeRowsOfEveryNode)
{
    groups({"g", "h"});
    // Names sort to a = 1, b = 2, c = 3, d = 4 and e = 5, although c is created first.
    edge(0, "c", "a");
    edge(0, "c", "d");
    edge(0, "c", "b");
    node(0, "e");
    edge(1, "x", "y");
    ASSERT_TRUE(prepare());

    const Adjacency& a = data.edges()[0];
    ASSERT_EQ(a.nodeCount(), 5u);
    EXPECT_EQ(a.degree(3), 3u);  // node c (identifier 3)
    EXPECT_EQ(a.degree(5), 0u);  // isolated node e
    // Made in the order c, a, d, b: c's row and neighbour list still ascend by identifier.
    std::vector<unsigned> row;
    for (const uint32_t* e = a.begin(3); e != a.end(3); ++e)
        row.push_back(Adjacency::idOf(*e));
    EXPECT_EQ(row, (std::vector<unsigned>{1, 2, 4}));
    EXPECT_EQ(data.defaultMappings()[0].nodeById[3]->neighborIds, row);
    // The square takes in identifier 0 and the isolated node 5. With c as the centre of a star, 6
    // of the 36 cells hold EDGE_BOTH: (3,1), (3,2), (3,4) and their mirrors.
    for (unsigned x = 0; x < 6; ++x)
        for (unsigned y = 0; y < 6; ++y) {
            const bool expected = x != y && (x == 3 || y == 3) && x != 0 && y != 0 && x != 5 && y != 5;
            EXPECT_EQ(a.code(x, y), expected ? unsigned(EDGE_BOTH) : unsigned(NO_EDGE)) << x << "," << y;
        }
}

TEST_F(DataHolderTest, DirectedEdgesAreFoundInAnyGroup)
{
    struct Case {
        unsigned oneWayGroup;  // 2 = none
        bool directed;
    };
    // The case with just group 1 one-way shows that a group without directed edges before it does
    // not end the search.
    for (const Case& k : {Case{2, false}, Case{0, true}, Case{1, true}}) {
        SCOPED_TRACE(k.oneWayGroup);
        PrecalcRun run;
        run.settings.forceUndirectedEdges = 0;
        run.settings.noWorkfiles = 1;
        run.groups({"g", "h"});
        for (unsigned g = 0; g < 2; ++g) {
            run.edge(g, "a", "b", g == k.oneWayGroup);
            run.edge(g, "b", "c");
        }
        ASSERT_TRUE(run.prepare());
        DataHolder& d = run.data;
        ProteinHolder& r = run.reg;
        const std::string& out = run.output;
        EXPECT_EQ(d.directed(), k.directed);
        EXPECT_EQ(out.find("DataHolder: Graphs have directed edges, using slower GED calculation.\n") !=
                      std::string::npos,
                  k.directed);

        // Node b (identifier 2) in a group with a -> b only: both neighbours in its list.
        if (k.oneWayGroup < 2) {
            // nodesById is indexed by identifier minus 1, so entry 1 is node b. The copy is sorted
            // to keep the check independent of the list's order.
            std::vector<unsigned> neighbours = r.nodesById[k.oneWayGroup][1]->neighborIds;
            std::sort(neighbours.begin(), neighbours.end());
            EXPECT_EQ(neighbours, (std::vector<unsigned>{1, 3}));
            // The edge rows keep the direction of a -> b.
            EXPECT_EQ(d.edges()[k.oneWayGroup].code(1, 2), unsigned(EDGE_OUT));
            EXPECT_EQ(d.edges()[k.oneWayGroup].code(2, 1), unsigned(EDGE_IN));
            EXPECT_EQ(d.edges()[k.oneWayGroup].code(2, 3), unsigned(EDGE_BOTH));
        }
    }
}

TEST_F(DataHolderTest, GedCostTableFollowsTheEditClasses)
{
    smallNetworks();
    settings.edgeRemovedGEDScore = 1.5;
    settings.edgeAddedGEDScore = 2.5;
    settings.edgeSubstitutedGEDScore = 3.5;
    settings.edgeFlippedGEDScore = 4.5;
    settings.edgeUndirectedToDirectedGEDScore = 5.5;
    settings.edgeDirectedToUndirectedGEDScore = 6.5;
    settings.nodeAddedGEDScore = 7.5;
    settings.nodeRemovedGEDScore = 8.5;
    ASSERT_TRUE(prepare());
    // Classes 0 to 15 form a 4 x 4 square: 1 to 3 cost a removal, 4, 8 and 12 an addition, and 5,
    // 10 and 15 on the diagonal a substitution. Flips sit at 6 and 9, undirected to directed at 7
    // and 11, the reverse at 13 and 14. Classes 16 and 17 are a node added and a node removed.
    const double expected[18] = {0,   1.5, 1.5, 1.5, 2.5, 3.5, 4.5, 5.5, 2.5,
                                 4.5, 3.5, 5.5, 2.5, 6.5, 6.5, 3.5, 7.5, 8.5};
    for (unsigned c = 0; c < 18; ++c)
        EXPECT_EQ(data.gedScores()[c], expected[c]) << "class " << c;
    // (3 + 2) nodes x 8.5 + 3 edges x 6.5
    EXPECT_DOUBLE_EQ(data.pairMaxGED()[0], 5 * 8.5 + 3 * 6.5);
}

TEST_F(DataHolderTest, NegativeCostsBoundTheLargestCostAtMinusOne)
{
    smallNetworks();
    // Each cost lies below -1, the largest being -3 for edges and -2 for nodes. The expected bound
    // is still 5 x -1 + 3 x -1 = -8, not 5 x -2 + 3 x -3 = -19.
    settings.edgeRemovedGEDScore = settings.edgeAddedGEDScore = settings.edgeSubstitutedGEDScore = -3;
    settings.edgeFlippedGEDScore = settings.edgeUndirectedToDirectedGEDScore = -4;
    settings.edgeDirectedToUndirectedGEDScore = -5;
    settings.nodeAddedGEDScore = settings.nodeRemovedGEDScore = -2;
    ASSERT_TRUE(prepare());
    EXPECT_DOUBLE_EQ(data.pairMaxGED()[0], 5 * -1.0 + 3 * -1.0);
}

TEST_F(DataHolderTest, SetupGroupsKeepsExistingTables)
{
    groups({"a", "b"});
    PairScoreTable* pairTable = data.combinedScores()[0].get();
    // Marks a value that growing must carry over. The probe writes it, since no precalculation has
    // run to fill it.
    DataHolderProbe::groupMaxDegree(data)[1] = 7;
    data.SetupGroups(3);
    EXPECT_EQ(data.combinedScores().size(), 3u);
    EXPECT_EQ(data.seqSimScores().size(), 3u);
    EXPECT_EQ(data.edges().size(), 3u);
    EXPECT_EQ(data.defaultMappings().size(), 3u);
    EXPECT_EQ(data.combinedScores()[0].get(), pairTable);
    EXPECT_EQ(data.groupMaxDegree()[1], 7u);
    EXPECT_EQ(data.groupMaxDegree()[2], 0u);
    for (const auto& t : data.blastScores()) {
        ASSERT_NE(t.get(), nullptr);
        EXPECT_TRUE(t->empty());
    }
    // A single group has no pair, so shrinking drops the pair tables and keeps one edge table.
    data.SetupGroups(1);
    EXPECT_TRUE(data.combinedScores().empty());
    EXPECT_EQ(data.edges().size(), 1u);
}
