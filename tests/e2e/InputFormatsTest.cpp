// The formats of other tools through the binaries: LEDA graphs (--gw), BLAST tabular reports
// (--blast-tab), and signature files from korvel-graphlets read back with --grsig; edge lists
// read as directed.
#include <filesystem>

#include <gtest/gtest.h>

#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

const std::string FIXTURES = std::string(KORVEL_TEST_DATA_DIR) + "/e2e/fixtures/";

// Printed after the reader's own message when an option fails; the tests join the two to show that
// nothing stands between them.
const std::string BAILING = "There were command line errors, bailing out...\n";

// Works on a copy of the first list, so the base command stays usable, and puts the extra options
// at the end.
std::vector<std::string> plus(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Group a from a LEDA graph (net_a with one protein that interacts with nothing), b from an edge list.
std::vector<std::string> gwAndEdgeList()
{
    return {"--grnum", "2", "--groups", "a", "b", "--gw", "a", FIXTURES + "net_a.gw",
            "--edgelist", "b", FIXTURES + "net_b.el", "--pop", "8", "--threads", "2"};
}

TEST(InputFormatsE2E, LedaGraphIsReadSavedAndResumed)
{
    ScratchDir dir;
    const RunResult first = run(plus(gwAndEdgeList(), {"--maxiter", "2", "--save", "run.state"}), dir.path());
    ASSERT_EQ(first.status, 0) << first.out;
    // Nine nodes include the protein without interactions, which a LEDA file can list because it
    // names its nodes apart from the edges.
    EXPECT_NE(first.out.find("ReadNetworkGW: " + FIXTURES + "net_a.gw -> 9 nodes and 10 connections (group 0)\n"),
              std::string::npos)
        << first.out;
    const std::string state = readFile(dir.file("run.state"));
    // The state file refers to groups by index, so group a becomes 0 and b becomes 1. The network
    // lines follow GRPNAMES directly, in the order of the options.
    EXPECT_NE(state.find("\nGRPNAMES a b\nNTWGW 0 " + FIXTURES + "net_a.gw\nNTWEDGELIST 1 "), std::string::npos)
        << state;
    // The protein without interactions is aligned like any other.
    EXPECT_NE(readFile(dir.file("run.state.mmapping")).find("## Network 1 nodes:         9\n"), std::string::npos);

    // No network is given here, so both must be read again through the lines of the state file.
    const RunResult resumed = run({"--resume", "run.state", "--maxiter", "1", "--threads", "2"}, dir.path());
    ASSERT_EQ(resumed.status, 0) << resumed.out;
    // A line that cannot be executed is reported on the error stream, hence `err` here and `out`
    // below.
    EXPECT_EQ(resumed.err.find("Failed to exec"), std::string::npos) << resumed.err;
    EXPECT_NE(resumed.out.find("ReadNetworkGW: " + FIXTURES + "net_a.gw -> 9 nodes"), std::string::npos);
    EXPECT_NE(resumed.out.find("=== Loaded state ===\n"), std::string::npos);
}

TEST(InputFormatsE2E, MalformedLedaGraphsAreReportedWithTheirLine)
{
    const std::string head = "LEDA.GRAPH\nstring\nvoid\n-2\n";
    // Each file is correct up to the fault under test. In "name twice" the second node reads
    // {P|x}: the name ends at the bar, so it is P again. The NUL byte is built with an explicit
    // length because a plain literal would end there. Faults within a line are reported with its
    // number, while a file that ends early is reported with the count of nodes or edges found.
    const struct {
        const char* what;
        std::string file;
        const char* message;  // after "ReadNetworkGW ERROR: bad.gw"
    } cases[] = {
        {"no header", "# a comment\nGRAPH\n", " line 2: expected the header line LEDA.GRAPH\n"},
        {"empty file", "", ": the file is empty; expected the header line LEDA.GRAPH\n"},
        {"node count", head + "three\n", " line 5: expected the number of nodes, not \"three\"\n"},
        {"node line", head + "2\n|{P}|\nQ\n", " line 7: expected node 2 of 2 as |{name}|, not \"Q\"\n"},
        {"name twice", head + "2\n|{P}|\n|{P|x}|\n",
         " line 7: node 2 has the name \"P\" of node 1 (line 6)\n"},
        {"blank in a name", head + "1\n|{P 1}|\n",
         " line 6: node 1 has the name \"P 1\" with white space or a control character in it, which protein names "
         "cannot hold\n"},
        {"vertical tab in a name", head + "1\n|{P\v1}|\n",
         " line 6: node 1 has the name \"P\v1\" with white space or a control character in it, which protein names "
         "cannot hold\n"},
        {"control character in a name", head + "1\n|{P\x01}|\n",
         " line 6: node 1 has the name \"P\x01\" with white space or a control character in it, which protein names "
         "cannot hold\n"},
        {"NUL in a name", head + "1\n|{P" + std::string("\0", 1) + "1}|\n", " line 6: a NUL byte, which no text line holds\n"},
        {"edge count", head + "1\n|{P}|\n-1\n", " line 7: expected the number of edges, not \"-1\"\n"},
        {"edge without reversal", head + "2\n|{P}|\n|{Q}|\n1\n1 2 |{}|\n",
         " line 9: expected edge 1 of 1 as \"source target reversal |{label}|\", not \"1 2 |{}|\"\n"},
        {"node out of range", head + "2\n|{P}|\n|{Q}|\n2\n1 2 0 |{}|\n2 3 0 |{}|\n",
         " line 10: edge 2 names node 3, but the nodes are numbered 1 to 2\n"},
        {"node 0", head + "2\n|{P}|\n|{Q}|\n1\n0 1 0 |{}|\n",
         " line 9: edge 1 names node 0, but the nodes are numbered 1 to 2\n"},
        {"nodes missing", head + "3\n|{P}|\n", ": the file ends after 1 of 3 nodes\n"},
        {"edges missing", head + "1\n|{P}|\n2\n1 1 0 |{}|\n", ": the file ends after 1 of 2 edges\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("bad.gw", c.file);
        const RunResult r = run({"--grnum", "2", "--groups", "a", "b", "--gw", "a", "bad.gw"}, dir.path());
        // The graph is read while the options are handled, so a bad file counts as a command-line
        // error and ends with status 2.
        EXPECT_EQ(r.status, 2);
        // The option is named on standard output, the reason on the error stream.
        EXPECT_NE(r.out.find("Option: gw\n"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("ReadNetworkGW ERROR: bad.gw" + std::string(c.message) + BAILING), std::string::npos)
            << r.err;
    }
}

// Base command for the tests that need two networks but no LEDA graph.
std::vector<std::string> twoEdgeLists()
{
    return {"--grnum", "2", "--groups", "a", "b", "--edgelist", "a", FIXTURES + "net_a.el",
            "--edgelist", "b", FIXTURES + "net_b.el", "--pop", "8", "--threads", "2"};
}

TEST(InputFormatsE2E, BlastReportBecomesTheSimilarityOfAPair)
{
    const std::string report = FIXTURES + "b_a.blast";
    // The same report is scored by bit score and then by e-value; the hits and pairs stay the same
    // and only the similarity formula changes.
    for (const bool evalue : {false, true}) {
        SCOPED_TRACE(evalue);
        ScratchDir dir;
        // The first group after --blast-tab is the one in the query column, here b; the next two
        // name the pair. The state file therefore holds "BLASTTAB 0 1 1": pair 0 and 1, first
        // column from group 1.
        std::vector<std::string> args = plus(twoEdgeLists(), {"--blast-tab", "b", "a", "b", report, "-c",
                                                              "weightSeqSim=1", "--maxiter", "1", "--save", "s.state"});
        if (evalue)
            args = plus(args, {"-c", "blastTabEValue=1"});
        const RunResult r = run(args, dir.path());
        ASSERT_EQ(r.status, 0) << r.out;
        // A hit is dropped as soon as one of its two names is unknown. The message counts the
        // distinct names for each column, so a mix-up of the columns would be visible.
        EXPECT_NE(r.err.find("ReadBlastTab: " + report + ": 2 of 6 hits skipped for naming proteins that are not in "
                             "the networks (1 distinct names in the query column, not in b; 1 in the subject "
                             "column, not in a)\n"),
                  std::string::npos)
            << r.err;
        // Six hits less the two skipped leave four. They make three pairs, so two of the hits
        // concern the same two proteins and share one entry.
        EXPECT_NE(r.out.find("ReadBlastTab: " + report + " -> 3 protein pairs from 4 hits, similarity = " +
                             (evalue ? "-log10(e-value) / 180\n" : "bit score / 460\n")),
                  std::string::npos)
            << r.out;
        const std::string state = readFile(dir.file("s.state"));
        // The report line has to stand behind both networks, whose protein names it needs, and in
        // front of PREPARE, which uses the similarity.
        EXPECT_NE(state.find("\nNTWEDGELIST 1 " + FIXTURES + "net_b.el\nBLASTTAB 0 1 1 " + report + "\nPREPARE\n"),
                  std::string::npos)
            << state;
        // The key is written only when it is set, so other runs' state files do not change.
        EXPECT_EQ(state.find("V blastTabEValue 1\n") != std::string::npos, evalue);

        // Resumed from the state file alone, without the work file: the report is read again, scored
        // as before.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().rfind("seqsim-", 0) == 0)
                std::filesystem::remove(entry.path());
        // The command names no scoring mode, so the e-value case relies on the V line of the state
        // file.
        const RunResult resumed = run({"--resume", "s.state", "--maxiter", "1"}, dir.path());
        ASSERT_EQ(resumed.status, 0) << resumed.out;
        EXPECT_EQ(resumed.err.find("Failed to exec"), std::string::npos) << resumed.err;
        EXPECT_NE(resumed.out.find("ReadBlastTab: " + report + " -> 3 protein pairs from 4 hits, similarity = " +
                                   (evalue ? "-log10(e-value) / 180\n" : "bit score / 460\n")),
                  std::string::npos)
            << resumed.out;
    }
}

TEST(InputFormatsE2E, BadBlastReportsAndOptions)
{
    // A report that is missing or cannot be parsed ends with status 1; group names that make no
    // sense are an option error with status 2. The short line has 4 of the 12 fields.
    const struct {
        const char* what;
        std::string report;  // written as bad.tsv
        std::vector<std::string> option;
        int status;
        const char* message;
    } cases[] = {
        {"short line", "B1\tA1\t95.0\t120\n", {"--blast-tab", "b", "a", "b", "bad.tsv"}, 1,
         "ReadBlastTab ERROR: bad.tsv line 1: expected 12 fields"},
        {"bad e-value", "B1\tA1\t95\t120\t6\t0\t1\t120\t1\t120\tsmall\t230\n",
         {"--blast-tab", "b", "a", "b", "bad.tsv"}, 1,
         "ReadBlastTab ERROR: bad.tsv line 1: the e-value \"small\" is not a finite number of at least 0\n"},
        {"missing report", "", {"--blast-tab", "b", "a", "b", "absent.tsv"}, 1,
         "ReadBlastTab ERROR: File not found: absent.tsv\n"},
        {"first column of neither group",
         "",
         {"--grnum", "3", "--groups", "a", "b", "c", "--blast-tab", "a", "b", "c", "bad.tsv"},
         2, "Error: option 'blast-tab': The first-column group \"c\" is neither \"a\" nor \"b\"\n"},
        {"one group twice", "", {"--blast-tab", "a", "a", "a", "bad.tsv"}, 2,
         "Error: option 'blast-tab': The two groups must differ, got \"a\" twice\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        // Written for every case, even if empty, so "missing report" asks for another name and the
        // option errors cannot come from an absent file.
        dir.write("bad.tsv", c.report);
        // The case with a third group brings its own group options, since the base command fixes
        // two groups; it is appended to nothing and reads no networks.
        const bool ownGroups = c.option[0] == "--grnum";
        const RunResult r =
            run(ownGroups ? plus(c.option, {"--maxiter", "1"})
                          : plus(twoEdgeLists(), plus(c.option, {"-c", "weightSeqSim=1", "--maxiter", "1"})),
                dir.path());
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// korvel-graphlets writes what --grsig reads, a protein without interactions included.
TEST(InputFormatsE2E, GraphletSignaturesOfKorvelGraphletsAreRead)
{
    ScratchDir dir;
    RunOptions tool;
    tool.cwd = dir.path();
    tool.binary = KORVEL_GRAPHLETS_BINARY;
    for (const char* net : {"a", "b"}) {
        // Group a comes from the LEDA graph so that A9, which has no interactions, is among the
        // signatures; b comes from an edge list.
        const bool gw = std::string(net) == "a";
        const RunResult sig = runKorvel(gw ? std::vector<std::string>{"--gw", FIXTURES + "net_a.gw", "--quiet"}
                                           : std::vector<std::string>{FIXTURES + "net_b.el", "--quiet"},
                                        tool);
        ASSERT_EQ(sig.status, 0) << sig.err;
        // The tool prints its signatures to standard output; they are stored under the names given
        // to --grsig below.
        dir.write(std::string(net) + ".sig", sig.out);
    }
    // A protein without interactions still gets a line, with zero counts, or group a would have
    // fewer signatures than nodes.
    EXPECT_NE(readFile(dir.file("a.sig")).find("\nA9 0 0 0"), std::string::npos);
    const RunResult r = run(plus(gwAndEdgeList(), {"--grsig", "a", "a.sig", "--grsig", "b", "b.sig", "-c",
                                                   "weightGraphlets=1", "--maxiter", "1", "--no-save"}),
                            dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    // Nine entries match the nine nodes read from net_a.gw.
    EXPECT_NE(r.out.find("ReadGraphletSigs: a.sig -> 9 entries\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Prepare: Everything good!\n"), std::string::npos) << r.out;
}

// Edge lists give one-way edges once forceUndirectedEdges is 0, which the readers must know
// before they run: the last -c value wins wherever it stands, as at preparation.
TEST(InputFormatsE2E, EdgeListsAreDirectedWithForceUndirectedEdgesOff)
{
    // The run prints one of these two messages depending on the edges it holds, which is how the
    // test sees whether one-way edges survived reading.
    const std::string directed = "DataHolder: Graphs have directed edges, using slower GED calculation.\n";
    const std::string undirected = "DataHolder: Graphs have only undirected edges, can use faster GED calculation.\n";
    const struct {
        std::vector<std::string> settings;
        // Refers to one of the two strings above, which outlive the table.
        const std::string& message;
    } cases[] = {
        {{}, undirected},
        {{"-c", "forceUndirectedEdges=0"}, directed},
        {{"-c", "forceUndirectedEdges=0", "--undirected"}, directed},
        {{"-c", "forceUndirectedEdges=0", "-c", "forceUndirectedEdges=1"}, undirected},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        // The settings are appended, so they stand behind the --edgelist options and must still
        // apply when those files are read.
        const RunResult r = run(plus({"--grnum", "2", "--groups", "a", "b", "--edgelist", "a", FIXTURES + "path_a.el",
                                      "--edgelist", "b", FIXTURES + "net_b.el", "--pop", "8", "--threads", "2",
                                      "--maxiter", "2", "--no-workfiles"},
                                     c.settings),
                                dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

} // namespace
