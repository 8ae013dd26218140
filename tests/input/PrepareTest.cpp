/*
 * Checks what Prepare makes of small networks: identifiers, adjacency rows, logarithms, printed
 * lines and the faults it refuses. Network text goes through a scratch file into a Registry group,
 * signatures or a BLAST matrix follow where a test needs them, and Prepare runs over the combined
 * state. What the readers print is captured apart from what Prepare prints, so the expected text
 * covers Prepare alone. Where Cleanup is tested it comes last, as it empties what the earlier
 * steps filled.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "InputTestSupport.h"

using namespace korvel_test;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class PrepareTest : public ScratchDirTest {
protected:
    // An edge list in the scratch directory, read into group g.
    static void edges(Registry& r, unsigned g, const std::string& text)
    {
        const std::string path = "edges-" + std::to_string(g) + ".txt";
        writeFile(path, text);
        // A failing ASSERT in the lambda leaves the lambda, not the test, which goes on with the
        // failure recorded.
        captured([&] { ASSERT_TRUE(NetworkReader::ReadEdgeList(*r, path, g)); });
    }
    static bool prepare(Registry& r, std::string& out)
    {
        bool ok = false;
        out = captured([&] { ok = r->Prepare(); });
        return ok;
    }
};

TEST_F(PrepareTest, IdentifiersFollowByteOrderOfNames)
{
    Registry r({"g1", "g2"});
    // Names are read as B, a, A but numbered by byte value: A is 65, B is 66 and a is 97, giving
    // 1, 2 and 3.
    edges(r, 0, "B a\na A\n");
    edges(r, 1, "x y\n");
    std::string out;
    ASSERT_TRUE(prepare(r, out)) << out;
    EXPECT_EQ(r.node(0, "A")->id, 1u);
    EXPECT_EQ(r.node(0, "B")->id, 2u);
    EXPECT_EQ(r.node(0, "a")->id, 3u);
    ASSERT_EQ(r->nodesById[0].size(), 3u);
    // Identifiers start at 1 and the vector at 0, so identifier k + 1 sits at position k.
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_EQ(r->nodesById[0][k]->id, k + 1);
    EXPECT_THAT(out, HasSubstr("Group sizes: {name->Node} = [3]\nGroup sizes: {name->Node} = [2]\n"
                               "Prepare: Everything good!\nPrecalculating degree logs...\n"
                               "Setting up connectivity matrix for group 0 ...\n"));
    // No signatures were read, so the step for their logs must not be announced.
    EXPECT_THAT(out, Not(HasSubstr("graphlet")));
}

TEST_F(PrepareTest, AdjacencyRowsAndDegreeLogs)
{
    Registry r({"g1", "g2"}, 0);
    edges(r, 0, "A B\nB C\nC B\nD A\n"); // A->B and D->A one way, B<->C both ways
    edges(r, 1, "x y\n");
    std::string out;
    ASSERT_TRUE(prepare(r, out)) << out;
    ASSERT_EQ(r->adjacency.size(), 2u);
    const Adjacency& a = r->adjacency[0];
    ASSERT_EQ(a.nodeCount(), 4u);
    // Rows by identifier (A = 1 ... D = 4), each entry the neighbour with the code seen from the
    // row's node: 1 = edge from it, 2 = edge to it, 3 = both ways.
    const std::vector<std::vector<std::pair<unsigned, unsigned>>> rows = {
        {{2, 1}, {4, 2}}, {{1, 2}, {3, 3}}, {{2, 3}}, {{1, 1}}};
    for (unsigned id = 1; id <= 4; ++id) {
        std::vector<std::pair<unsigned, unsigned>> row;
        for (const uint32_t* e = a.begin(id); e != a.end(id); ++e)
            row.push_back({Adjacency::idOf(*e), Adjacency::codeOf(*e)});
        // The test fixes no order within a row; sorting makes the comparison depend on content
        // alone.
        std::sort(row.begin(), row.end());
        EXPECT_EQ(row, rows[id - 1]) << "node " << id;
        EXPECT_EQ(a.degree(id), rows[id - 1].size());
    }
    EXPECT_EQ(a.degree(0), 0u);
    // The edge A->B stands in both rows, as 1 seen from A and 2 seen from B. A and C share no
    // edge, which gives 0.
    EXPECT_EQ(a.code(1, 2), 1u);
    EXPECT_EQ(a.code(2, 1), 2u);
    EXPECT_EQ(a.code(1, 3), 0u);
    EXPECT_EQ(r->adjacency[1].code(1, 2), 1u);
    const NodePrototype* b = r.node(0, "B")->proto;
    // The logs are of degree plus one, so degree 0 gives 0. B has edges in from A and C, log(2 +
    // 1), and one out to C, log(1 + 1).
    EXPECT_DOUBLE_EQ(b->logInDegree, std::log(3.0));
    EXPECT_DOUBLE_EQ(b->logOutDegree, std::log(2.0));
    EXPECT_DOUBLE_EQ(r.node(0, "A")->proto->logInDegree, std::log(2.0));
    EXPECT_EQ(listDir(dir).size(), 2u); // the two edge lists: the rows are built, never cached

    // Cleanup empties the rows but keeps one entry per group in the vector, so indexing it
    // afterwards stays valid.
    r->Cleanup();
    EXPECT_EQ(r->adjacency[0].nodeCount(), 0u);
    EXPECT_EQ(r->adjacency[1].bytes(), 0u);
}

TEST_F(PrepareTest, EmptyGroupStopsAfterItsSizeLine)
{
    // Group 1 gets no edge list. Its size of 0 ends Prepare there, so g3 has no size line, and A
    // keeps identifier 0 because numbering has not begun.
    Registry r({"g1", "g2", "g3"});
    edges(r, 0, "A B\n");
    edges(r, 2, "x y\n");
    std::string out;
    EXPECT_FALSE(prepare(r, out));
    EXPECT_EQ(out, "Group sizes: {name->Node} = [2]\nGroup sizes: {name->Node} = [0]\n"
                   "ERROR: At least one network is empty. Did the files load correctly?\n");
    EXPECT_EQ(r.node(0, "A")->id, 0u);
}

TEST_F(PrepareTest, NoGroupsIsRefused)
{
    UserSettings s;
    ProteinHolder h(s);
    bool ok = true;
    EXPECT_EQ(captured([&] { ok = h.Prepare(); }),
              "Prepare: No groups defined! Set the group count with --grnum (GRPNUM in a state file).\n");
    EXPECT_FALSE(ok);
    // The holder sees this change although it was built earlier: Prepare compares the count now in
    // the settings with its own 0 groups.
    s.groupCount = 2; // groups announced but never set up
    EXPECT_EQ(captured([&] { ok = h.Prepare(); }), "Prepare: group count 2 does not match the 0 groups set up\n");
    EXPECT_FALSE(ok);
}

TEST_F(PrepareTest, NodeCheckReportsEveryFaultyNode)
{
    // Group 1 is given the signatures of other proteins: the first five of its nodes are named, all
    // counted in one line with the signatures that fit none of them; an empty name fails on its own.
    Registry r({"g1", "g2"});
    edges(r, 0, "A B\n");
    r->Get(0, "", true);  // no reader makes one: they refuse an empty name with its line
    edges(r, 1, "x1 x2\nx2 x3\nx3 x4\nx4 x5\nx5 x6\nx6 x7\n");
    std::string sig;
    for (int k = 0; k < 73; ++k)
        sig += " 1";
    writeFile("s.sig", "A" + sig + "\nB" + sig + "\n");
    writeFile("other.sig", "P" + sig + "\nQ" + sig + "\n");
    captured([&] {
        ASSERT_TRUE(r->ReadGraphletSigs("s.sig", 0));
        ASSERT_TRUE(r->ReadGraphletSigs("other.sig", 1));
    });
    std::string out;
    EXPECT_FALSE(prepare(r, out));
    EXPECT_THAT(out, HasSubstr("Prepare: network \"g1\" has a node with an empty name (names are cut at their first "
                               "'|')\n"
                               "Prepare: node \"x1\" of network \"g2\" has no graphlet signature (not listed in "
                               "other.sig)\n"
                               "Prepare: node \"x2\" of network \"g2\" has no graphlet signature (not listed in "
                               "other.sig)\n"));
    // x5 is the last node named; x6 and x7 appear in the count alone. The total of 8 is the 7
    // nodes of g2 plus the empty name in g1. The 2 unused signatures, P and Q, add no error.
    EXPECT_THAT(out, HasSubstr("Prepare: node \"x5\" of network \"g2\" has no graphlet signature (not listed in "
                               "other.sig)\n"
                               "Prepare: 7 of 7 nodes of network \"g2\" have no graphlet signature (the first 5 named "
                               "above); 2 signatures name no node of it. Are the signature files those of these "
                               "networks?\n"
                               "Prepare: 8 ERRORS!\n"));
    EXPECT_THAT(out, Not(HasSubstr("Everything good")));
    EXPECT_THAT(out, Not(HasSubstr("with A\n")));
    EXPECT_THAT(out, Not(HasSubstr("\"x6\"")));
}

TEST_F(PrepareTest, GraphletLogsComputedWhenEveryNodeHasASignature)
{
    Registry r({"g1", "g2"});
    edges(r, 0, "A B\n");
    edges(r, 1, "A B\n");
    std::string sig;
    for (int k = 0; k < 73; ++k)
        sig += " " + std::to_string(k);
    writeFile("s.sig", "A" + sig + "\nB" + sig + "\n");
    captured([&] {
        ASSERT_TRUE(r->ReadGraphletSigs("s.sig", 0));
        ASSERT_TRUE(r->ReadGraphletSigs("s.sig", 1));
    });
    std::string out;
    ASSERT_TRUE(prepare(r, out)) << out;
    EXPECT_THAT(out, HasSubstr("Prepare: Everything good!\nPrecalculating graphlet logs...\n"
                               "Precalculating degree logs...\n"));
    // Position 9 of the signature holds 9, and the stored log is of the value plus one.
    EXPECT_DOUBLE_EQ(r.node(1, "B")->proto->graphletLogs[9], std::log(10.0));
}

class PrepareBlast : public PrepareTest {
protected:
    static void blast(Registry& r, unsigned a, unsigned b, const std::string& text)
    {
        // The next call overwrites this file, so each matrix is read as soon as it is written.
        writeFile("m.blast", text);
        captured([&] { BlastMatrixReader::Read(*r, a, b, "m.blast", false); });
    }
};

TEST_F(PrepareBlast, MatchingMatrixPassesAndPrintsPairSizes)
{
    Registry r({"g1", "g2"});
    edges(r, 0, "p1 p2\n");
    edges(r, 1, "q1 q2\nq2 q3\n");
    // The header gives 2 rows and 3 columns, then come pairs of side and name, 1 for group 0 and 2
    // for group 1, then the 6 values. p2 is the first entry of its side, so its index is 0
    // although its identifier is 2.
    blast(r, 0, 1, "2 3\n1 p2 2 q1 2 q2 1 p1 2 q3\n1 2 3\n4 5 6\n");
    std::string out;
    ASSERT_TRUE(prepare(r, out)) << out;
    EXPECT_THAT(out, HasSubstr("group pair (0, 1):   raw BLAST matrix size: 6  "
                               "raw BLAST matrix group pair sizes: [2, 3] (6)\n"));
    r->Cleanup();
    EXPECT_TRUE(r->blastMatrices[0].data.empty());
    EXPECT_TRUE(r->blastEntries[0].empty());
    EXPECT_EQ(r.node(0, "p2")->blastIndex, 0); // identifiers into the entry list stay
}

TEST_F(PrepareBlast, FailuresOfTheBlastChecks)
{
    struct Case {
        const char* what;
        std::vector<std::string> groups;
        std::string net0, net1;
        std::vector<std::string> blasts; // "a b text"
        std::string message;
    };
    // The first case lists 2 proteins for a network of 3. The second reads p1 and p2 again from
    // another matrix. In the third the entries match the nodes, 3 and 2, but the header says 2 by
    // 3: both make 6 values, so the sides must be compared, not the total.
    const Case cases[] = {
        {"node missing from the BLAST file",
         {"g1", "g2"},
         "p1 p2\np2 p3\n",
         "q1 q2\n",
         {"2 3\n1 p1 1 p2 2 q1 2 q2 2 q3\n1 2 3\n4 5 6\n"},
         "Prepare: Different amount of BLAST matrix entries and proteins!\n"},
        {"group named in two BLAST files",
         {"g1", "g2", "g3"},
         "p1 p2\n",
         "q1 q2\n",
         {"2 2\n1 p1 1 p2 2 q1 2 q2\n1 2\n3 4\n", "2 2\n1 p1 1 p2 2 q1 2 q2\n1 2\n3 4\n"},
         "Prepare: Different amount of BLAST matrix entries and proteins!\n"},
        {"entry counts that disagree with the matrix",
         {"g1", "g2"},
         "p1 p2\np2 p3\n",
         "q1 q1b\n",
         {"2 3\n1 p1 1 p2 1 p3 2 q1 2 q1b\n1 2 3\n4 5 6\n"},
         "Prepare: BLAST matrix has incorrect size!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Registry r(c.groups);
        edges(r, 0, c.net0);
        edges(r, 1, c.net1);
        // An empty third group would stop Prepare before it reached the BLAST checks.
        if (c.groups.size() > 2)
            edges(r, 2, "r1 r2\n");
        // Matrix k belongs to groups 0 and k + 1: the pair comes from the position, and the string
        // holds the file text alone.
        for (size_t k = 0; k < c.blasts.size(); ++k)
            blast(r, 0, unsigned(k + 1), c.blasts[k]);
        std::string out;
        EXPECT_FALSE(prepare(r, out));
        EXPECT_THAT(out, HasSubstr(c.message));
        EXPECT_THAT(out, Not(HasSubstr("Everything good")));
    }
}

TEST_F(PrepareBlast, NodeUnlistedInBlastFailsTheNodeCheck)
{
    // A node no BLAST file named keeps blastIndex -1; the entry list and matrix are padded so
    // that the count checks before the node check pass.
    Registry r({"g1", "g2"});
    edges(r, 0, "p1 p2\n");
    edges(r, 1, "q1 q2\n");
    blast(r, 0, 1, "2 2\n1 p1 1 p2 2 q1 2 q2\n1 2\n3 4\n");
    // Added after the matrix was read, so the reader had no chance to give q3 an index.
    r->Get(1, "q3", true);
    // Repeating q1 makes 3 entries for 3 nodes without listing q3. The matrix then grows to 3 for
    // group 1 by 2 for group 0.
    r->blastEntries[1].push_back(r.node(1, "q1"));
    r->blastMatrices[0].resize(3, 2);
    std::string out;
    EXPECT_FALSE(prepare(r, out));
    EXPECT_THAT(out, HasSubstr("Prepare: node \"q3\" of network \"g2\" is in no BLAST matrix of the network\n"
                               "Prepare: 1 ERRORS!\n"));
}

} // namespace
