/*
 * Checks the greedy tables built from small hand-made networks: node weights, and topology scores
 * for a pair of groups in both directions. Each test declares groups and edges, prepares the data,
 * then builds through a shared helper that also checks the printed progress. Slot 0 of every table
 * stands for no node.
 */
#include <algorithm>
#include <vector>

#include "evolution/GreedyTables.h"
#include "precalc/PrecalcFixture.h"

using namespace korvel_test;

class GreedyTablesTest : public PrecalcTest {
protected:
    // The tables of the prepared data, with the progress they print.
    GreedyTables tables()
    {
        std::string printed;
        GreedyTables built;
        printed = captured([&] { built = GreedyTables(data); });
        const unsigned n = data.groupCount();
        std::string expected = "Computing topological score matrices...  ";
        for (unsigned a = 0; a < n; ++a)
            for (unsigned b = a + 1; b < n; ++b)
                expected += "Groups: (" + std::to_string(a) + " and " + std::to_string(b) + ")                \n";
        // Both tests pass through here, so the same text is expected whether the topology tables
        // are filled or stay empty.
        EXPECT_EQ(printed, expected + "Done.\n");
        return built;
    }
};

TEST_F(GreedyTablesTest, WeightsAndTopologyTables)
{
    groups({"g", "h"});
    edge(0, "a", "b");
    edge(0, "a", "c");
    edge(1, "x", "y");
    // A node without edges covers degree 0: its weight and its whole topology column must be 0.
    node(1, "z");
    settings.evo_greedyInitOnInit = 1;
    ASSERT_TRUE(prepare());
    const GreedyTables greedy = tables();

    // a has neighbours b, c of degree 1; b and c have neighbour a of degree 2.
    EXPECT_EQ(greedy.weights[0], (std::vector<double>{0, 2.0, 0.5, 0.5}));
    // x and y each have one neighbour of degree 1, giving 1/1; z has none.
    EXPECT_EQ(greedy.weights[1], (std::vector<double>{0, 1.0, 1.0, 0}));

    const FastMatrix<double>& fwd = greedy.topoForward[0];
    const FastMatrix<double>& bwd = greedy.topoBackward[0];
    ASSERT_EQ(fwd.width, 4u);
    ASSERT_EQ(fwd.height, 4u);
    ASSERT_EQ(bwd.width, 4u);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 4; ++x) {
            const double expected =
                x == 0 || y == 0 ? 0.0 : std::min(byId(0, x)->degree(), byId(1, y)->degree()) / 2.0;
            EXPECT_EQ(fwd(x, y), expected) << x << "," << y;
            // The backward table holds the same scores with the indices swapped, group 1's node
            // first.
            EXPECT_EQ(bwd(y, x), expected) << x << "," << y;
        }
    // a has degree 2 and x degree 1, so min(2, 1) / 2 = 0.5.
    EXPECT_EQ(fwd(1, 1), 0.5);
    EXPECT_EQ(fwd(1, 3), 0.0);
}

TEST_F(GreedyTablesTest, TopologyTablesStayEmptyWithoutGreedyInitialisation)
{
    groups({"ga", "gb"});
    edge(0, "a1", "a2");
    edge(0, "a2", "a3");
    edge(1, "b1", "b2");
    ASSERT_TRUE(prepare());
    const GreedyTables greedy = tables();
    ASSERT_EQ(greedy.topoForward.size(), 1u);
    EXPECT_TRUE(greedy.topoForward[0].empty());
    EXPECT_TRUE(greedy.topoBackward[0].empty());
    // Weights are built even without greedy initialisation: two nodes plus slot 0.
    EXPECT_EQ(greedy.weights[1].size(), 3u);
}
