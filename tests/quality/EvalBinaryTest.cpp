// korvel-eval end to end: report formats, exit statuses and error messages.
#include <sstream>

#include <gtest/gtest.h>

#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

std::string fixturePath(const std::string& name)
{
    return testData("quality/data/" + name);
}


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

std::vector<std::string> pqNetworks()
{
    return {"--grnum", "2", "--groups", "P", "Q", "--edgelist", "P", fixturePath("P.el"),
            "--edgelist", "Q", fixturePath("Q.el")};
}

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
    dir.write("run.state", "ITERATIONS 30\nRUNTIMESECS 2\nV weightGED 1\nGRPNUM 2\nGRPNAMES P Q\n"
                           "NTWEDGELIST 0 " + fixturePath("P.el") + "\r\nNTWEDGELIST 1 " + fixturePath("Q.el") +
                               "\nPREPARE\nAGENT_MAPPING_1   1 2 3 4 5 0 0 \nAGENT_LIFE 3\n");
    const RunResult r = runTool(KORVEL_EVAL_BINARY,
                              {"--resume", "run.state", "--mapping", fixturePath("pq.mmapping"), "--truth",
                               fixturePath("pq.truth"), "--tsv"},
                              dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, PQ_TSV);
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("map.mmapping", c.mapping);
        std::vector<std::string> args = pqNetworks() + std::vector<std::string>{"--mapping", "map.mmapping"};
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

TEST(EvalBinary, BadStateFilesAndCommandLines)
{
    struct Case {
        const char* what;
        std::string state; // written as run.state when not empty
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const std::vector<std::string> mapping = {"--mapping", fixturePath("pq.mmapping")};
    const Case cases[] = {
        {"network before GRPNUM", "NTWEDGELIST 0 P.el\n", {"--resume", "run.state"}, 1,
         "run.state:1: NTWEDGELIST before GRPNUM"},
        {"network before GRPNAMES", "GRPNUM 2\nNTW x.ntw\n", {"--resume", "run.state"}, 1,
         "run.state:2: NTW before GRPNAMES"},
        {"group out of range", "GRPNUM 2\nGRPNAMES P Q\nNTWEDGELIST 2 P.el\n", {"--resume", "run.state"}, 1,
         "run.state:3: NTWEDGELIST needs a group number below 2 and a file name"},
        {"too few names", "GRPNUM 3\nGRPNAMES P Q\n", {"--resume", "run.state"}, 1,
         "run.state:2: GRPNAMES names fewer than 3 groups"},
        {"missing network file", "GRPNUM 2\nGRPNAMES P Q\nNTWEDGELIST 0 nowhere.el\n", {"--resume", "run.state"}, 1,
         "run.state:3: cannot read network file nowhere.el"},
        {"no network lines", "ITERATIONS 4\n", {"--resume", "run.state"}, 1, "run.state: no network lines"},
        {"network without nodes", "GRPNUM 2\nGRPNAMES P Q\nNTWEDGELIST 0 " + fixturePath("P.el") + "\n",
         {"--resume", "run.state"}, 1, "network \"Q\" has no nodes"},
        {"empty node name", "GRPNUM 2\nGRPNAMES P Q\nNTWEDGELIST 0 " + fixturePath("P.el") + "\nNTWEDGELIST 1 bar.el\n",
         {"--resume", "run.state"}, 1, "network \"Q\" has a node with an empty name"},
        {"state file missing", "", {"--resume", "absent.state"}, 1, "absent.state: cannot open state file"},
        {"mapping missing", "", pqNetworks(), 2, "--mapping FILE is required"},
        {"unknown option", "", pqNetworks() + std::vector<std::string>{"--pop", "3"}, 2, "unknown option \"--pop\""},
        {"both network forms", "", pqNetworks() + std::vector<std::string>{"--resume", "x"}, 2,
         "give the networks either with --resume or with --grnum/--groups and the network options, not both"},
        {"group count mismatch", "", {"--grnum", "3", "--groups", "P", "Q", "--edgelist", "P", "P.el"}, 2,
         "--groups names 2 networks, --grnum says 3"},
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
    ASSERT_EQ(runTool(KORVEL_GEN_BINARY, {"--out", "fam", "--networks", "3", "--nodes", "40", "--quiet"}, dir).status,
              0);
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
        const size_t ec = line.find("Edege Correctness: ");
        if (line.compare(0, 3, "## ") != 0 || vs == std::string::npos || ec == std::string::npos)
            continue;
        const std::string a = line.substr(3, vs - 3);
        const std::string b = line.substr(vs + 5, line.find('\t') - vs - 5);
        const std::string value = line.substr(ec + 19);
        // korvel-eval writes the pair with the network of fewer edges first.
        const bool found = r.out.find("EC\t" + a + "," + b + "\t" + value + "\n") != std::string::npos ||
                           r.out.find("EC\t" + b + "," + a + "\t" + value + "\n") != std::string::npos;
        EXPECT_TRUE(found) << line << "\n" << r.out;
        ++pairs;
    }
    EXPECT_EQ(pairs, 3u);
}

} // namespace
