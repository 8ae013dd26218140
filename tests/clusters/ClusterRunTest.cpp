// Ortholog clusters through the binary, on three small networks whose right clusters are known:
// six orthologs a_i, b_i, c_i, duplicates b1d of b1 and c1d of c1 (the same edges, similar to the
// orthologs of the other two networks but not to each other) and a node x of B with one edge and
// no similarity.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

std::string fixture(const std::string& name)
{
    return testData("clusters/data/" + name);
}

std::vector<std::string> familyRun(const std::vector<std::string>& more)
{
    std::vector<std::string> args = {
        "--grnum", "3", "--groups", "A", "B", "C", "--edgelist", "A", fixture("A.el"), "--edgelist", "B",
        fixture("B.el"), "--edgelist", "C", fixture("C.el"), "--seqsim", "A", "B", "A", fixture("A-B.sim"),
        "--seqsim", "A", "C", "A", fixture("A-C.sim"), "--seqsim", "B", "C", "B", fixture("B-C.sim"),
        "-c", "weightGED=0.5", "-c", "weightSeqSim=0.5", "--seeded", "--localsearch", "--seed", "7", "--pop", "20",
        "--threads", "2", "--no-workfiles"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The cluster lines without their order, which follows the alignment's positions among equals.
std::vector<std::string> sortedRows(const std::string& table)
{
    std::vector<std::string> lines = splitLines(table);
    if (!lines.empty())
        lines.erase(lines.begin());
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(ClusterRun, DuplicatesShareAClusterAndANodeWithoutSupportStaysOut)
{
    ScratchDir dir;
    const RunResult r = run(familyRun({"--maxiter", "3", "--clusters", "--save", "run.state"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Writing ortholog clusters to 'run.state.clusters.tsv' ...\n"), std::string::npos);
    EXPECT_NE(r.out.find("Clusters: 6 clusters of 20 nodes after "), std::string::npos) << r.out;
    const std::string table = readFile(dir.file("run.state.clusters.tsv"));
    EXPECT_EQ(table.substr(0, table.find('\n') + 1), "A\tB\tC\tconfidence\tnetworks\tnodes\n");
    EXPECT_EQ(sortedRows(table), (std::vector<std::string>{
                                     "a1\tb1,b1d\tc1,c1d\t0.875\t3\t5",
                                     "a2\tb2\tc2\t1.000\t3\t3",
                                     "a3\tb3\tc3\t1.000\t3\t3",
                                     "a4\tb4\tc4\t1.000\t3\t3",
                                     "a5\tb5\tc5\t1.000\t3\t3",
                                     "a6\tb6\tc6\t1.000\t3\t3",
                                 }));
    // The one-to-one table cannot hold the duplicate with its original.
    EXPECT_EQ(readFile(dir.file("run.state.tsv")).find("b1,"), std::string::npos);

    const RunResult eval = runTool(KORVEL_EVAL_BINARY,
                                   {"--resume", "run.state", "--alignment", "run.state.clusters.tsv", "--truth",
                                    fixture("truth.txt"), "--tsv"},
                                   dir);
    ASSERT_EQ(eval.status, 0) << eval.err;
    for (const char* line : {"SPE\tall\t1\n", "SEN\tall\t1\n", "tuples\tk=3\t6\n", "NC\tA,B\t1\n"})
        EXPECT_NE(eval.out.find(line), std::string::npos) << line << eval.out;

    // 14 of the 16 ordered pairs of the duplicates' cluster are similar: a threshold above that
    // leaves it out.
    const RunResult strict =
        run(familyRun({"--maxiter", "3", "--clusters", "-c", "clusterMinConfidence=0.9", "--save", "strict.state"}),
            dir.path());
    ASSERT_EQ(strict.status, 0) << strict.out;
    const std::vector<std::string> rows = sortedRows(readFile(dir.file("strict.state.clusters.tsv")));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "a2\tb2\tc2\t1.000\t3\t3");
}

TEST(ClusterRun, WithoutTheOptionNoClusterFileAndTheSameAlignment)
{
    ScratchDir dir;
    ASSERT_EQ(run(familyRun({"--maxiter", "3", "--clusters", "--save", "with.state"}), dir.path()).status, 0);
    const RunResult plain = run(familyRun({"--maxiter", "3", "--save", "plain.state"}), dir.path());
    ASSERT_EQ(plain.status, 0) << plain.out;
    EXPECT_FALSE(fileExists(dir.file("plain.state.clusters.tsv")));
    EXPECT_EQ(plain.out.find("Clusters:"), std::string::npos);
    EXPECT_EQ(plain.out.find("ortholog clusters"), std::string::npos);
    EXPECT_EQ(readFile(dir.file("plain.state")).find("V cluster"), std::string::npos);
    for (const char* ending : {".tsv", ".edges"})
        EXPECT_EQ(readFile(dir.file(std::string("with.state") + ending)),
                  readFile(dir.file(std::string("plain.state") + ending)))
            << ending;
}

// The setting is kept in the state file: the resumed run writes the clusters of the run that
// was never interrupted.
TEST(ClusterRun, AResumedRunWritesTheClustersOfTheWholeRun)
{
    ScratchDir dir;
    ASSERT_EQ(run(familyRun({"--maxiter", "4", "--clusters", "--save", "whole.state"}), dir.path()).status, 0);
    ASSERT_EQ(run(familyRun({"--maxiter", "2", "--clusters", "--save", "part.state"}), dir.path()).status, 0);
    EXPECT_NE(readFile(dir.file("part.state")).find("V clusterOutput 1\n"), std::string::npos);
    const RunResult resumed =
        run({"--resume", "part.state", "--maxiter", "2", "--threads", "1", "--no-workfiles"}, dir.path());
    ASSERT_EQ(resumed.status, 0) << resumed.out;
    EXPECT_EQ(readFile(dir.file("part.state.clusters.tsv")), readFile(dir.file("whole.state.clusters.tsv")));
}

} // namespace
