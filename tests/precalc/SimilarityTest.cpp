/*
 * Checks how similarity inputs turn into distance tables and how these join into the combined
 * score: node degrees, BLAST matrices, graphlet signatures, and similarity lists or BLAST reports
 * read from text. Tests build small networks, run the precalculation in a scratch directory and
 * compare tables, messages and work files with values worked out here. Several run it more than
 * once in the same directory, so that the later run meets the work file of the earlier one. In a
 * table, x is the identifier in the first group and y that in the second, with 0 for no node.
 */
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "input/GraphletScore.h"
#include "input/SimilarityTransform.h"
#include "precalc/NodeDistance.h"
#include "precalc/PrecalcFixture.h"
#include "support/Console.h"
#include "threads/Threading.h"

using namespace korvel_test;

namespace {

// Work-file number of a pair: Adler-32 over the names in identifier order, zero bytes included.
uLong namesChecksum(const std::vector<std::string>& names)
{
    // adler32 with a null buffer returns the starting value. Adding size() + 1 bytes takes in each
    // terminating zero, so that the names ab, c and a, bc are summed as different byte sequences.
    uLong sum = adler32(0, nullptr, 0);
    for (const std::string& n : names)
        sum = adler32(sum, reinterpret_cast<const Bytef*>(n.c_str()), uInt(n.size() + 1));
    return sum;
}

std::string workFile(const char* prefix, const std::vector<std::string>& names, const char* suffix = ".bin")
{
    // The names of both groups go into the number, but not the contents, which is why networks
    // with changed lists or signatures meet the same file name.
    return prefix + std::to_string(namesChecksum(names)) + suffix;
}

void giveSignature(ProteinNode* n, unsigned seed)
{
    // A pure function of the seed, so a rebuilt network gets equal signatures and can reuse a work
    // file. With seed 1, orbit 0 gets 7919 % 3 = 2 and orbit 1 gets 112648 % 40 = 8.
    for (unsigned k = 0; k < NodePrototype::GRAPHLET_ORBITS; ++k)
        n->proto->graphletCounts[k] = (seed * 7919u + k * 104729u) % (k % 5 == 0 ? 3 : 40);
    n->proto->hasGraphletSig = true;
}

} // namespace

class SimilarityTest : public PrecalcTest {
protected:
    // g: a1 a2 a3 (a1 - a2, a2 - a3), h: b1 b2 (b1 - b2).
    static void threeAndTwo(PrecalcRun& run)
    {
        // Takes the run as an argument so that a test can build a second one like it. Its tables
        // are 4 wide and 3 high, one more than the nodes on each side.
        run.groups({"g", "h"});
        run.edge(0, "a1", "a2");
        run.edge(0, "a2", "a3");
        run.edge(1, "b1", "b2");
    }
};

TEST_F(SimilarityTest, NodeDegreeDistanceValues)
{
    struct Case {
        unsigned inA, outA, inB, outB;
        double expected;
    };
    const double l2 = std::log(2.0), l3 = std::log(3.0), l4 = std::log(4.0), l5 = std::log(5.0);
    // In- and out-degree add half each: the gap between the logs of degree + 1, over the log of
    // the larger degree + 2. For 2/0 against 0/3 that is (log 3 - log 1) / log 4 and (log 4 - log
    // 1) / log 5.
    const Case cases[] = {
        {0, 0, 0, 0, 0.0},
        {2, 3, 2, 3, 0.0},
        {0, 0, 1, 1, 0.5 * (l2 / l3 + l2 / l3)},
        {2, 0, 0, 3, 0.5 * (l3 / l4 + l4 / l5)},
        {1, 4, 3, 4, 0.5 * ((l4 - l2) / l5)},
    };
    // Owns the neighbours: the nodes' sets hold raw pointers, and distinct objects are needed for
    // the set sizes to equal the degrees.
    std::vector<std::unique_ptr<Node>> others;
    auto make = [&](unsigned in, unsigned out, NodePrototype& proto) {
        auto n = std::make_unique<ProteinNode>();
        for (unsigned k = 0; k < in; ++k) {
            others.push_back(std::make_unique<Node>());
            n->predecessors.insert(others.back().get());
        }
        for (unsigned k = 0; k < out; ++k) {
            others.push_back(std::make_unique<Node>());
            n->successors.insert(others.back().get());
        }
        // The registry's preparation does not run here, so the cached logarithms are filled by
        // hand. proto belongs to the caller, where it is declared before the nodes and outlives
        // them.
        proto.logInDegree = std::log(in + 1.0);
        proto.logOutDegree = std::log(out + 1.0);
        n->proto = &proto;
        return n;
    };
    for (const Case& c : cases) {
        NodePrototype pa, pb;
        auto a = make(c.inA, c.outA, pa);
        auto b = make(c.inB, c.outB, pb);
        EXPECT_NEAR(calcNodeDegreeDistance(a.get(), b.get()), c.expected, 1e-15)
            << c.inA << "/" << c.outA << " vs " << c.inB << "/" << c.outB;
        EXPECT_EQ(calcNodeDegreeDistance(a.get(), b.get()), calcNodeDegreeDistance(b.get(), a.get()));
    }
}

TEST_F(SimilarityTest, BlastHitsOverrideTheWeightedSum)
{
    threeAndTwo(*this);
    // Entry order differs from identifier order: rows a3, a1, a2; columns b2, b1.
    const char* rows[] = {"a3", "a1", "a2"};
    const char* cols[] = {"b2", "b1"};
    reg.hasBLAST = true;
    reg.blastMatrices.resize(1);
    Matrix<double>& raw = reg.blastMatrices[0];
    // Two columns by three rows. By node, a3 holds b2 = -3 and b1 = 2, a1 holds 1e-6 and 1e-9, a2
    // holds 0 and -1.
    raw.resize(2, 3);
    const double values[3][2] = {{-3, 2.0}, {1e-6, 1e-9}, {0, -1}};
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 2; ++c)
            raw.at(r, c) = values[r][c];
    for (unsigned r = 0; r < 3; ++r) {
        ProteinNode* n = node(0, rows[r]);
        n->blastIndex = int(r);
        reg.blastEntries[0].push_back(n);
    }
    for (unsigned c = 0; c < 2; ++c) {
        ProteinNode* n = node(1, cols[c]);
        n->blastIndex = int(c);
        reg.blastEntries[1].push_back(n);
    }
    // A second term is switched on so that a pair without a BLAST hit reads a weighted sum that
    // can be told from a hit.
    reg.useNodeDegreeDistance = true;
    settings.pairWeightNodeDist = 0.5;
    settings.pairNullValue = 0.8;
    ASSERT_TRUE(prepare());

    // Negative entries are invalid: -3 and -1 are 2 of 6, and the other 4 sum to 2 + 1e-6 + 1e-9,
    // shown as 2.000001, with average 0.5.
    const std::string stats = "DataHolder: Transferring BLAST lookup matrix...\n"
                              "BLAST: Score Sum: 2.000001  (used 4 entries, 66.667%)\n"
                              "BLAST: Score Avg: 0.500000\n"
                              "BLAST: Score Lowest: 0.000000\n"
                              "BLAST: Score Highest: 2.000000\n"
                              "BLAST: Invalid Entries: 2  (33.333%)\n";
    EXPECT_NE(withoutProgressBars(output).find(stats), std::string::npos) << output;
    EXPECT_TRUE(printed("DataHolder: Precalculating node distance scores...\n"));

    const PairScoreTable& combined = *data.combinedScores()[0];
    const PairScoreTable& nodeDist = *data.nodeDistScores()[0];
    ASSERT_EQ(combined.width(), 4u);
    ASSERT_EQ(combined.height(), 3u);
    EXPECT_EQ(combined(0, 0), 0.0);
    EXPECT_EQ(combined(1, 1), 1e-9);  // a1, b1
    EXPECT_EQ(combined(2, 2), 0.0);   // a2, b2: BLAST value 0 is a hit
    EXPECT_EQ(combined(1, 2), 1e-6);  // a1, b2: at the threshold still a hit
    EXPECT_EQ(combined(2, 1), 0.5 * nodeDist(2, 1));
    EXPECT_EQ(combined(3, 1), 0.5 * nodeDist(3, 1));  // 2.0 is above the threshold
    EXPECT_EQ(combined(3, 2), 0.5 * nodeDist(3, 2));
    // Border elements take the null value for the distance: 0.5 x 0.8 = 0.4. The corner above is
    // 0.
    EXPECT_EQ(combined(0, 2), 0.5 * 0.8);
    EXPECT_EQ(combined(3, 0), 0.5 * 0.8);
    EXPECT_TRUE(data.blastScores()[0]->empty());
    
    PrecalcRun none;
    threeAndTwo(none);
    none.settings.thresholdBLAST = 3;  // -1 stays outside [0, threshold]
    ASSERT_TRUE(none.prepare());
    EXPECT_TRUE(none.printed("DataHolder: No BLAST data present, using dummy entries for groups g and h...\n"));
    // Without BLAST input, defaults and no other term: every element is 0.
    for (double v : elements(*none.data.combinedScores()[0]))
        EXPECT_EQ(v, 0.0);
}

TEST_F(SimilarityTest, BlastWithoutValidEntriesReportsMinusOne)
{
    threeAndTwo(*this);
    reg.hasBLAST = true;
    reg.blastMatrices.resize(1);
    reg.blastMatrices[0].resize(2, 3);
    // No entry is valid, so there is no lowest or highest score to report and both print as -1.
    // The invalid count is 3 x 2 = 6 of 6.
    std::fill(reg.blastMatrices[0].data.begin(), reg.blastMatrices[0].data.end(), -5.0);
    unsigned k = 0;
    for (const char* name : {"a1", "a2", "a3"}) {
        node(0, name)->blastIndex = int(k++);
        reg.blastEntries[0].push_back(node(0, name));
    }
    k = 0;
    for (const char* name : {"b1", "b2"}) {
        node(1, name)->blastIndex = int(k++);
        reg.blastEntries[1].push_back(node(1, name));
    }
    ASSERT_TRUE(prepare());
    EXPECT_TRUE(printed("BLAST: Score Lowest: -1.000000\nBLAST: Score Highest: -1.000000\n"));
    EXPECT_TRUE(printed("BLAST: Invalid Entries: 6  (100.000%)\n"));
}

TEST_F(SimilarityTest, GraphletAndNodeDistanceTermsAndTheGraphletWorkFile)
{
    auto build = [](PrecalcRun& run) {
        threeAndTwo(run);
        // The seed restarts in each build, so the runs get the same signatures until one is
        // changed on purpose.
        unsigned seed = 1;
        for (auto& group : run.reg.nodesByName)
            for (auto& named : group)
                giveSignature(named.second, seed++);
        run.reg.hasGraphletSigs = true;
        run.reg.useNodeDegreeDistance = true;
        run.settings.pairWeightNodeDist = 0.5;
        run.settings.pairWeightGraphlets = 1;
        run.settings.pairNullValue = 0.8;
    };
    build(*this);
    ASSERT_TRUE(prepare());
    // The number comes from the names of both groups, first g and then h, each in identifier
    // order.
    const std::string file = workFile("grsigs-", {"a1", "a2", "a3", "b1", "b2"});
    EXPECT_TRUE(printed("DataHolder: Setting up graphlet score lookup matrix (file: " + file + ")...\n"));
    EXPECT_TRUE(printed("DataHolder: Precalculating graphlet scores...\n"));
    EXPECT_TRUE(printed("DataHolder: Dumped graphlet score lookup matrix to file " + file + "\n"));
    EXPECT_TRUE(fileExists(file));

    const PairScoreTable& graphlets = *data.graphletScores()[0];
    const PairScoreTable& nodeDist = *data.nodeDistScores()[0];
    const PairScoreTable& combined = *data.combinedScores()[0];
    ASSERT_EQ(graphlets.width(), 4u);
    ASSERT_EQ(graphlets.height(), 3u);
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Border elements keep 0.8 in both tables, giving 0.5 x 0.8 + 0.8 = 1.2 combined, and
            // the corner is 0 in both.
            double g = 0.8, d = 0.8;
            if (x == 0 && y == 0) {
                g = d = 0;
            } else if (x != 0 && y != 0) {
                g = calcGraphletDistance(byId(0, x), byId(1, y));
                d = calcNodeDegreeDistance(byId(0, x), byId(1, y));
            }
            EXPECT_EQ(graphlets(x, y), g);
            EXPECT_EQ(nodeDist(x, y), d);
            EXPECT_DOUBLE_EQ(combined(x, y), 0.5 * d + g);
        }
    // Guards against a comparison of zeros, which would pass even if no signature had been read.
    EXPECT_GT(graphlets(1, 1), 0.0);

    // A second run on the same networks reads the table back instead of computing it.
    PrecalcRun again;
    build(again);
    ASSERT_TRUE(again.prepare());
    EXPECT_FALSE(again.printed("Precalculating graphlet scores"));
    EXPECT_FALSE(again.printed("Dumped graphlet"));
    EXPECT_TRUE(again.printed("DataHolder: Read work file " + file + " for the signatures of g and h\n"));
    EXPECT_EQ(elements(*again.data.graphletScores()[0]), elements(graphlets));

    // One orbit count of one signature changed: the table is computed again.
    PrecalcRun changed;
    build(changed);
    // The names stay the same, so the run finds the same file and must tell from its record that
    // the signatures differ. (1, 2) below is a1 with b2, the changed node.
    changed.node(1, "b2")->proto->graphletCounts[3] += 5;
    ASSERT_TRUE(changed.prepare());
    EXPECT_TRUE(changed.printed("Work file " + file + " was built from other input or settings: it is rebuilt\n"));
    EXPECT_TRUE(changed.printed("Dumped graphlet"));
    EXPECT_EQ((*changed.data.graphletScores()[0])(1, 2), calcGraphletDistance(changed.byId(0, 1), changed.byId(1, 2)));
    EXPECT_NE((*changed.data.graphletScores()[0])(1, 2), graphlets(1, 2));
}

TEST_F(SimilarityTest, LargeGraphletTablesKeepEveryNodesBestPartners)
{
    // Networks large enough that a dense table would not fit a core's cache.
    const unsigned sizes[] = {420, 380};
    auto build = [&](PrecalcRun& run) {
        run.groups({"g", "h"});
        // The edges alone create each node, as k covers the whole group. None joins a node to
        // itself: that would need 6k + 1 to be a multiple of 420 or 380, but it is odd and both
        // are even.
        for (unsigned g = 0; g < 2; ++g)
            for (unsigned k = 0; k < sizes[g]; ++k)
                run.edge(g, std::string(1, char('p' + g)) + std::to_string(k),
                         std::string(1, char('p' + g)) + std::to_string((k * 7 + 1) % sizes[g]));
        unsigned seed = 5;
        for (auto& group : run.reg.nodesByName)
            for (auto& named : group)
                giveSignature(named.second, seed++);
        run.reg.hasGraphletSigs = true;
        run.settings.pairWeightGraphlets = 1;
        run.settings.pairNullValue = 0.9;
    };
    build(*this);
    ThreadPool pool;
    testing::internal::CaptureStdout();
    pool.start(3);
    testing::internal::GetCapturedStdout();
    // The pool has to be running and set before prepare(), where the graphlet table is computed;
    // the capture around the start keeps the pool's text out of the test log.
    data.setPool(&pool);
    ASSERT_TRUE(prepare());
    // The message names the cut: a table of this size lists the 32 best partners per node in place
    // of 420 x 380 = 159,600 distances.
    EXPECT_TRUE(printed("DataHolder: Precalculating graphlet scores (the 32 best partners of every node)...\n"));
    const PairScoreTable& t = *data.graphletScores()[0];
    ASSERT_FALSE(t.isDense());
    EXPECT_FALSE(data.combinedScores()[0]->isDense());
    const unsigned ni = sizes[0], nj = sizes[1];
    std::vector<std::vector<double>> exact(nj + 1, std::vector<double>(ni + 1));
    for (unsigned y = 1; y <= nj; ++y)
        for (unsigned x = 1; x <= ni; ++x)
            exact[y][x] = calcGraphletDistance(byId(0, x), byId(1, y));
    // Each node's 32 nearest partners, in either direction, read their exact distance; every
    // other pair reads the farthest of those, never a better value than a listed one.
    double farthest = 0;
    std::vector<std::vector<bool>> kept(nj + 1, std::vector<bool>(ni + 1, false));
    // The row is taken by value and sorted by distance, then by identifier, so equal distances go
    // to the lower identifier; the table has to break ties to the same effect.
    auto keepBest = [&](std::vector<std::pair<double, unsigned>> row, bool rowIsY, unsigned fixed) {
        std::sort(row.begin(), row.end());
        for (unsigned k = 0; k < 32; ++k) {
            const unsigned x = rowIsY ? row[k].second : fixed, y = rowIsY ? fixed : row[k].second;
            // A pair chosen from both sides is marked once, so the list has at most 32 x (420 +
            // 380) = 25,600 pairs.
            kept[y][x] = true;
            farthest = std::max(farthest, exact[y][x]);
        }
    };
    for (unsigned y = 1; y <= nj; ++y) {
        std::vector<std::pair<double, unsigned>> row;
        for (unsigned x = 1; x <= ni; ++x)
            row.emplace_back(exact[y][x], x);
        keepBest(row, true, y);
    }
    for (unsigned x = 1; x <= ni; ++x) {
        std::vector<std::pair<double, unsigned>> column;
        for (unsigned y = 1; y <= nj; ++y)
            column.emplace_back(exact[y][x], y);
        keepBest(column, false, x);
    }
    size_t listed = 0;
    for (unsigned y = 1; y <= nj; ++y)
        for (unsigned x = 1; x <= ni; ++x) {
            listed += kept[y][x];
            // farthest is final by now: it needs both passes, over rows and over columns, before
            // an unlisted pair can be compared with it.
            ASSERT_EQ(t(x, y), kept[y][x] ? exact[y][x] : farthest) << x << "," << y;
        }
    EXPECT_EQ(t.listedCount(), listed);
    EXPECT_EQ(t(0, 5), 0.9);
    EXPECT_EQ(t(0, 0), 0.0);

    // The work file holds the listed form and gives it back.
    testing::internal::CaptureStdout();
    pool.quit(true);
    testing::internal::GetCapturedStdout();
    PrecalcRun again;
    build(again);
    ASSERT_TRUE(again.prepare());
    EXPECT_TRUE(again.printed("DataHolder: Read work file grsigs-")) << again.output;
    EXPECT_EQ(elements(*again.data.graphletScores()[0]), elements(t));
}

TEST_F(SimilarityTest, GraphletTableIsTheSameWithAndWithoutAPool)
{
    auto build = [](PrecalcRun& run) {
        // Without this the second run could read the first one's work file, and the two
        // computations would not be compared.
        run.settings.noWorkfiles = 1;
        run.groups({"g", "h"});
        for (unsigned k = 0; k < 37; ++k)
            run.edge(0, "p" + std::to_string(k), "p" + std::to_string((k + 1) % 37));
        for (unsigned k = 0; k < 53; ++k)
            run.edge(1, "q" + std::to_string(k), "q" + std::to_string((k + 7) % 53));
        unsigned seed = 3;
        for (auto& group : run.reg.nodesByName)
            for (auto& named : group)
                giveSignature(named.second, seed++);
        run.reg.hasGraphletSigs = true;
    };
    PrecalcRun inlineRun;
    build(inlineRun);
    ASSERT_TRUE(inlineRun.prepare());

    ThreadPool pool;
    korvel_test::startCapture();
    pool.start(3);
    korvel_test::stopCapture();
    PrecalcRun pooled;
    build(pooled);
    pooled.data.setPool(&pool);
    ASSERT_TRUE(pooled.prepare());
    // prepare() must return only after the row jobs have finished, or the tables could be read
    // while still being filled.
    EXPECT_TRUE(pool.isIdle());

    const PairScoreTable& a = *inlineRun.data.graphletScores()[0];
    const PairScoreTable& b = *pooled.data.graphletScores()[0];
    ASSERT_EQ(a.height(), 54u);
    EXPECT_EQ(elements(a), elements(b));
    EXPECT_EQ(a(5, 7), calcGraphletDistance(inlineRun.byId(0, 5), inlineRun.byId(1, 7)));
    // Every row job advanced the shared bar: rows + the border step.
    EXPECT_NE(pooled.output.find("(54/54)"), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_NE(entry.path().filename().string().rfind("grsigs-", 0), 0u) << "written despite noWorkfiles";
    korvel_test::startCapture();
    pool.quit(true);
    korvel_test::stopCapture();
}

class SeqSimTest : public SimilarityTest {
protected:
    // g: a1 a2 a3, h: b1 b2 b3, with a list registered for the pair.
    static void build(PrecalcRun& run, const std::string& file, unsigned first)
    {
        // a3 and b3 are added by node() because no edge would create them, which makes the tables
        // 4 x 4. seqSimFirstGroups tells which group the first column of the list names.
        run.groups({"g", "h"});
        run.edge(0, "a1", "a2");
        run.node(0, "a3");
        run.edge(1, "b1", "b2");
        run.node(1, "b3");
        run.settings.pairNullValue = 0.6;
        run.settings.seqSimFiles = {file};
        run.settings.seqSimFirstGroups = {first};
    }
};

TEST_F(SeqSimTest, ListValuesBecomeDistancesInEitherColumnOrder)
{
    struct Case {
        unsigned first;
        const char* text;
    };
    // Both texts hold the same list with the columns exchanged. They mix a CRLF ending, an empty
    // line that still counts, a name cut at '|', an excess field, a missing value and a repeated
    // pair; the second also lacks the final newline.
    const Case cases[] = {
        {0, "a1 b1 0.8\na2 b2 -0.5\r\n\na3|x b3 1.7\na1 b2 0.3 extra\na1 b3\na2 b1 0.1\na2 b1 0.9\n"},
        {1, "b1 a1 0.8\nb2 a2 -0.5\r\n\nb3 a3|x 1.7\nb2 a1 0.3 extra\nb3 a1\nb1 a2 0.1\nb1 a2 0.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const std::string file = "list" + std::to_string(c.first) + ".sim";
        writeFile(file, c.text);
        PrecalcRun run;
        run.settings.noWorkfiles = 1;
        build(run, file, c.first);
        ASSERT_TRUE(run.prepare()) << run.output;
        EXPECT_EQ(withoutProgressBars(run.output)
                      .find("DataHolder: Loading sequence similarity matrix (" + file +
                            ")\n"
                            "DataHolder: Loading sequence similarity from text file (may take a while...)\n"
                            "ReadSEQSIMMatrix WARNING: Excess data on line 5 (expected 3 entries per line)\n"
                            "ReadSEQSIMMatrix WARNING: " + file + ": 2 similarities outside [0, 1] were clamped (the "
                            "first on line 2: '-0.5'); raw bitscores or e-values want another seqSimTransform (max, "
                            "protein, rank, evalue)\n"
                            "ReadSEQSIMMatrix: ... Done!\n"),
                  0u)
            << run.output;

        // x = identifier in g, y = identifier in h.
        const PairScoreTable& t = *run.data.seqSimScores()[0];
        ASSERT_EQ(t.width(), 4u);
        ASSERT_EQ(t.height(), 4u);
        EXPECT_NEAR(t(1, 1), 0.2, 1e-12);
        // -0.5 is clamped to similarity 0, so distance 1; 1.7 is clamped to 1, so distance 0.
        EXPECT_EQ(t(2, 2), 1.0);
        EXPECT_EQ(t(3, 3), 0.0);
        EXPECT_NEAR(t(1, 2), 0.7, 1e-12);
        EXPECT_NEAR(t(1, 3), 0.4, 1e-12);  // no value: pairNullValue as similarity
        EXPECT_NEAR(t(2, 1), 0.1, 1e-12);  // the last line of a pair wins
        EXPECT_EQ(t(3, 1), 0.6);           // not listed
        // Unlike in the degree and graphlet tables, the corner holds the null value too.
        EXPECT_EQ(t(0, 0), 0.6);
        EXPECT_EQ(t(0, 2), 0.6);
        EXPECT_EQ(t(2, 0), 0.6);
        // Default weights: the combined score is the sequence distance alone.
        EXPECT_EQ((*run.data.combinedScores()[0])(1, 1), t(1, 1));
    }
}

// The scoring reads the similarity sum from its pass over the combined table only where the
// two tables hold the same elements, every one of them.
TEST_F(SeqSimTest, CombinedTableIsTheSimilarityTableOnlyWithoutOtherTerms)
{
    writeFile("list.sim", "a1 b1 0.8\na2 b2 0.3\na3 b1 0.45\n");
    struct Case {
        double pairSeqSim;
        bool same;
    };
    // The tables count as the same for weight 1 with no other term; 0.5 or 2 scales the elements.
    const Case cases[] = {{1.0, true}, {0.5, false}, {2.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pairSeqSim);
        PrecalcRun run;
        run.settings.noWorkfiles = 1;
        build(run, "list.sim", 0);
        run.settings.pairWeightSeqSim = c.pairSeqSim;
        ASSERT_TRUE(run.prepare()) << run.output;
        EXPECT_EQ(run.data.combinedIsSeqSim(0), c.same);
        if (!c.same)
            continue;
        const PairScoreTable& seqSim = *run.data.seqSimScores()[0];
        const PairScoreTable& combined = *run.data.combinedScores()[0];
        for (uint32_t y = 0; y < seqSim.height(); ++y)
            for (uint32_t x = 0; x < seqSim.width(); ++x)
                EXPECT_EQ(combined(x, y), seqSim(x, y)) << x << "," << y;
    }
}

TEST_F(SeqSimTest, WorkFileIsReusedOnlyWhileTheListAndSettingsAreUnchanged)
{
    writeFile("list.sim", "a1 b1 0.8\na3 b2 0.25\n");
    build(*this, "list.sim", 0);
    ASSERT_TRUE(prepare());
    const std::string file = workFile("seqsim-", {"a1", "a2", "a3", "b1", "b2", "b3"}, ".list.bin");
    ASSERT_TRUE(fileExists(file));
    EXPECT_TRUE(printed("DataHolder: Wrote work file " + file + " for list.sim\n"));

    PrecalcRun again;
    build(again, "list.sim", 0);
    ASSERT_TRUE(again.prepare()) << again.output;
    EXPECT_TRUE(again.printed("DataHolder: Loading sequence similarity matrix (list.sim)\n"
                              "DataHolder: Read work file " + file + " for list.sim\n"));
    EXPECT_FALSE(again.printed("from text file"));
    EXPECT_EQ(elements(*again.data.seqSimScores()[0]), elements(*data.seqSimScores()[0]));
    EXPECT_NEAR((*again.data.seqSimScores()[0])(3, 2), 0.75, 1e-12);

    // One value changed (same proteins, same length), then one setting that shapes the table,
    // then the work file removed with --no-workfiles: each time the list itself is read.
    struct Case {
        const char* text;
        double null;
        bool noWorkfiles;
        double a3b2, unlisted;  // distances read afterwards
    };
    // Each case meets the work file left by the run before it. The first changes 0.25 to 0.35
    // (distance 0.65), the second just the null value from 0.6 to 0.9, the third the list again
    // with work files switched off.
    const Case cases[] = {
        {"a1 b1 0.8\na3 b2 0.35\n", 0.6, false, 0.65, 0.6},
        {"a1 b1 0.8\na3 b2 0.35\n", 0.9, false, 0.65, 0.9},
        {"a1 b1 0.8\na3 b2 0.45\n", 0.9, true, 0.55, 0.9},
    };
    for (const Case& c : cases) {
        writeFile("list.sim", c.text);
        PrecalcRun changed;
        build(changed, "list.sim", 0);
        changed.settings.pairNullValue = c.null;
        changed.settings.noWorkfiles = c.noWorkfiles;
        ASSERT_TRUE(changed.prepare()) << changed.output;
        EXPECT_TRUE(changed.printed("Work file " + file + " was built from other input or settings: it is rebuilt\n"))
            << changed.output;
        EXPECT_TRUE(changed.printed("from text file"));
        EXPECT_NEAR((*changed.data.seqSimScores()[0])(3, 2), c.a3b2, 1e-12) << c.text;
        EXPECT_EQ((*changed.data.seqSimScores()[0])(2, 2), c.unlisted) << c.text;
    }

    // Without its text a work file cannot be checked, so it is not taken.
    std::filesystem::remove("list.sim");
    PrecalcRun gone;
    build(gone, "list.sim", 0);
    EXPECT_FALSE(gone.prepare());
    EXPECT_TRUE(gone.printed("ReadSEQSIMMatrix ERROR: File not found: list.sim\n")) << gone.output;
}

TEST_F(SeqSimTest, BadListsStopThePrecalculation)
{
    struct Case {
        const char* text;  // null: no file
        unsigned first;
        std::vector<std::string> messages;
    };
    // The reader goes on after a bad line, so one run reports errors from several lines, numbered
    // with empty lines counted. When the names would fit with the columns exchanged it adds a
    // hint. A value that is not a finite number is refused, including 1e999, which overflows a
    // double.
    const Case cases[] = {
        {"a9 b1 0.5\n\na1 b9 0.5\na1 b1 0.5\n",
         0,
         {"ReadSEQSIMMatrix ERROR: Unknown first protein on line 1: 'a9'\n",
          "ReadSEQSIMMatrix ERROR: Unknown second protein on line 3: 'b9'\n", "ReadSEQSIMMatrix: There were errors.\n"}},
        {"a1 b1 0.5\n", 1,
         {"ReadSEQSIMMatrix ERROR: Unknown first protein on line 1: 'a1'\n",
          "ReadSEQSIMMatrix ERROR: Unknown second protein on line 1: 'b1'\n",
          "ReadSEQSIMMatrix: bad.sim: the columns look swapped: 1 of 1 lines name a protein of g in the first column "
          "and 1 one of h in the second; the first-column group is probably g\n"}},
        {"a1\n", 0, {"ReadSEQSIMMatrix ERROR: Unknown second protein on line 1: ''\n"}},
        {"a1 b1 high\na2 b2 nan\na3 b3 inf\na1 b2 1e999\n",
         0,
         {"ReadSEQSIMMatrix ERROR: Invalid similarity on line 1: 'high'\n",
          "ReadSEQSIMMatrix ERROR: Invalid similarity on line 2: 'nan'\n",
          "ReadSEQSIMMatrix ERROR: Invalid similarity on line 3: 'inf'\n",
          "ReadSEQSIMMatrix ERROR: Invalid similarity on line 4: '1e999'\n"}},

        {nullptr, 0, {"ReadSEQSIMMatrix ERROR: File not found: bad.sim\n"}},
        {"a1 b1 0.5\n", 2, {"ReadSEQSIMMatrix ERROR: First-column group 2 of bad.sim is not one of the groups 0 and 1\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        // Removes the previous case's file; the case with null text needs it gone.
        std::filesystem::remove("bad.sim");
        if (c.text)
            writeFile("bad.sim", c.text);
        PrecalcRun run;
        build(run, "bad.sim", c.first);
        EXPECT_FALSE(run.prepare());
        for (const std::string& m : c.messages)
            EXPECT_TRUE(run.printed(m)) << m << "in:\n" << run.output;
        EXPECT_FALSE(run.data.ready());
        EXPECT_FALSE(run.printed("DataHolder: Done!"));
        // A failed read must leave no work file, or the next run could take its table.
        EXPECT_FALSE(fileExists(workFile("seqsim-", {"a1", "a2", "a3", "b1", "b2", "b3"}, ".list.bin")));
    }
    // A NUL would cut a value (0.<NUL>6674 read as 0) or hide a whole line.
    for (const std::string& text : {std::string("a1 b1 0.\0" "6674\n", 14), std::string("a1 b1 0.5\n\0a2 b2 1\n", 19)}) {
        // The lengths 14 and 19 are passed because a string made from the plain literal would end
        // at the NUL. The first literal is split so that the digits after \0 are not read as part
        // of the escape.
        writeFile("bad.sim", text);
        PrecalcRun run;
        build(run, "bad.sim", 0);
        EXPECT_FALSE(run.prepare());
        EXPECT_TRUE(run.printed("ReadSEQSIMMatrix ERROR: bad.sim line ")) << run.output;
        EXPECT_TRUE(run.printed(": a NUL byte, which no text line holds\n")) << run.output;
    }
}

TEST_F(SeqSimTest, TransformsOfRawValuesWithUnknownProteinsSkipped)
{
    // a9 is in no group, so with skipping switched on its line is counted instead of stopping the
    // run.
    const std::string bits = "a1 b1 200\na2 b2 400\na9 b1 50\na3 b2 40\n";
    struct Case {
        unsigned transform;
        std::string text;
        double a1b1, a2b2, a3b2;  // similarities read afterwards
        std::string message;
    };
    // The value of a3 - b2 shows the differences. MAXIMUM divides by the file's top score, 40 /
    // 400 = 0.1. PER_PROTEIN gives sqrt(0.1), from 40 / 40 for a3 and 40 / 400 for b2. RANK gives
    // sqrt(1/2), as the hit is first for a3 but second for b2. For EVALUE, 1e-90 reads 0.5, while
    // 0 and 1e-200 both read 1.
    const Case cases[] = {
        {SimilarityTransform::GIVEN, bits, 1, 1, 1,
         "ReadSEQSIMMatrix WARNING: list.sim: 3 similarities outside [0, 1] were clamped (the first on line 1: '200')"},
        {SimilarityTransform::MAXIMUM, bits, 0.5, 1, 0.1, ""},
        {SimilarityTransform::PER_PROTEIN, bits, 1, 1, std::sqrt(0.1), ""},
        {SimilarityTransform::RANK, bits, 1, 1, std::sqrt(0.5), ""},
        {SimilarityTransform::EVALUE, "a1 b1 1e-90\na2 b2 0\na9 b1 1\na3 b2 1e-200\n", 0.5, 1, 1, ""},
        {SimilarityTransform::MAXIMUM, "a1 b1 -3\na2 b2 4\na9 b1 1\na3 b2 0.4\n", 0, 1, 0.1,
         "ReadSEQSIMMatrix WARNING: list.sim: 1 negative values were taken as 0 (the first on line 1: '-3')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + SimilarityTransform::name(c.transform));
        writeFile("list.sim", c.text);
        PrecalcRun run;
        build(run, "list.sim", 0);
        run.settings.noWorkfiles = 1;
        run.settings.seqSimSkipUnknown = 1;
        run.settings.seqSimTransform = c.transform;
        ASSERT_TRUE(run.prepare()) << run.output;
        EXPECT_TRUE(run.printed("ReadSEQSIMMatrix: list.sim: 1 of 4 lines skipped for naming proteins that are not in "
                                "the networks (1 distinct names in the first column, not in g; 0 in the second "
                                "column, not in h)\n"))
            << run.output;
        // An empty message is found in any text, so the check after this one says nothing for
        // those cases; this line demands that no such warning was printed.
        EXPECT_EQ(run.printed("WARNING: list.sim"), !c.message.empty()) << run.output;
        EXPECT_TRUE(run.printed(c.message)) << run.output;
        const PairScoreTable& t = *run.data.seqSimScores()[0];
        EXPECT_NEAR(1 - t(1, 1), c.a1b1, 1e-12);
        EXPECT_NEAR(1 - t(2, 2), c.a2b2, 1e-12);
        EXPECT_NEAR(1 - t(3, 2), c.a3b2, 1e-12);
    }
}

TEST_F(SeqSimTest, ListIsNotReadWhenBothWeightsAreZero)
{
    // The file does not exist, so a successful prepare() shows that the list was not needed.
    build(*this, "missing.sim", 0);
    settings.weightSeqSim = 0;
    settings.pairWeightSeqSim = 0;
    ASSERT_TRUE(prepare());
    EXPECT_FALSE(printed("sequence similarity"));
    // Code that reads this pair finds an empty table, not one filled with the null value.
    EXPECT_TRUE(data.seqSimScores()[0]->empty());
}

// A BLAST report and each of its scores get their own work file, so that none is read back for
// the other; the table is the reader's, reused without the text.
TEST_F(SeqSimTest, BlastReportWorkFilesPerScore)
{
    const std::string names = std::to_string(namesChecksum({"a1", "a2", "a3", "b1", "b2", "b3"}));
    writeFile("hits.tsv", "a1\tb1\t90\t100\t10\t0\t1\t100\t1\t100\t1e-90\t200\n"
                          "a3\tb2\t90\t100\t10\t0\t1\t100\t1\t100\t1e-45\t50\n");
    for (unsigned useEValue : {0u, 1u}) {
        SCOPED_TRACE(useEValue);
        const std::string file = "seqsim-" + names + (useEValue ? "-evalue" : "-bitscore") + ".list.bin";
        // Bit score: 1 - 50 / 200 = 0.75. E-value: the exponents 45 and 90 give 1 - 45 / 90 = 0.5.
        const double expected = useEValue ? 0.5 : 0.75;  // distance of a3 - b2
        // The first pass reads the report and writes the file, the second takes the file.
        for (bool cached : {false, true}) {
            PrecalcRun run;
            build(run, "hits.tsv", 0);
            run.settings.seqSimFormats = {UserSettings::BLAST_TABLE};
            run.settings.blastTabEValue = useEValue;
            // For the e-value this also shows that the bit-score runs before it did not create its
            // file.
            ASSERT_EQ(fileExists(file), cached);
            ASSERT_TRUE(run.prepare()) << run.output;
            EXPECT_EQ(run.printed("ReadBlastTab: hits.tsv -> 2 protein pairs"), !cached) << run.output;
            EXPECT_NEAR((*run.data.seqSimScores()[0])(3, 2), expected, 1e-12);
            EXPECT_EQ((*run.data.seqSimScores()[0])(1, 1), 0.0);
            EXPECT_EQ((*run.data.seqSimScores()[0])(2, 2), 0.6);
        }
    }
    // The name without a score suffix belongs to plain lists and must not appear.
    EXPECT_FALSE(fileExists(workFile("seqsim-", {"a1", "a2", "a3", "b1", "b2", "b3"}, ".list.bin")));
}
