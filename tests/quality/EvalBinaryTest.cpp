// korvel-eval end to end: report formats, exit statuses and error messages.
#include <sstream>

#include <gtest/gtest.h>

#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

// Fixtures are passed by this path, while files a test writes itself are passed by bare name,
// which works because the tool resolves them in the ScratchDir handed to runTool.
std::string fixturePath(const std::string& name)
{
    return testData("quality/data/" + name);
}


// The report for the alignment p1-q1, p2-q2, p3-q3, p4-q5. Its 3 conserved edges give EC 3/5, ICS
// 3/4 and S3 3/(5+4-3) = 0.5. The four pairs hold 8 of the 5 + 6 nodes, so NCV is 8/11, and
// NCV-CIQ is the geometric mean of 0.727273 and 0.461538. SPE is 2 correct of 4 annotated
// clusters, SEN is CN 4 over 10 annotated nodes. The mean rows repeat the pair because there is
// just one, and the complete rows repeat the all rows because each tuple spans both networks.
const char* const PQ_TSV =
    "measure\tscope\tvalue\n"
    "conserved_edges\tP,Q\t3\n"
    "EC\tP,Q\t0.6\n"
    "ICS\tP,Q\t0.75\n"
    "S3\tP,Q\t0.5\n"
    "NC\tP,Q\t0.5\n"
    "EC\tmean\t0.6\n"
    "ICS\tmean\t0.75\n"
    "S3\tmean\t0.5\n"
    "CIQ\tall\t0.461538\n"
    "NCV\tall\t0.727273\n"
    "NCV-CIQ\tall\t0.579365\n"
    "tuples\tk=2\t4\n"
    "annotated_nodes\tall\t10\n"
    "annotated_clusters\tall\t4\n"
    "correct_clusters\tall\t2\n"
    "SPE\tall\t0.5\n"
    "CN\tall\t4\n"
    "SEN\tall\t0.4\n"
    "MNE\tall\t0.5\n"
    "annotated_clusters\tcomplete\t4\n"
    "correct_clusters\tcomplete\t2\n"
    "SPE\tcomplete\t0.5\n"
    "CN\tcomplete\t4\n"
    "SEN\tcomplete\t0.4\n"
    "MNE\tcomplete\t0.5\n";

// The number after --grnum has to equal the count of names after --groups, and each --edgelist
// takes a group name and a file. The order P, Q is also the column order that the mapping header
// in HEADER follows.
std::vector<std::string> pqNetworks()
{
    return {"--grnum", "2", "--groups", "P", "Q", "--edgelist", "P", fixturePath("P.el"),
            "--edgelist", "Q", fixturePath("Q.el")};
}

// Joins argument lists; a is taken by value, so the caller's list stays as it was. A braced list
// cannot be an operand of +, which is why the calls spell out std::vector<std::string>. The
// operator has to be visible where the tests stand, since argument-dependent lookup would search
// namespace std and not this one.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const char* const HEADER = "## KORVEL v0.1\n##\n## P\tQ\t Sco\tGed\tAdd\tRem\tFlp\n";

TEST(EvalBinary, TsvHasOneLinePerMeasureAndNothingElse)
{
    ScratchDir dir;
    const RunResult r = runTool(KORVEL_EVAL_BINARY,
                              pqNetworks() + std::vector<std::string>{"--mapping", fixturePath("pq.mmapping"),
                                                                      "--truth", fixturePath("pq.truth"), "--tsv"},
                              dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, PQ_TSV);
    EXPECT_EQ(r.err, "") << "the readers' progress lines are shown only when reading fails";
}

TEST(EvalBinary, StateFileGivesTheSameNetworks)
{
    ScratchDir dir;
    // Besides the group and network lines the file holds run settings, a PREPARE line and agent
    // data, and none of them may change the report. The first network line ends in CR LF, so the
    // carriage return must not become part of the file name. Networks are given by index here: 0
    // is P and 1 is Q, in the order of GRPNAMES.
    dir.write("run.state", "ITERATIONS 30\nRUNTIMESECS 2\nV weightGED 1\nGRPNUM 2\nGRPNAMES P Q\n"
                           "NTWEDGELIST 0 " + fixturePath("P.el") + "\r\nNTWEDGELIST 1 " + fixturePath("Q.el") +
                               "\nPREPARE\nAGENT_MAPPING_1   1 2 3 4 5 0 0 \nAGENT_LIFE 3\n");
    const RunResult r = runTool(KORVEL_EVAL_BINARY,
                              {"--resume", "run.state", "--mapping", fixturePath("pq.mmapping"), "--truth",
                               fixturePath("pq.truth"), "--tsv"},
                              dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, PQ_TSV);

    // P as the LEDA graph of the same network.
    dir.write("gw.state", "GRPNUM 2\nGRPNAMES P Q\nNTWGW 0 " + fixturePath("P.gw") + "\nNTWEDGELIST 1 " +
                              fixturePath("Q.el") + "\n");
    // The comparison is with the same constant as before, so the graph format of a network must
    // not influence any figure in the report.
    const RunResult gw = runTool(KORVEL_EVAL_BINARY,
                               {"--resume", "gw.state", "--mapping", fixturePath("pq.mmapping"), "--truth",
                                fixturePath("pq.truth"), "--tsv"},
                               dir);
    EXPECT_EQ(gw.status, 0) << gw.err;
    EXPECT_EQ(gw.out, PQ_TSV);
}

// Tables and cluster lists of other aligners: a table of the same alignment gives the same
// report; clusters with several proteins of a network count cluster pairs, as QualityReport says.
TEST(EvalBinary, TablesAndClusterLists)
{
    ScratchDir dir;
    const RunResult table = runTool(KORVEL_EVAL_BINARY,
                                  pqNetworks() + std::vector<std::string>{"--alignment", fixturePath("pq_table.tsv"),
                                                                          "--truth", fixturePath("pq.truth"), "--tsv"},
                                  dir);
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out, PQ_TSV);

    // P is read with --gw here, next to an edge list for Q, so the two formats are also mixed on
    // the command line.
    const RunResult clusters = runTool(
        KORVEL_EVAL_BINARY,
        {"--grnum", "2", "--groups", "P", "Q", "--gw", "P", fixturePath("P.gw"), "--edgelist", "Q",
         fixturePath("Q.el"), "--alignment", fixturePath("pq_clusters.txt"), "--truth", fixturePath("pq.truth"), "--tsv"},
        dir);
    EXPECT_EQ(clusters.status, 0) << clusters.err;
    // Three clusters cover 9 of the 11 nodes, so NCV is 9/11 = 0.818182, and with CIQ 0.7 the
    // geometric mean is 0.756787. EC is 3/4 here, not 3/5, and S3 is 3/(4+4-3) = 0.6, because
    // edges are counted between clusters. SPE is 1 correct of 3 annotated clusters and SEN is
    // 2/10.
    EXPECT_EQ(clusters.out, "measure\tscope\tvalue\n"
                            "conserved_edges\tP,Q\t3\n"
                            "EC\tP,Q\t0.75\n"
                            "ICS\tP,Q\t0.75\n"
                            "S3\tP,Q\t0.6\n"
                            "NC\tP,Q\t0.285714\n"
                            "EC\tmean\t0.75\n"
                            "ICS\tmean\t0.75\n"
                            "S3\tmean\t0.6\n"
                            "CIQ\tall\t0.7\n"
                            "NCV\tall\t0.818182\n"
                            "NCV-CIQ\tall\t0.756787\n"
                            "tuples\tk=2\t3\n"
                            "annotated_nodes\tall\t10\n"
                            "annotated_clusters\tall\t3\n"
                            "correct_clusters\tall\t1\n"
                            "SPE\tall\t0.333333\n"
                            "CN\tall\t2\n"
                            "SEN\tall\t0.2\n"
                            "MNE\tall\t0.648798\n"
                            "annotated_clusters\tcomplete\t3\n"
                            "correct_clusters\tcomplete\t1\n"
                            "SPE\tcomplete\t0.333333\n"
                            "CN\tcomplete\t2\n"
                            "SEN\tcomplete\t0.2\n"
                            "MNE\tcomplete\t0.648798\n");

    // korvel's cluster table holds the same clusters.
    const RunResult clusterTable = runTool(
        KORVEL_EVAL_BINARY,
        {"--grnum", "2", "--groups", "P", "Q", "--gw", "P", fixturePath("P.gw"), "--edgelist", "Q",
         fixturePath("Q.el"), "--alignment", fixturePath("pq_cluster_table.tsv"), "--truth", fixturePath("pq.truth"),
         "--tsv"},
        dir);
    EXPECT_EQ(clusterTable.status, 0) << clusterTable.err;
    // Compared with the output of the list run, not with a second copy of the figures, so a change
    // of the expected report needs one edit.
    EXPECT_EQ(clusterTable.out, clusters.out);
}

TEST(EvalBinary, BadAlignmentFilesAreReportedWithFileAndLine)
{
    const struct {
        const char* what;
        std::string file;
        bool twins;  // networks X and Y with the same node names
        const char* message;
    } cases[] = {
        {"row too short", "P\tQ\np1\tq1\np2\n", false,
         "a.txt:3: expected 2 fields, a node name or \"-\" for each network of the header, found 1"},
        {"name in the wrong column", "Q P\np1 q1\n", false, "a.txt:2: \"p1\" is no node of network \"Q\""},
        {"node twice in a table", "P\tQ\np1\tq1\np1\tq2\n", false,
         "a.txt:3: node \"p1\" of network \"P\" stands twice (also on line 2)"},
        {"network twice in the header", "P Q P\n", false, "a.txt:1: the header line names network \"P\" twice"},
        {"unknown name in a comma list", "P\tQ\tconfidence\np1,p9\tq1\t1\n", false,
         "a.txt:2: \"p9\" is no node of network \"P\""},
        {"row without its further column", "P\tQ\tconfidence\np1\tq1\n", false,
         "a.txt:2: expected 3 fields, a node name or \"-\" for each network of the header and one for each "
         "further column, found 2"},
        {"unknown name in a list", "# list\np1 q1\np2 x9\n", false, "a.txt:3: \"x9\" is no node of any network"},
        {"unknown network in the header", "net1\tQ\np1\tq1\n", false,
         "a.txt:1: the header line names \"net1\", which is no network (the networks are P, Q)"},
        {"node twice in a list", "p1 q1\nq2 p2 q1\n", false,
         "a.txt:2: node \"q1\" of network \"Q\" stands twice (also on line 1)"},
        {"korvel table tuple no number", "tuple\tP\tQ\tscore\tconserved_edges\tsim_pairs\tsim_sum\nx\tp1\tq1\t0\t1\t0\t0\n",
         false, "a.txt:2: the tuple column holds \"x\", not a tuple number"},
        {"korvel table row too short", "tuple\tP\tQ\tscore\tconserved_edges\tsim_pairs\tsim_sum\n1\tp1\tq1\t0\t1\t0\n",
         false,
         "a.txt:2: expected 7 fields, the tuple number, a node name or \"-\" for each network of the header and one "
         "for each further column, found 6"},
        {"name of two networks", "a b\n", true,
         "a.txt:1: \"a\" names a node of several networks (X, Y); a cluster list cannot tell them apart, a table "
         "with a header line of network names can"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("a.txt", c.file);
        // Reading one edge list for both X and Y gives them identical node names, so "a" is
        // ambiguous in a cluster list. The other cases use P and Q, whose names differ.
        const std::vector<std::string> networks =
            c.twins ? std::vector<std::string>{"--grnum", "2", "--groups", "X", "Y", "--edgelist", "X",
                                               fixturePath("tri.el"), "--edgelist", "Y", fixturePath("tri.el")}
                    : pqNetworks();
        const RunResult r = runTool(KORVEL_EVAL_BINARY, networks + std::vector<std::string>{"--alignment", "a.txt"}, dir);
        EXPECT_EQ(r.status, 1);
        // The text is searched for within stderr, so reader output around it does no harm and a
        // case may give just the beginning of a message. Stdout has to stay empty: a failed run
        // must not leave a partial report behind.
        EXPECT_NE(r.err.find(std::string("korvel-eval: ") + c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    ScratchDir dir;
    // Both files are good ones, so the combination of the two options is what gets refused. That
    // is an error of the command line and exits with 2, while the faulty files above exit with 1.
    const RunResult both = runTool(KORVEL_EVAL_BINARY,
                                 pqNetworks() + std::vector<std::string>{"--mapping", fixturePath("pq.mmapping"),
                                                                         "--alignment", fixturePath("pq_table.tsv")},
                                 dir);
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("korvel-eval: give the alignment either with --mapping or with --alignment, not both"),
              std::string::npos)
        << both.err;
    const RunResult missing =
        runTool(KORVEL_EVAL_BINARY, pqNetworks() + std::vector<std::string>{"--alignment", "absent.tsv"}, dir);
    // A file that cannot be opened counts as bad input, not as bad usage, hence status 1. The
    // message has no line number because no line was read.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("korvel-eval: absent.tsv: cannot open alignment file\n"), std::string::npos);
}

TEST(EvalBinary, ReaderMessagesAppearWhenReadingFails)
{
    ScratchDir dir;
    const RunResult r = runTool(KORVEL_EVAL_BINARY,
                              {"--grnum", "2", "--groups", "P", "Q", "--edgelist", "P", fixturePath("P.el"),
                               "--edgelist", "Q", "nowhere.el", "--mapping", fixturePath("pq.mmapping")},
                              dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Two messages are required: the network reader's own line, which a successful run keeps back,
    // and the tool's closing line with the file name. P is given first and is readable, so the
    // failure comes from the second network.
    EXPECT_NE(r.err.find("ReadNetworkEdgelist ERROR: File not found: nowhere.el\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("korvel-eval: cannot read network file nowhere.el\n"), std::string::npos) << r.err;
}

TEST(EvalBinary, TableShowsEveryMeasure)
{
    ScratchDir dir;
    const RunResult r = runTool(KORVEL_EVAL_BINARY,
                              pqNetworks() + std::vector<std::string>{"--mapping", fixturePath("pq.mmapping"),
                                                                      "--truth", fixturePath("pq.truth")},
                              dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // Without --tsv the report is a table with four decimals, so 0.461538 shows as 0.4615 and
    // 0.579365 as 0.5794. Each expected string is a whole row with its padding and line end, so a
    // changed column width fails here too. The first row holds the conserved edges, EC, ICS, S3
    // and NC of the pair.
    for (const char* line : {"  P      Q               3   0.6000   0.7500   0.5000   0.5000\n",
                             "  CIQ                                     0.4615\n",
                             "  NCV-CIQ                                 0.5794\n",
                             "  tuples with nodes of 2 networks              4\n",
                             "  SPE (correct / annotated clusters)          0.5000              0.5000\n",
                             "  MNE (lower is better)                       0.5000              0.5000\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(EvalBinary, BadInputIsReportedWithFileAndLine)
{
    struct Case {
        const char* what;
        std::string mapping;
        std::string truth; // empty: no --truth
        const char* message;
    };
    // A std::string copy is needed because HEADER is a plain pointer, and + cannot join that with
    // a literal.
    const std::string h = HEADER;
    const Case cases[] = {
        {"unknown name", h + "p1\tq1\t0\t\np9\tq2\t0\t\n", "", "map.mmapping:5: \"p9\" is no node of network \"P\""},
        {"name in the wrong column", h + "q1\tp1\t0\t\n", "", "map.mmapping:4: \"q1\" is no node of network \"P\""},
        {"node twice", h + "p1\tq1\t0\t\np2\tq1\t0\t\n", "",
         "map.mmapping:5: node \"q1\" of network \"Q\" stands twice (also on line 4)"},
        {"blanks for tabs", h + "p1 q1 0\n", "", "map.mmapping:4: malformed position line: expected 2"},
        {"score not a number", h + "p1\tq1\tx\t\n", "", "map.mmapping:4: malformed position line"},
        {"a field too many", h + "p1\tq1\t0\t5\t\n", "", "map.mmapping:4: malformed position line"},
        {"empty name", h + "\tq1\t0\t\n", "", "map.mmapping:4: malformed position line: empty name in the column"},
        {"position before header", "p1\tq1\t0\t\n" + h, "", "map.mmapping:1: position line before the column header"},
        {"no header", "## KORVEL v0.1\n", "", "map.mmapping: no column header line"},
        {"wrong networks", "## P\tR\t Sco\tGed\tAdd\tRem\tFlp\n", "",
         "map.mmapping:1: the column header names the networks (P, R), but the networks given are (P, Q)"},
        {"network named twice", "## P\tP\t Sco\tGed\tAdd\tRem\tFlp\n", "", "map.mmapping:1: the column header names"},
        {"two headers", h + h, "", "map.mmapping:6: a second column header line"},
        {"protein in two truth groups", h + "p1\tq1\t0\t\n", "G1 p1 q1\nG2 q2\n\nG3 p2 p1\n",
         "truth.txt:4: protein \"p1\" of network \"P\" is already in group \"G1\" (line 1)"},
        // Ortholog pairs are no groups, also where one protein has two partners.
        {"ortholog pairs", h + "p1\tq1\t0\t\n", "p1 q1\np2 q2\n# note\np3 q3\n",
         "truth.txt: looks like a list of ortholog pairs (3 of 3 lines hold two names, the first a protein of a "
         "network); --truth takes orthology groups, one per line: a group id, then its member proteins"},
        {"ortholog pairs sharing a protein", h + "p1\tq1\t0\t\n", "p1 q1\np2 q1\n",
         "truth.txt: looks like a list of ortholog pairs (2 of 2 lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("map.mmapping", c.mapping);
        std::vector<std::string> args = pqNetworks() + std::vector<std::string>{"--mapping", "map.mmapping"};
        // Most cases leave the truth empty and then pass no --truth at all, so what fails is the
        // mapping file.
        if (!c.truth.empty()) {
            dir.write("truth.txt", c.truth);
            args = args + std::vector<std::string>{"--truth", "truth.txt"};
        }
        const RunResult r = runTool(KORVEL_EVAL_BINARY, args, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string("korvel-eval: ") + c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(EvalBinary, ShareOfAlignedPairsWithASimilarityEntry)
{
    ScratchDir dir;
    // Of the aligned pairs p1-q1, p2-q2, p3-q3 and p4-q5, the list holds the first and the last.
    dir.write("pq.sim", "p1 q1 0.5\np2 q3 0.9\n\np4|x q5 0.1\nzz q1 1\n");
    const std::vector<std::string> args =
        pqNetworks() + std::vector<std::string>{"--mapping", fixturePath("pq.mmapping"), "--seqsim", "P", "Q", "P",
                                                "pq.sim"};
    const RunResult tsv = runTool(KORVEL_EVAL_BINARY, args + std::vector<std::string>{"--tsv"}, dir);
    EXPECT_EQ(tsv.status, 0) << tsv.err;
    // The line break on both sides makes this match a whole row of the report, not a part of one.
    EXPECT_NE(tsv.out.find("\nHITS\tP,Q\t0.5000\n"), std::string::npos) << tsv.out;
    const RunResult table = runTool(KORVEL_EVAL_BINARY, args, dir);
    EXPECT_NE(table.out.find("Aligned pairs with a similarity entry:\n  P,Q  0.5000  (2 of 4); 1 list lines name "
                             "proteins of neither network\n"),
              std::string::npos)
        << table.out;
    // The list given the other way round: its first column holds the proteins of Q.
    dir.write("qp.sim", "q1 p1 0.5\nq5 p4 0.5\nq2 p3 0.5\n");
    // The hits are q1-p1 and q5-p4, while q2-p3 is not aligned, so the share is again 2/4. The row
    // is still labelled P,Q, by the order of the pair and not by the columns of the list.
    const RunResult swapped = runTool(KORVEL_EVAL_BINARY,
                                      pqNetworks() + std::vector<std::string>{"--mapping", fixturePath("pq.mmapping"),
                                                                              "--blast-tab", "P", "Q", "Q", "qp.sim",
                                                                              "--tsv"},
                                      dir);
    EXPECT_NE(swapped.out.find("\nHITS\tP,Q\t0.5000\n"), std::string::npos) << swapped.out;
    const RunResult missing = runTool(
        KORVEL_EVAL_BINARY,
        pqNetworks() + std::vector<std::string>{"--mapping", fixturePath("pq.mmapping"), "--seqsim", "P", "Q", "P", "none.sim"},
        dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("korvel-eval: cannot read similarity list none.sim"), std::string::npos) << missing.err;
}

TEST(EvalBinary, HitBoundOfAOneToOneAlignment)
{
    // P has 5 nodes and Q 6, so every P node shares one of the 6 positions with a Q node: the bound
    // is a maximum matching of the listed pairs over 5. Of A (3), B (4) and C (2) nodes at 4
    // positions, A and C need share only one position, and C and D (2 each) none.
    const std::vector<std::string> abc = {"--grnum", "3", "--groups", "A", "B", "C", "--edgelist", "A",
                                          fixturePath("A.el"), "--edgelist", "B", fixturePath("B.el"),
                                          "--edgelist", "C", fixturePath("C.el"), "--mapping",
                                          fixturePath("abc.mmapping"), "--seqsim", "A", "C", "A", "x.sim"};
    // C and D are read from the same edge list and share their node names, so the alignment has to
    // be a table, whose columns tell the two apart. In the list "c1 c2" the first name is a node
    // of C and the second one of D.
    const std::vector<std::string> cdb = {"--grnum", "3", "--groups", "C", "D", "B", "--edgelist", "C",
                                          fixturePath("C.el"), "--edgelist", "D", fixturePath("C.el"),
                                          "--edgelist", "B", fixturePath("B.el"), "--alignment", "x.tsv",
                                          "--seqsim", "C", "D", "C", "x.sim"};
    const std::vector<std::string> pq =
        pqNetworks() + std::vector<std::string>{"--mapping", fixturePath("pq.mmapping"), "--seqsim", "P", "Q", "P",
                                                "x.sim"};
    // The first three bounds divide by the 5 nodes of P: three pairs with distinct partners give
    // 3/5, three proteins sharing q1 can use it once and give 1/5, and five disjoint pairs give
    // 5/5. For A and C both listed pairs can be aligned, which is more than the one shared
    // position required, so the bound is 2/2. For C and D no shared position is required, and
    // aligning just the listed pair gives 1/1.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string list;
        std::string pair;
        std::string bound;
    } cases[] = {
        {"distinct partners", pq, "p1 q1\np2 q3\np4 q5\nzz q1\n", "P,Q", "0.6000"},
        {"three proteins listing one partner", pq, "p1 q1\np2 q1\np3 q1\n", "P,Q", "0.2000"},
        {"a partner for every node", pq, "p1 q2\np2 q1\np3 q4\np4 q3\np5 q6\n", "P,Q", "1.0000"},
        {"more partners than pairs the positions must align", abc, "a1 c1\na2 c2\n", "A,C", "1.0000"},
        {"networks that need share no position", cdb, "c1 c2\n", "C,D", "1.0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("x.sim", c.list);
        // Written for each case, though cdb is the one that reads it. It aligns c1 with c1 and c2
        // with c2, so the listed pair c1-c2 is not aligned and the bound of 1 cannot come from the
        // alignment itself.
        dir.write("x.tsv", "C\tD\tB\nc1\tc1\tb1\nc2\tc2\tb2\n");
        const RunResult tsv = runTool(KORVEL_EVAL_BINARY, c.args + std::vector<std::string>{"--hit-bound", "--tsv"}, dir);
        EXPECT_EQ(tsv.status, 0) << tsv.err;
        EXPECT_NE(tsv.out.find("\nHITS_BOUND\t" + c.pair + "\t" + c.bound + "\n"), std::string::npos) << tsv.out;
        const RunResult table = runTool(KORVEL_EVAL_BINARY, c.args + std::vector<std::string>{"--hit-bound"}, dir);
        EXPECT_NE(table.out.find("; at most " + c.bound + " in a one-to-one alignment"), std::string::npos)
            << table.out;
        // Without the option the report is as before.
        EXPECT_EQ(runTool(KORVEL_EVAL_BINARY, c.args + std::vector<std::string>{"--tsv"}, dir).out.find("HITS_BOUND"),
                  std::string::npos);
    }
    ScratchDir dir;
    const RunResult noLists =
        runTool(KORVEL_EVAL_BINARY,
                pqNetworks() + std::vector<std::string>{"--mapping", fixturePath("pq.mmapping"), "--hit-bound"}, dir);
    // The mapping and networks are good, so the missing lists are the reason for the failure. It
    // exits with 1, not with the 2 used for contradictory options.
    EXPECT_EQ(noLists.status, 1);
    EXPECT_NE(noLists.err.find("korvel-eval: --hit-bound needs similarity lists"), std::string::npos) << noLists.err;
}

TEST(EvalBinary, NcOnListedOrthologPairs)
{
    ScratchDir dir;
    // Aligned: p1-q1 (listed), p2-q2 and p3-q3 (a node of each listed with another), p4-q5 (neither);
    // p5 and q4 are listed but stand alone; a pair within one network and an unknown name count for nothing.
    dir.write("pairs.txt", "# HomoloGene pairs\np1 q1\np2 q3 extra\np5 q4\nzz q1\nq2 q6\n");
    const std::vector<std::string> args =
        pqNetworks() + std::vector<std::string>{"--mapping", fixturePath("pq.mmapping"), "--truth-pairs", "pairs.txt"};
    const RunResult tsv = runTool(KORVEL_EVAL_BINARY, args + std::vector<std::string>{"--tsv"}, dir);
    EXPECT_EQ(tsv.status, 0) << tsv.err;
    EXPECT_NE(tsv.out.find("\nNC_pairs\tP,Q\t0.3333\n"), std::string::npos) << tsv.out;
    const RunResult table = runTool(KORVEL_EVAL_BINARY, args, dir);
    EXPECT_NE(table.out.find("NC on the listed ortholog pairs (aligned pairs listed, of those with a listed node):\n"
                             "  P,Q  0.3333  (1 of 3)\n  1 names of no network, 0 of several networks\n"),
              std::string::npos)
        << table.out;
}

TEST(EvalBinary, BadStateFilesAndCommandLines)
{
    // Status 2 stands for a command line that is wrong in itself and 1 for input that does not
    // fit, such as a faulty state file. A group name after --edgelist that is not among the groups
    // also gives 1.
    struct Case {
        const char* what;
        std::string state; // written as run.state when not empty
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::vector<std::string> mapping = {"--mapping", fixturePath("pq.mmapping")};
    // State errors carry the line on which they are noticed, and a network line is accepted only
    // after both GRPNUM and GRPNAMES. Names are split at blanks, so "P\tQ" is one name. The bare
    // P.el of the command-line cases is not written to the directory, so those errors have to be
    // found before the network is opened. In the missing value case the mapping option follows
    // "P", so the message also shows that an option is not taken as a value.
    const Case cases[] = {
        {"network before GRPNUM", "NTWEDGELIST 0 P.el\n", {"--resume", "run.state"}, 1,
         "run.state:1: NTWEDGELIST before GRPNUM"},
        {"network before GRPNAMES", "GRPNUM 2\nNTW x.ntw\n", {"--resume", "run.state"}, 1,
         "run.state:2: NTW before GRPNAMES"},
        {"group out of range", "GRPNUM 2\nGRPNAMES P Q\nNTWEDGELIST 2 P.el\n", {"--resume", "run.state"}, 1,
         "run.state:3: NTWEDGELIST needs a group number below 2 and a file name"},
        {"too few names", "GRPNUM 3\nGRPNAMES P Q\n", {"--resume", "run.state"}, 1,
         "run.state:2: GRPNAMES: 2 group names for 3 groups"},
        {"names twice", "GRPNUM 2\nGRPNAMES P P\n", {"--resume", "run.state"}, 1,
         "run.state:2: GRPNAMES: group name \"P\" stands twice"},
        {"tab between names", "GRPNUM 2\nGRPNAMES P\tQ\n", {"--resume", "run.state"}, 1,
         "run.state:2: GRPNAMES: 1 group names for 2 groups"},
        {"second GRPNAMES", "GRPNUM 2\nGRPNAMES P Q\nGRPNAMES P Q\n", {"--resume", "run.state"}, 1,
         "run.state:3: a second GRPNAMES line"},
        {"group count korvel refuses", "GRPNUM 4294967295\n", {"--resume", "run.state"}, 1,
         "run.state:1: GRPNUM needs a number from 2 to 32"},
        {"group count too large", "GRPNUM 33\n", {"--resume", "run.state"}, 1,
         "run.state:1: GRPNUM needs a number from 2 to 32"},
        {"missing network file", "GRPNUM 2\nGRPNAMES P Q\nNTWEDGELIST 0 nowhere.el\n", {"--resume", "run.state"}, 1,
         "run.state:3: cannot read network file nowhere.el"},
        {"no network lines", "ITERATIONS 4\n", {"--resume", "run.state"}, 1, "run.state: no network lines"},
        {"network without nodes", "GRPNUM 2\nGRPNAMES P Q\nNTWEDGELIST 0 " + fixturePath("P.el") + "\n",
         {"--resume", "run.state"}, 1, "network \"Q\" has no nodes"},
        {"empty node name", "GRPNUM 2\nGRPNAMES P Q\nNTWEDGELIST 0 " + fixturePath("P.el") + "\nNTWEDGELIST 1 bar.el\n",
         {"--resume", "run.state"}, 1, "run.state:4: cannot read network file bar.el"},
        {"state file missing", "", {"--resume", "absent.state"}, 1, "absent.state: cannot open state file"},
        {"mapping missing", "", pqNetworks(), 2, "--mapping FILE is required"},
        {"unknown option", "", pqNetworks() + std::vector<std::string>{"--pop", "3"}, 2, "unknown option \"--pop\""},
        {"both network forms", "", pqNetworks() + std::vector<std::string>{"--resume", "x"}, 2,
         "give the networks either with --resume or with --grnum/--groups and the network options, not both"},
        {"group count mismatch", "", {"--grnum", "3", "--groups", "P", "Q", "--edgelist", "P", "P.el"}, 2,
         "--groups names 2 networks, --grnum says 3"},
        {"command-line group count too large", "", {"--grnum", "200000000", "--groups", "P", "--edgelist", "P", "P.el"},
         2, "--grnum needs a number from 2 to 32, not \"200000000\""},
        {"group name of two words", "", {"--grnum", "2", "--groups", "P 1", "Q", "--edgelist", "Q", "P.el"}, 2,
         "--groups: group name \"P 1\" is not one word of printable characters"},
        {"unknown group", "", {"--grnum", "2", "--groups", "P", "Q", "--edgelist", "R", "P.el"}, 1,
         "unknown group \"R\" for P.el"},
        {"missing value", "", {"--grnum", "2", "--groups", "P", "Q", "--edgelist", "P"}, 2,
         "option --edgelist needs 2 value(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        if (!c.state.empty())
            dir.write("run.state", c.state);
        // The second name has nothing before its bar, which makes this the file with an empty node
        // name. It is present in all cases, but one state file refers to it.
        dir.write("bar.el", "q1 |q2\n");
        // Every case but the one about it names a good mapping file.
        const bool withMapping = std::string(c.what) != "mapping missing";
        const RunResult r = runTool(KORVEL_EVAL_BINARY, withMapping ? c.args + mapping : c.args, dir);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(std::string("korvel-eval: ") + c.message), std::string::npos) << r.err;
    }
}

} // namespace

namespace {

// A real korvel run on a generated family: its mapping file parses, and korvel-eval's EC of every
// pair is korvel's own edge correctness of that pair, as the mapping file's header states it.
TEST(EvalBinary, ReadsKorvelsResultAndAgreesOnEdgeCorrectness)
{
    ScratchDir dir;
    // Each stage reads files that the one before wrote, so a failed stage ends the test at once
    // instead of causing misleading errors later.
    ASSERT_EQ(runTool(KORVEL_GEN_BINARY, {"--out", "fam", "--networks", "3", "--nodes", "40", "--quiet"}, dir).status,
              0);
    // Five iterations with a population of 20 keep the run short; the test compares two programs
    // on one result and does not ask for a good alignment. --save names the state file, and the
    // mapping and table read below carry the same name with an added ending.
    const RunResult run = runTool(KORVEL_BINARY,
                                {"--grnum", "3", "--groups", "net1", "net2", "net3", "--edgelist", "net1",
                                 "fam/net1.el", "--edgelist", "net2", "fam/net2.el", "--edgelist", "net3",
                                 "fam/net3.el", "--maxiter", "5", "--pop", "20", "--threads", "1", "--no-workfiles",
                                 "--save", "run.state"},
                                dir);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const RunResult r = runTool(KORVEL_EVAL_BINARY,
                              {"--resume", "run.state", "--mapping", "run.state.mmapping", "--truth", "fam/truth.txt",
                               "--tsv"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;

    std::istringstream header(readFile(dir.file("run.state.mmapping")));
    unsigned pairs = 0;
    for (std::string line; std::getline(header, line);) {
        const size_t vs = line.find(" vs. ");
        // The spelling has to match what korvel writes into the mapping header. If the texts
        // differ no line is recognised, and the count of pairs after the loop then fails.
        const size_t ec = line.find("Edege Correctness: ");
        if (line.compare(0, 3, "## ") != 0 || vs == std::string::npos || ec == std::string::npos)
            continue;
        const std::string a = line.substr(3, vs - 3);
        // The offsets are the lengths of "## " (3) and " vs. " (5), and the first tab ends the
        // second name. In "## net1 vs. net2" followed by a tab, vs is 7 and the tab is at 16, so b
        // is the 16 - 7 - 5 = 4 characters from 12 on, net2.
        const std::string b = line.substr(vs + 5, line.find('\t') - vs - 5);
        // The label is 19 characters long and the value runs to the end of the line. It is
        // compared as text, so both programs have to print the number in the same format.
        const std::string value = line.substr(ec + 19);
        // korvel-eval writes the pair with the network of fewer edges first.
        const bool found = r.out.find("EC\t" + a + "," + b + "\t" + value + "\n") != std::string::npos ||
                           r.out.find("EC\t" + b + "," + a + "\t" + value + "\n") != std::string::npos;
        EXPECT_TRUE(found) << line << "\n" << r.out;
        ++pairs;
    }
    // Three networks form three pairs. Without this check the test would pass when the loop
    // recognised no line at all.
    EXPECT_EQ(pairs, 3u);

    // The table result holds the same alignment.
    const RunResult table = runTool(KORVEL_EVAL_BINARY,
                                  {"--resume", "run.state", "--alignment", "run.state.tsv", "--truth", "fam/truth.txt",
                                   "--tsv"},
                                  dir);
    ASSERT_EQ(table.status, 0) << table.err;
    // The whole reports are compared, so the table has to carry each tuple of the mapping file,
    // not just the same edge correctness.
    EXPECT_EQ(table.out, r.out);
}

} // namespace
