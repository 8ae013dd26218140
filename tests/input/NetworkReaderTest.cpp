/*
 * Checks the readers of four network formats and the registry of groups, nodes and prototypes that
 * they fill. Each test builds a Registry, reads a fixture or a small text written on the spot
 * while the output is captured, and then looks up nodes and edges without creating any. ReadNtw
 * takes the group from each line, while the other readers are given a group index. Registry forces
 * undirected edges by default, so tests about direction set that option themselves, most of them
 * to both values in turn. The last tests use the registry alone.
 */
#include "InputTestSupport.h"

using namespace korvel_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct NtwCase {
    const char* file;
    bool ok;
    std::vector<std::string> messages; // each printed, in this order
    std::vector<std::string> absent;   // none of these printed
    unsigned nodes0, nodes1;           // node counts of g1 and g2 afterwards
};

class NtwReader : public ::testing::TestWithParam<NtwCase> {};

TEST_P(NtwReader, MessagesResultAndNodes)
{
    const NtwCase& c = GetParam();
    Registry r({"g1", "g2"});
    const std::string path = fixture(std::string("network/") + c.file);
    bool ok = false;
    const std::string out = captured([&] { ok = NetworkReader::ReadNtw(*r, path); });
    EXPECT_EQ(ok, c.ok) << out;
    // Start of the next search: it moves past each message found, which is what enforces the
    // order. After a miss it stays put, so the remaining messages are still looked for.
    size_t at = 0;
    // Taken by value because the placeholder is replaced in the copy; the parameter itself is
    // const.
    for (std::string m : c.messages) {
        const size_t p = m.find("%s");
        if (p != std::string::npos)
            m.replace(p, 2, path);
        const size_t found = out.find(m, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << m << "\nin:\n" << out;
        if (found != std::string::npos)
            at = found + m.size();
    }
    // Matched as they stand: a %s in these strings would not be replaced by the path.
    for (const std::string& m : c.absent)
        EXPECT_THAT(out, Not(HasSubstr(m)));
    // Checked for failed reads too, since nodes made before the failure stay in the registry.
    EXPECT_EQ(r->nodesByName[0].size(), c.nodes0);
    EXPECT_EQ(r->nodesByName[1].size(), c.nodes1);
}

// An unknown group does not decide the result by itself: unknown_early.ntw prints the message and
// still succeeds, while unknown_last.ntw fails and yet leaves its 3 nodes behind.
INSTANTIATE_TEST_SUITE_P(
    Files, NtwReader,
    ::testing::Values(
        // Groups mixed in one file, a header that looks like an edge, bars, self-loops, repeats, CRLF.
        NtwCase{"mixed.ntw",
                true,
                {"ReadNetwork: Skipping P1 self-loop\n", "ReadNetwork: Skipping C self-loop\n",
                 "ReadNetwork: %s -> 3 nodes and 6 connections\n"},
                {"H1"},
                3,
                3},
        NtwCase{"unknown_last.ntw", false,
                {"ReadNetwork: Unknown group nope\n", "ReadNetwork: failed\n"}, {" -> "}, 3, 0},
        NtwCase{"unknown_early.ntw",
                true,
                {"ReadNetwork: Unknown group nope\n", "ReadNetwork: %s -> 2 nodes and 2 connections\n"},
                {"failed"},
                2,
                2},
        // Short lines are reported and skipped; they never borrow the previous line's names.
        NtwCase{"short_lines.ntw",
                true,
                {"ReadNetwork WARNING: %s line 3: expected a group and two protein names, line skipped\n",
                 "ReadNetwork WARNING: %s line 5: expected a group and two protein names, line skipped\n",
                 "ReadNetwork: %s -> 4 nodes and 2 connections\n"},
                {"line 4", "line 6"},
                4,
                0},
        NtwCase{"header_only.ntw", false, {"ReadNetwork ERROR: %s has no data line after its header line\n"}, {},
                0, 0},
        NtwCase{"header_short.ntw",
                false,
                {"ReadNetwork WARNING: %s line 2", "ReadNetwork ERROR: %s has no data line after its header line\n"},
                {},
                0,
                0},
        NtwCase{"empty.ntw", false, {"ReadNetwork ERROR: %s has no data line after its header line\n"}, {}, 0, 0},
        NtwCase{"missing.ntw", false, {"ReadNetwork ERROR: File not found: %s\n"}, {}, 0, 0}),
    // Named by the fixture file without its extension, e.g. Files/NtwReader.MessagesResultAndNodes/mixed.
    [](const ::testing::TestParamInfo<NtwCase>& info) {
        const std::string file = info.param.file;
        // Googletest refuses parameter names that hold a dot or occur twice, so each fixture needs
        // its own stem of letters, digits and underscores.
        return file.substr(0, file.find('.'));
    });

TEST(NtwReader, ShortLineCreatesNoNodeAndKeepsEdgesExact)
{
    Registry r({"g1", "g2"});
    captured([&] { EXPECT_TRUE(NetworkReader::ReadNtw(*r, fixture("network/short_lines.ntw"))); });
    // node looks up without creating, so a null result means that the reader made no such node.
    EXPECT_EQ(r.node(0, "C"), nullptr);
    EXPECT_TRUE(r.edge(0, "A", "B"));
    EXPECT_TRUE(r.edge(0, "D", "E"));
    EXPECT_EQ(r.node(0, "A")->neighbors.size(), 1u);
}

TEST(NtwReader, BarCutNamesAndRepeatedEdgesShareOneNode)
{
    Registry r({"g1", "g2"});
    captured([&] { EXPECT_TRUE(NetworkReader::ReadNtw(*r, fixture("network/mixed.ntw"))); });
    // H1 stands in the header line, which is dropped even where it could be read as an edge.
    EXPECT_EQ(r.node(0, "H1"), nullptr);
    EXPECT_EQ(r.node(0, "P1"), nullptr); // only ever named in a self-loop
    EXPECT_NE(r.node(1, "Z"), nullptr);  // CRLF line end is not part of the name
    EXPECT_TRUE(r.edge(1, "X", "Y"));
    EXPECT_TRUE(r.edge(1, "Y", "X"));
    // Neighbours form a set of node pointers, so repeated edges and the reverse direction add
    // nothing to its size.
    EXPECT_EQ(r.node(1, "Y")->neighbors.size(), 2u);
    EXPECT_EQ(r.node(0, "B")->successors.size(), 2u);
}

TEST(SifReader, TypesInAnyCaseUnknownTypesAndPartialTriples)
{
    // Both settings run over the same file: what the file declares undirected has to come out the
    // same, and only directed edges may differ.
    for (unsigned undirected : {0u, 1u}) {
        SCOPED_TRACE(undirected);
        Registry r({"g1"}, undirected);
        const std::string path = fixture("network/types.sif");
        bool ok = false;
        const std::string out = captured([&] { ok = NetworkReader::ReadSif(*r, path, 0); });
        EXPECT_TRUE(ok);
        EXPECT_THAT(out, HasSubstr("ReadNetwork: WARNING: Unknown interaction type 'pp', assuming undirected!\n"));
        EXPECT_THAT(out, HasSubstr("ReadNetwork: WARNING: Unknown interaction type 'dir', assuming undirected!\n"));
        // One self-loop message: the reverse call is not made.
        EXPECT_EQ(out.find("Skipping X self-loop"), out.rfind("Skipping X self-loop"));
        EXPECT_THAT(out, HasSubstr("ReadNetworkSIF WARNING: " + path +
                                   " line 9: expected a protein, an interaction type and a protein, line skipped\n"));
        // The same numbers are expected for both settings, so added reverse edges do not count as
        // connections.
        EXPECT_THAT(out, HasSubstr("ReadNetworkSIF: " + path + " -> 8 nodes and 7 connections (group 0)\n"));
        EXPECT_EQ(r.node(0, "K"), nullptr);
        // These edges have their reverse with either setting, so it comes from the interaction
        // type and not from forceUndirectedEdges.
        EXPECT_TRUE(r.edge(0, "A", "C") && r.edge(0, "C", "A"));
        EXPECT_TRUE(r.edge(0, "E", "F") && r.edge(0, "F", "E"));
        EXPECT_TRUE(r.edge(0, "C", "D") && r.edge(0, "D", "E") && r.edge(0, "G", "H"));
        // C to D is directed in the file, so D to C exists only when the setting adds it.
        EXPECT_EQ(r.edge(0, "D", "C"), undirected == 1);
        EXPECT_EQ(r.edge(0, "H", "G"), undirected == 1);
        // C and E, one on an incoming and one on an outgoing edge: neighbors ignores direction, so
        // the setting does not change its size.
        EXPECT_EQ(r.node(0, "D")->neighbors.size(), 2u);
    }
}

TEST(EdgeListReader, DirectionFollowsForceUndirected)
{
    for (unsigned undirected : {0u, 1u}) {
        SCOPED_TRACE(undirected);
        Registry r({"g1", "g2"}, undirected);
        const std::string path = fixture("network/edges.txt");
        bool ok = false;
        const std::string out = captured([&] { ok = NetworkReader::ReadEdgeList(*r, path, 1); });
        EXPECT_TRUE(ok);
        EXPECT_THAT(out, HasSubstr("ReadNetwork: Skipping P1 self-loop\n"));
        EXPECT_THAT(out, HasSubstr("ReadNetwork: Skipping Q self-loop\n"));
        // The repeated A B counts twice but is stored once; the trailing single name is dropped.
        EXPECT_THAT(out, HasSubstr("ReadNetworkEdgelist WARNING: " + path +
                                   " line 7: expected two protein names, line skipped\n"));
        EXPECT_THAT(out, HasSubstr("ReadNetworkEdgelist: " + path + " -> 4 nodes and 4 connections (group 1)\n"));
        EXPECT_TRUE(r.edge(1, "A", "B"));
        EXPECT_EQ(r.edge(1, "B", "A"), undirected == 1);
        EXPECT_EQ(r.node(1, "A")->successors.size(), 1u);
        // A is a predecessor with either setting. The second one appears when an edge that starts
        // at B is also stored in reverse.
        EXPECT_EQ(r.node(1, "B")->predecessors.size(), undirected ? 2u : 1u);
        EXPECT_EQ(r.node(1, "E"), nullptr);
        // The edges were read into group 1, so group 0 must be untouched.
        EXPECT_TRUE(r->nodesByName[0].empty());
    }
}

TEST(GwReader, EveryListedNodeAndEdgesAsDeclared)
{
    for (unsigned undirected : {0u, 1u}) {
        SCOPED_TRACE(undirected);
        Registry r({"g1", "g2"}, undirected);
        const std::string path = fixture("network/graph.gw");
        bool ok = false;
        const std::string out = captured([&] { ok = NetworkReader::ReadGw(*r, path, 1); });
        EXPECT_TRUE(ok) << out;
        // C remains a node although its self-loop is skipped, because this format lists its nodes
        // apart from the edges. In the ntw format a name seen only in a self-loop gets no node.
        EXPECT_THAT(out, HasSubstr("ReadNetwork: Skipping C self-loop\n"));
        // The repeated edge counts twice but is stored once, as in an edge list.
        EXPECT_THAT(out, HasSubstr("ReadNetworkGW: " + path + " -> 6 nodes and 5 connections (group 1)\n"));
        // Cut at '|'; the unlabelled fourth node is named by its number.
        for (const char* name : {"A", "B", "C", "4", "E", "F"})
            EXPECT_NE(r.node(1, name), nullptr) << name;
        EXPECT_TRUE(r.edge(1, "A", "B") && r.edge(1, "4", "A") && r.edge(1, "E", "F"));
        // The file says -1 (directed): only forceUndirectedEdges adds the reverse.
        EXPECT_EQ(r.edge(1, "B", "A"), undirected == 1);
        // B is a successor with either setting; the node named 4 joins it when its edge to A is
        // also stored in reverse.
        EXPECT_EQ(r.node(1, "A")->successors.size(), undirected ? 2u : 1u);
        EXPECT_TRUE(r->nodesByName[0].empty());
    }
}

// Googletest allows one fixture class per suite, and GwReader is already used with plain TEST, so
// the tests that need a scratch directory get a suite of their own.
class GwReaderFile : public ScratchDirTest {};

TEST_F(GwReaderFile, UndirectedFileAndTextAfterTheEdges)
{
    const std::string path = dir + "/u.gw";
    writeFile(path, "LEDA.GRAPH\nstring\nvoid\n-2\n2\n|{P}|\n|{Q}|\n1\n1 2 0 |{}|\n\n# layout\nGraphWin 1.4\n");
    // Forcing is off, so the edge from Q to P can come only from the file's own declaration.
    Registry r({"g1"}, 0);
    bool ok = false;
    const std::string out = captured([&] { ok = NetworkReader::ReadGw(*r, path, 0); });
    EXPECT_TRUE(ok) << out;
    EXPECT_TRUE(r.edge(0, "P", "Q") && r.edge(0, "Q", "P"));
    EXPECT_THAT(out, HasSubstr("ReadNetworkGW WARNING: " + path + " line 12: text after the last edge is ignored\n"));
}

// Each line is one edge: a weight column or a short line never pairs names across lines.
TEST(NetworkReaders, EdgesComeFromOneLineEach)
{
    const ScratchDir dir;
    Registry r({"g1"}, 0);
    // The third field of the first line must not become a name, and the lone c must not be paired
    // with the d of the next line.
    const std::string list = dir.write("w.el", "a b 0.5\nc\nd e\n");
    // The first line lacks its second protein. In the other, d is the interaction type, directed,
    // and the trailing 2 is left unread.
    const std::string sif = dir.write("w.sif", "a pp\nb d c 2\n\n");
    const std::string out = captured([&] {
        EXPECT_TRUE(NetworkReader::ReadEdgeList(*r, list, 0));
        EXPECT_TRUE(NetworkReader::ReadSif(*r, sif, 0));
    });
    EXPECT_THAT(out, HasSubstr("ReadNetworkEdgelist WARNING: " + list + " line 2: expected two protein names, line skipped\n"));
    EXPECT_THAT(out, HasSubstr("ReadNetworkSIF WARNING: " + sif + " line 1"));
    EXPECT_TRUE(r.edge(0, "a", "b") && r.edge(0, "d", "e") && r.edge(0, "b", "c"));
    EXPECT_FALSE(r.edge(0, "c", "b"));
    EXPECT_EQ(r.node(0, "0.5"), nullptr);
    // a, b, d and e come from the edge list and c from the second SIF line; a weight taken for a
    // name would make it more.
    EXPECT_EQ(r->nodesByName[0].size(), 5u);
}

// One rule for names in every reader: a name that a table field holds, or the file is refused
// with its line; a NUL byte is refused before it can cut a line.
TEST(NetworkReaders, NamesTheTablesCannotHoldAreRefusedWithTheirLine)
{
    struct Case {
        const char* what;
        const char* suffix;  // of the file name, which picks the reader
        std::string text;
        std::string message;  // after "<reader> ERROR: <file> "
    };
    // A full set of 73 counts, so that the empty name is the one thing wrong with the signature
    // line.
    std::string signature;
    for (int k = 0; k < 73; ++k)
        signature += " 1";
    // Texts with a NUL byte are built with an explicit length, since the constructor would
    // otherwise stop at that byte. The length covers the whole text, 10 and 15 characters here,
    // and has to change with it.
    const Case cases[] = {
        {"empty after the cut", ".el", "a b\n|x b\n", "line 2: a protein name is empty (names are cut at their first '|')\n"},
        {"control character", ".el", "a b\x01\n", "line 1: the protein name \"b\x01\" holds a control character\n"},
        {"delete", ".sif", "a pp b\x7f\n", "line 1: the protein name \"b\x7f\" holds a control character\n"},
        {"NUL inside a line", ".el", std::string("a b\nc d\0e\n", 10), "line 2: a NUL byte, which no text line holds\n"},
        {"NUL starting a line", ".sif", std::string("a pp b\n\0c pp d\n", 15), "line 2: a NUL byte, which no text line holds\n"},
        {"empty signature name", ".sig", "|x" + signature + "\n", "line 1: a protein name is empty (names are cut at their first '|')\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchDir dir;
        Registry r({"g1"});
        const std::string file = dir.write(std::string("f") + c.suffix, c.text);
        const std::string suffix = c.suffix;
        // Any other suffix falls through to the signature reader, so a new one has to be added
        // both here and in the call below.
        const char* reader = suffix == ".el" ? "ReadNetworkEdgelist" : suffix == ".sif" ? "ReadNetworkSIF" : "ReadGraphletSigs";
        bool ok = true;
        const std::string out = captured([&] {
            ok = suffix == ".el"    ? NetworkReader::ReadEdgeList(*r, file, 0)
                 : suffix == ".sif" ? NetworkReader::ReadSif(*r, file, 0)
                                    : r->ReadGraphletSigs(file, 0);
        });
        EXPECT_FALSE(ok);
        EXPECT_THAT(out, HasSubstr(std::string(reader) + " ERROR: " + file + " " + c.message));
    }
}

TEST(NetworkReaders, MissingFileAndBadGroupChangeNothing)
{
    Registry r({"g1"});
    std::string out = captured([&] {
        EXPECT_FALSE(NetworkReader::ReadSif(*r, "/nonexistent/x.sif", 0));
        EXPECT_FALSE(NetworkReader::ReadEdgeList(*r, "/nonexistent/x.txt", 0));
        // The file exists, so the failure comes from the group index alone: with one group, 0 is
        // the only valid index.
        EXPECT_FALSE(NetworkReader::ReadEdgeList(*r, fixture("network/edges.txt"), 1));
        EXPECT_FALSE(NetworkReader::ReadGw(*r, "/nonexistent/x.gw", 0));
        EXPECT_FALSE(NetworkReader::ReadGw(*r, fixture("network/graph.gw"), 1));
    });
    EXPECT_THAT(out, HasSubstr("ReadNetworkSIF ERROR: File not found: /nonexistent/x.sif\n"));
    EXPECT_THAT(out, HasSubstr("ReadNetworkEdgelist ERROR: File not found: /nonexistent/x.txt\n"));
    EXPECT_THAT(out, HasSubstr("ReadNetworkEdgelist ERROR: Group index 1 is out of range (1 groups)\n"));
    EXPECT_THAT(out, HasSubstr("ReadNetworkGW ERROR: File not found: /nonexistent/x.gw\n"));
    EXPECT_THAT(out, HasSubstr("ReadNetworkGW ERROR: Group index 1 is out of range (1 groups)\n"));
    // Neither kind of failure may leave a node behind.
    EXPECT_TRUE(r->nodesByName[0].empty());
}

TEST(Registry, GroupNamesAndLookup)
{
    Registry r({"x", "Y"});
    r->SetGroupName("extra"); // every group is named: ignored
    EXPECT_EQ(r->groupNames, (std::vector<std::string>{"x", "Y"}));
    EXPECT_EQ(r->GetGroupIdx("Y"), 1u);
    // The lookup is case-sensitive, and 0xFFFFFFFF stands for not found, so a result must be
    // compared with it before it is used as an index.
    EXPECT_EQ(r->GetGroupIdx("y"), 0xFFFFFFFFu);
    EXPECT_EQ(r->GetGroupIdx("extra"), 0xFFFFFFFFu);

    UserSettings s;
    ProteinHolder empty(s);
    // Without groups even the empty name is not found.
    EXPECT_EQ(empty.GetGroupIdx(""), 0xFFFFFFFFu);
    empty.SetGroupName("a"); // no groups yet: nothing to name
    EXPECT_TRUE(empty.groupNames.empty());
}

TEST(Registry, SetupGroupsKeepsNodesAndClearsNames)
{
    Registry r({"a", "b"});
    r->Get(0, "n0", true);
    r->Get(1, "n1", true);
    // Growing keeps the nodes but blanks every name, so the groups have to be named again after
    // this call.
    r->SetupGroups(3);
    EXPECT_EQ(r->groupNames, (std::vector<std::string>{"", "", ""}));
    EXPECT_NE(r.node(0, "n0"), nullptr);
    EXPECT_NE(r.node(1, "n1"), nullptr);
    r->SetupGroups(1); // groups dropped here release their nodes (the leak checker would see them)
    EXPECT_EQ(r->nodesByName.size(), 1u);
    EXPECT_NE(r.node(0, "n0"), nullptr);
    // Index 1 is out of range now, and Get then returns null even when asked to create the node.
    EXPECT_EQ(r->Get(1, "n1", true), nullptr);
}

TEST(Registry, GetCreatesNodeAndSharedPrototype)
{
    Registry r({"a", "b"});
    EXPECT_EQ(r->Get(0, "P", false), nullptr);
    // getProto creates the prototype when there is none, which lets signatures be read before the
    // networks.
    NodePrototype* proto = r->getProto("P", 0);
    ProteinNode* n = r->Get(0, "P", true);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->proto, proto); // a prototype made first (by a signature file) is found again
    // 0 means not numbered yet, as setupNodeIDs counts from 1. blastIndex uses -1 instead, because
    // 0 is a valid position among the BLAST entries.
    EXPECT_EQ(n->id, 0u);
    EXPECT_EQ(n->group, 0u);
    EXPECT_EQ(n->blastIndex, -1);
    EXPECT_EQ(r->Get(0, "P", true), n);
    // Prototypes are shared by name within one group only: the same name in another group gets its
    // own.
    EXPECT_NE(r->Get(1, "P", true)->proto, proto);
}

} // namespace
