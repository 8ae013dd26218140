// korvel-graphlets end to end: signatures of hand-counted networks, messages and exit statuses,
// and the signature files of the shared syeast-6 networks.
#include <zlib.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

std::string fixture(const std::string& name)
{
    return std::string(KORVEL_TEST_DATA_DIR) + "/graphlets/data/" + name;
}

// A signature line from the orbits that are not 0.
std::string signature(const std::string& name, const std::map<unsigned, unsigned>& counts)
{
    // With an empty name the result starts with the blank before the first count, so a test can
    // put any node name in front of it and get a complete line.
    std::string line = name;
    // The columns are orbits 0 to 72, and an orbit missing from the map is written as 0.
    for (unsigned k = 0; k < 73; ++k) {
        const auto it = counts.find(k);
        line += " " + std::to_string(it == counts.end() ? 0u : it->second);
    }
    return line + "\n";
}

TEST(GraphletsBinary, HandCountedStarPathAndClique)
{
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // Star: the hub is the middle of 6 paths of three, the centre of 4 claws and of the star of
    // five; a leaf ends 3 such paths and is a leaf of 3 claws and of the star.
    const std::string leaf = signature("", {{0, 1}, {1, 3}, {6, 3}, {22, 1}});
    // Clique of five: 6 triangles, 4 four-cliques, the five-clique; P6 has no edge.
    const std::string corner = signature("", {{0, 4}, {3, 6}, {14, 4}, {72, 1}});
    // The hub's counts follow from choosing among its 4 leaves: 6 pairs and 4 triples. A clique
    // corner likewise has 6 pairs and 4 triples of other corners. In the path a-b-c-d-e, node c
    // ends two paths of three (c-b-a and c-d-e), is the middle of b-c-d, is an inner node of
    // a-b-c-d and b-c-d-e, and is the centre of the whole path.
    const Case cases[] = {
        {{fixture("star.el")}, "a" + leaf + "b" + leaf + "c" + leaf + "d" + leaf +
                                   signature("hub", {{0, 4}, {2, 6}, {7, 4}, {23, 1}})},
        {{fixture("path.el"), "--threads", "2"},
         signature("a", {{0, 1}, {1, 1}, {4, 1}, {15, 1}}) +
             signature("b", {{0, 2}, {1, 1}, {2, 1}, {4, 1}, {5, 1}, {16, 1}}) +
             signature("c", {{0, 2}, {1, 2}, {2, 1}, {5, 2}, {17, 1}}) +
             signature("d", {{0, 2}, {1, 1}, {2, 1}, {4, 1}, {5, 1}, {16, 1}}) +
             signature("e", {{0, 1}, {1, 1}, {4, 1}, {15, 1}})},
        {{"--gw", fixture("clique.gw")},
         "P1" + corner + "P2" + corner + "P3" + corner + "P4" + corner + "P5" + corner + signature("P6", {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ScratchDir dir;
        const RunResult r = runTool(KORVEL_GRAPHLETS_BINARY, c.args, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        // The whole text is compared, so the order of the lines counts as well, also for the path,
        // which is run with two threads.
        EXPECT_EQ(r.out, c.expected);
        // The progress bar is drawn on standard error and ends its line there.
        EXPECT_NE(r.err.find("100%"), std::string::npos) << r.err;
    }
}

TEST(GraphletsBinary, BadInputAndCommandLines)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::vector<const char*> messages;  // on standard error
    };
    // Status 1 stands for input that cannot be used and status 2 for a faulty command line. The
    // files a.el and b.el are not created, so those rows also require the command line to be
    // rejected before any file is read.
    const Case cases[] = {
        {"missing file", {"absent.el"}, 1,
         {"ReadNetworkEdgelist ERROR: File not found: absent.el\n",
          "korvel-graphlets: cannot read network file absent.el\n"}},
        {"malformed LEDA file", {"--gw", "bad.gw"}, 1,
         {"ReadNetworkGW ERROR: bad.gw line 4: expected the number of nodes, not \"two\"\n",
          "korvel-graphlets: cannot read network file bad.gw\n"}},
        {"no nodes", {"empty.el"}, 1, {"korvel-graphlets: empty.el: the network has no nodes\n"}},
        {"empty name", {"bar.el"}, 1,
         {"ReadNetworkEdgelist ERROR: bar.el line 1: a protein name is empty (names are cut at their first '|')\n",
          "korvel-graphlets: cannot read network file bar.el\n"}},
        {"unknown option", {"--pop", "3"}, 2, {"korvel-graphlets: unknown option \"--pop\"\n"}},
        {"two networks", {"a.el", "b.el"}, 2, {"korvel-graphlets: more than one network file"}},
        {"no network", {"--quiet"}, 2, {"korvel-graphlets: no network file given\n"}},
        {"thread count", {"a.el", "--threads", "x"}, 2, {"korvel-graphlets: --threads needs a number\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        // The fourth line of bad.gw stands where the node count belongs. The file empty.el can be
        // read but yields no node, and the name "|x" is empty once it is cut at its bar. absent.el
        // is left out on purpose of the first row.
        dir.write("bad.gw", "LEDA.GRAPH\nstring\nvoid\ntwo\n");
        dir.write("empty.el", "");
        dir.write("bar.el", "|x y\n");
        const RunResult r = runTool(KORVEL_GRAPHLETS_BINARY, c.args, dir);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        for (const char* m : c.messages)
            EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
    }
    // Without any argument the tool prints its usage on standard output and succeeds, whereas
    // options without a network file, as in the "--quiet" row, are an error.
    ScratchDir dir;
    const RunResult usage = runTool(KORVEL_GRAPHLETS_BINARY, {}, dir);
    EXPECT_EQ(usage.status, 0);
    EXPECT_EQ(usage.out.rfind("Usage: korvel-graphlets ", 0), 0u) << usage.out;
}

// The shared data next to the checkout (or next to its parent, for a worktree), or KORVEL_DATA_DIR.
std::string sharedData()
{
    const char* env = getenv("KORVEL_DATA_DIR");
    // getenv returns null for an unset variable, and a std::string must not be built from null, so
    // that case becomes an empty candidate, which the loop skips.
    const std::string candidates[] = {env ? std::string(env) : std::string(),
                                      std::string(KORVEL_TEST_DATA_DIR) + "/../../shared/data",
                                      std::string(KORVEL_TEST_DATA_DIR) + "/../../../shared/data"};
    // A directory counts only if its networks.txt has content. The first match wins, so the
    // environment variable takes precedence over the paths near the checkout.
    for (const std::string& dir : candidates)
        if (!dir.empty() && !readFile(dir + "/syeast-6/networks.txt").empty())
            return dir;
    return std::string();
}

std::map<std::string, std::string> signatureLines(const std::string& text)
{
    std::map<std::string, std::string> lines;
    std::istringstream in(text);
    // Keys each line by its text before the first blank, so comparing two maps ignores the order
    // of lines. A line without a blank is its own key, and a repeated name keeps the last line.
    for (std::string line; std::getline(in, line);)
        lines[line.substr(0, line.find(' '))] = line;
    return lines;
}

std::string gunzip(const std::string& path)
{
    std::string text;
    gzFile f = gzopen(path.c_str(), "rb");
    // A file that cannot be opened gives an empty text, which the caller notices by the number of
    // signatures.
    if (!f)
        return text;
    char buf[65536];
    // gzread returns 0 at the end and a negative value on an error; both end the loop, and the
    // text read up to then is returned.
    for (int n; (n = gzread(f, buf, sizeof(buf))) > 0;)
        text.append(buf, size_t(n));
    gzclose(f);
    return text;
}

// What the reader skipped is said on standard error even when the signatures are written.
TEST(GraphletsBinary, ShowsTheReadersWarningsOnSuccess)
{
    ScratchDir dir;
    // The first line gives the edge a-b, the second is a self-loop, the third is too short and is
    // skipped, and the fourth has an unknown type but still gives b-c. That leaves the nodes a, b
    // and c, hence three signatures. With --quiet set, the warnings must still appear.
    dir.write("w.sif", "a u b\nb u b\nshort\nb weird c\n");
    const RunResult r = runTool(KORVEL_GRAPHLETS_BINARY, {"--sif", "w.sif", "--quiet"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(signatureLines(r.out).size(), 3u);
    for (const char* m : {"ReadNetwork: Skipping b self-loop\n",
                          "ReadNetworkSIF WARNING: w.sif line 3: expected a protein, an interaction type and a protein, "
                          "line skipped\n",
                          "ReadNetwork: WARNING: Unknown interaction type 'weird', assuming undirected!\n"})
        EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
}

TEST(GraphletsBinary, GivesTheSignaturesOfTheSharedSyeastNetworks)
{
    const std::string data = sharedData();
    if (data.empty())
        GTEST_SKIP() << "no shared data next to the checkout (syeast-6)";
    for (const char* name : {"syeast0", "syeast05", "syeast10", "syeast15", "syeast20", "syeast25"}) {
        SCOPED_TRACE(name);
        ScratchDir dir;
        const RunResult r = runTool(KORVEL_GRAPHLETS_BINARY,
                                  {data + "/syeast-6/networks/" + name + ".el", "--quiet"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto expected = signatureLines(gunzip(data + "/syeast-6/signatures/" + name + ".sig.gz"));
        // Checked before the comparison, so a missing or truncated reference file fails here by
        // its count.
        ASSERT_EQ(expected.size(), 1004u);
        // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of both maps.
        EXPECT_TRUE(signatureLines(r.out) == expected);
    }
}

} // namespace
