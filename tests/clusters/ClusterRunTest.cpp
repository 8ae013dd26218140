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

std::vector<std::string> networksRun(const std::vector<std::string>& more)
{
    std::vector<std::string> args = {"--grnum", "3", "--groups", "A", "B", "C", "--edgelist", "A", fixture("A.el"),
                                     "--edgelist", "B", fixture("B.el"), "--edgelist", "C", fixture("C.el"),
                                     "--seeded", "--localsearch", "--seed", "7", "--pop", "20", "--threads", "2",
                                     "--no-workfiles"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::vector<std::string> familyRun(const std::vector<std::string>& more)
{
    std::vector<std::string> args = {"--seqsim", "A", "B", "A", fixture("A-B.sim"), "--seqsim", "A", "C", "A",
                                     fixture("A-C.sim"), "--seqsim", "B", "C", "B", fixture("B-C.sim"),
                                     "-c", "weightGED=0.5", "-c", "weightSeqSim=0.5"};
    args.insert(args.end(), more.begin(), more.end());
    return networksRun(args);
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

std::vector<std::string> cellsOf(const std::string& line)
{
    std::vector<std::string> cells;
    for (size_t from = 0; from <= line.size();) {
        const size_t to = std::min(line.find('\t', from), line.size());
        cells.push_back(line.substr(from, to - from));
        from = to + 1;
    }
    return cells;
}

// The rows of a cluster table of networks A, B and C without the cluster id (the fourth cell),
// sorted. The ids must number the rows from 1.
std::vector<std::string> clusterRows(const std::string& table)
{
    std::vector<std::string> rows;
    const std::vector<std::string> lines = splitLines(table);
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> cells = cellsOf(lines[i]);
        EXPECT_EQ(cells.at(3), std::to_string(i)) << lines[i];
        cells.erase(cells.begin() + 3);
        std::string row;
        for (const std::string& c : cells)
            row += (row.empty() ? "" : "\t") + c;
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(ClusterRun, DuplicatesShareAClusterAndANodeWithoutSupportStaysOut)
{
    ScratchDir dir;
    const RunResult r = run(familyRun({"--maxiter", "3", "--clusters", "--save", "run.state"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Writing ortholog clusters to 'run.state.clusters.tsv' ...\n"), std::string::npos);
    EXPECT_NE(r.out.find("Clusters: 6 clusters of 20 nodes after "), std::string::npos) << r.out;
    const std::string table = readFile(dir.file("run.state.clusters.tsv"));
    EXPECT_EQ(table.substr(0, table.find('\n') + 1), "A\tB\tC\tcluster\tconfidence\tnetworks\tnodes\tfringeOf\n");
    EXPECT_EQ(clusterRows(table), (std::vector<std::string>{
                                     "a1\tb1,b1d\tc1,c1d\t0.875\t3\t5\t-",
                                     "a2\tb2\tc2\t1.000\t3\t3\t-",
                                     "a3\tb3\tc3\t1.000\t3\t3\t-",
                                     "a4\tb4\tc4\t1.000\t3\t3\t-",
                                     "a5\tb5\tc5\t1.000\t3\t3\t-",
                                     "a6\tb6\tc6\t1.000\t3\t3\t-",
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
    const std::vector<std::string> rows = clusterRows(readFile(dir.file("strict.state.clusters.tsv")));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "a2\tb2\tc2\t1.000\t3\t3\t-");
}

// The rows of a cluster network with every cluster id replaced by the cluster's member of A (each
// cluster here has one), the two ends in name order; sorted.
std::vector<std::string> namedClusterEdges(const std::string& edgeTable, const std::string& clusterTable)
{
    std::vector<std::string> memberOfA{""};
    const std::vector<std::string> clusters = splitLines(clusterTable);
    for (size_t i = 1; i < clusters.size(); ++i)
        memberOfA.push_back(cellsOf(clusters[i]).at(0));
    std::vector<std::string> rows;
    const std::vector<std::string> lines = splitLines(edgeTable);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = cellsOf(lines[i]);
        const unsigned source = std::stoul(cells.at(0)), target = std::stoul(cells.at(1));
        EXPECT_LT(source, target) << lines[i];
        std::string ends[2] = {memberOfA.at(source), memberOfA.at(target)};
        std::sort(ends, ends + 2);
        rows.push_back(ends[0] + " " + ends[1] + "\t" + cells.at(2) + "\t" + cells.at(3) + "\t" + cells.at(4));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The network of the clusters: the duplicates' edges add up in the edge count but not in the count
// of networks; the edge of x, which is in no cluster, is not there, and neither are the edges of a
// cluster below the threshold.
TEST(ClusterRun, TheClusterNetworkJoinsTheClustersOfTheTable)
{
    ScratchDir dir;
    const RunResult r = run(familyRun({"--maxiter", "3", "--clusters", "--edge-table", "--save", "run.state"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Writing the network of the clusters to 'run.state.clusters.edgetable.tsv' ...\n"),
              std::string::npos)
        << r.out;
    const std::string edges = readFile(dir.file("run.state.clusters.edgetable.tsv"));
    EXPECT_EQ(edges.substr(0, edges.find('\n') + 1), "source\ttarget\tconserved\tnetworks\tedges\n");
    const std::vector<std::string> ring = {"a2 a3\t3\tA,B,C\t3", "a2 a5\t3\tA,B,C\t3", "a3 a4\t3\tA,B,C\t3",
                                           "a4 a5\t3\tA,B,C\t3", "a5 a6\t3\tA,B,C\t3"};
    std::vector<std::string> all = ring;
    for (const char* row : {"a1 a2\t3\tA,B,C\t5", "a1 a4\t3\tA,B,C\t5", "a1 a6\t3\tA,B,C\t5"})
        all.push_back(row);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(namedClusterEdges(edges, readFile(dir.file("run.state.clusters.tsv"))), all) << edges;

    const RunResult strict = run(familyRun({"--maxiter", "3", "--clusters", "--edge-table", "-c",
                                            "clusterMinConfidence=0.9", "--save", "strict.state"}),
                                 dir.path());
    ASSERT_EQ(strict.status, 0) << strict.out;
    EXPECT_EQ(namedClusterEdges(readFile(dir.file("strict.state.clusters.edgetable.tsv")),
                                readFile(dir.file("strict.state.clusters.tsv"))),
              ring);
}

// The first three cells (the networks) of every line after the header, sorted; with tuples only,
// the lines that hold nodes of two networks or more.
std::vector<std::string> networkCells(const std::string& table, size_t firstCell, bool tuplesOnly)
{
    std::vector<std::string> rows;
    for (const std::string& line : sortedRows(table)) {
        const std::vector<std::string> cells = cellsOf(line);
        if (cells.size() < firstCell + 3 ||
            (tuplesOnly && std::count(cells.begin() + firstCell, cells.begin() + firstCell + 3, "-") > 1))
            continue;
        rows.push_back(cells[firstCell] + "\t" + cells[firstCell + 1] + "\t" + cells[firstCell + 2]);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Node degrees are no evidence of orthology: on the networks alone no tuple takes in another
// one's nodes; the tuples of two networks or more, which conserve their edges here, are the
// clusters.
TEST(ClusterRun, OnTheNetworksAloneTheTuplesStay)
{
    ScratchDir dir;
    const RunResult r = run(networksRun({"--maxiter", "20", "--clusters", "--save", "run.state"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string clusters = readFile(dir.file("run.state.clusters.tsv"));
    EXPECT_EQ(clusters.find(','), std::string::npos) << clusters;
    EXPECT_EQ(networkCells(clusters, 0, false), networkCells(readFile(dir.file("run.state.tsv")), 1, true)) << clusters;
}

TEST(ClusterRun, WithoutTheOptionNoClusterFileAndTheSameAlignment)
{
    ScratchDir dir;
    ASSERT_EQ(run(familyRun({"--maxiter", "3", "--clusters", "--save", "with.state"}), dir.path()).status, 0);
    const RunResult plain = run(familyRun({"--maxiter", "3", "--edge-table", "--save", "plain.state"}), dir.path());
    ASSERT_EQ(plain.status, 0) << plain.out;
    EXPECT_FALSE(fileExists(dir.file("plain.state.clusters.tsv")));
    EXPECT_FALSE(fileExists(dir.file("plain.state.clusters.edgetable.tsv")));
    EXPECT_FALSE(fileExists(dir.file("with.state.clusters.edgetable.tsv")));
    EXPECT_EQ(plain.out.find("Clusters:"), std::string::npos);
    EXPECT_EQ(plain.out.find("ortholog clusters"), std::string::npos);
    EXPECT_EQ(readFile(dir.file("plain.state")).find("V cluster"), std::string::npos);
    for (const char* ending : {".tsv", ".edges"})
        EXPECT_EQ(readFile(dir.file(std::string("with.state") + ending)),
                  readFile(dir.file(std::string("plain.state") + ending)))
            << ending;
}

// Five networks A..E of two nodes x0 - x1 each; all x0 are similar, and of the x1 a1, b1 and c1
// are similar to each other and d1 and e1 only to each other. The x1 form one tuple whose edges
// are all conserved, and d1 and e1, similar to a quarter of its members in the other networks,
// are peeled off it: beside it as its fringe, or left out with clusterFringe=0.
std::vector<std::string> fringeRun(const ScratchDir& dir, const std::vector<std::string>& more)
{
    const std::string names = "abcde";
    std::vector<std::string> args = {"--grnum", "5", "--groups", "A", "B", "C", "D", "E"};
    for (size_t g = 0; g < names.size(); ++g) {
        const std::string x(1, names[g]);
        args.insert(args.end(), {"--edgelist", std::string(1, char('A' + g)),
                                 dir.write(x + ".el", x + "0 " + x + "1\n")});
        for (size_t h = g + 1; h < names.size(); ++h) {
            const std::string y(1, names[h]);
            std::string list = x + "0 " + y + "0 0.9\n";
            if (h < 3 || g >= 3)
                list += x + "1 " + y + "1 0.9\n";
            args.insert(args.end(), {"--seqsim", std::string(1, char('A' + g)), std::string(1, char('A' + h)),
                                     std::string(1, char('A' + g)), dir.write(x + y + ".sim", list)});
        }
    }
    args.insert(args.end(), {"-c", "weightGED=0.5", "-c", "weightSeqSim=0.5", "--seeded", "--seed", "3", "--pop",
                             "10", "--threads", "1", "--no-workfiles", "--maxiter", "2", "--clusters"});
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(ClusterRun, MembersPeeledOffAClusterAreItsFringe)
{
    ScratchDir dir;
    const RunResult r = run(fringeRun(dir, {"--save", "run.state"}), dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string table = readFile(dir.file("run.state.clusters.tsv"));
    EXPECT_EQ(splitLines(table), (std::vector<std::string>{
                                     "A\tB\tC\tD\tE\tcluster\tconfidence\tnetworks\tnodes\tfringeOf",
                                     "a0\tb0\tc0\td0\te0\t1\t1.000\t5\t5\t-",
                                     "a1\tb1\tc1\t-\t-\t2\t1.000\t3\t3\t-",
                                     "-\t-\t-\td1\te1\t3\t1.000\t2\t2\t2",
                                 }));
    const RunResult eval =
        runTool(KORVEL_EVAL_BINARY, {"--resume", "run.state", "--alignment", "run.state.clusters.tsv", "--tsv"}, dir);
    ASSERT_EQ(eval.status, 0) << eval.err;
    EXPECT_NE(eval.out.find("tuples\tk=2\t1\n"), std::string::npos) << eval.out;

    const RunResult without = run(fringeRun(dir, {"-c", "clusterFringe=0", "--save", "without.state"}), dir.path());
    ASSERT_EQ(without.status, 0) << without.out;
    EXPECT_NE(readFile(dir.file("without.state")).find("V clusterFringe 0\n"), std::string::npos);
    const std::vector<std::string> lines = splitLines(readFile(dir.file("without.state.clusters.tsv")));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"a0\tb0\tc0\td0\te0\t1\t1.000\t5\t5\t-",
                                        "a1\tb1\tc1\t-\t-\t2\t1.000\t3\t3\t-"}));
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
