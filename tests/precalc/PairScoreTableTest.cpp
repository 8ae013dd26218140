/*
 * Holds the pair score table to a plain reference in its dense and its sparse form. The first
 * tests fill a 5 x 4 table by hand and check reading, the automatic choice of form and the work
 * file. The parameterised suite then draws three random networks per input case, runs the
 * precalculation once per form and recomputes each element directly. The runs start from the same
 * seed, so their inputs agree. Doubles are compared exactly, which means the reference code has to
 * add its terms in the order the tables do.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <utility>

#include "input/GraphletScore.h"
#include "precalc/NodeCandidates.h"
#include "precalc/NodeDistance.h"
#include "precalc/PairScoreTable.h"
#include "precalc/PrecalcFixture.h"
#include "support/DataHolderProbe.h"

using namespace korvel_test;

namespace {

typedef PairScoreTable::Form Form;

// A 5 x 4 table: row 0 and column 0 with their own values, three listed pairs, 0.9 elsewhere or
// a node-degree term on top of it.
struct SmallTable {
    // Entry 0 belongs to identifier 0, which no node has. The others hold rounded logarithms of
    // degree plus one and then the degrees, such as 1.1 (log 3) for degree 2.
    std::vector<NodeDegree> first{{}, {0.7, 0.7, 1, 1}, {1.1, 1.1, 2, 2}, {1.4, 1.4, 3, 3}, {0.0, 0.7, 0, 1}};
    std::vector<NodeDegree> second{{}, {1.1, 1.1, 2, 2}, {0.7, 0.0, 1, 0}, {1.6, 1.6, 4, 4}};
    // The pairs ascend by row, then by column; the 4 can only be an x, since the height is 4. The
    // listed 0.0 checks that a zero value is still told from an unlisted pair.
    std::vector<ListedScore> listed{{1, 2, 0.25}, {1, 4, 0.5}, {3, 1, 0.0}};
    std::vector<double> rowZero{0.0, 0.1, 0.2, 0.3, 0.4}, columnZero{0.0, 0.6, 0.7, 0.8};

    void build(PairScoreTable& t, Form form, bool degrees) const
    {
        PairScoreTable::DegreeTerm degree;
        if (degrees)
            degree = {first.data(), second.data(), 0.3};
        t.assign(5, 4, rowZero, columnZero, 0.9, listed, degree, form);
    }
    // The element as a plain table holds it.
    double expected(unsigned x, unsigned y, bool degrees) const
    {
        // y = 0 is tested first, so the corner (0, 0) comes from rowZero; both vectors hold 0.0
        // there.
        if (y == 0)
            return rowZero[x];
        if (x == 0)
            return columnZero[y];
        for (const ListedScore& e : listed)
            if (e.x == x && e.y == y)
                return e.value;
        // Multiplied and added in this order because the comparison with the table is exact.
        return degrees ? nodeDegreeDistance(first[x], second[y]) * 0.3 + 0.9 : 0.9;
    }
};

TEST(PairScoreTable, BothFormsReadEveryElementAsThePlainTable)
{
    const SmallTable small;
    for (bool degrees : {false, true})
        for (Form form : {Form::DENSE, Form::SPARSE}) {
            SCOPED_TRACE(testing::Message() << "degrees " << degrees << " dense " << (form == Form::DENSE));
            PairScoreTable t;
            small.build(t, form, degrees);
            EXPECT_EQ(t.isDense(), form == Form::DENSE);
            ASSERT_EQ(t.width(), 5u);
            ASSERT_EQ(t.height(), 4u);
            std::vector<double> row(5);
            for (unsigned y = 0; y < 4; ++y) {
                // fillRow() writes one value per column, so the buffer has to be as wide as the
                // table. Row reads and single reads must agree to the last bit.
                t.fillRow(y, row.data());
                for (unsigned x = 0; x < 5; ++x) {
                    EXPECT_EQ(t(x, y), small.expected(x, y, degrees)) << x << "," << y;
                    EXPECT_EQ(row[x], t(x, y)) << x << "," << y;
                }
            }
            // Of the four combinations, sparse with degrees is the one that must say no: there two
            // unlisted pairs can read different values. A dense table says yes even with the
            // degree term.
            EXPECT_EQ(t.uniformUnlisted(), !degrees || t.isDense());
        }
}

TEST(PairScoreTable, AutomaticFormGoesBySize)
{
    const SmallTable small;
    PairScoreTable t;
    small.build(t, Form::AUTOMATIC, false);
    EXPECT_TRUE(t.isDense());
    // 20,000 nodes each: dense 3.2 GB, a list of 100,000 pairs 1.5 MB.
    EXPECT_FALSE(PairScoreTable::prefersDense(20001, 20001, 100000));
    // A full list turns the choice: at 1.5 MB per 100,000 pairs, 400 million pairs take about 6 GB
    // against 3.2 GB dense.
    EXPECT_TRUE(PairScoreTable::prefersDense(20001, 20001, size_t(20000) * 20000));
    // 1000 nodes each with 8,000 listed pairs: dense 8 MiB against 0.14 MiB; a table of 100
    // nodes each stays dense whatever is listed.
    EXPECT_FALSE(PairScoreTable::prefersDense(1001, 1001, 8000));
    EXPECT_TRUE(PairScoreTable::prefersDense(101, 101, 0));
    std::vector<ListedScore> none;
    // About 60 million elements, some 480 MB if dense, so the empty list wins and the table costs
    // little to make. The corner reads the 0.0 among the arguments.
    t.assign(20001, 3001, 1.0, 0.0, 1.0, none, PairScoreTable::DegreeTerm(), Form::AUTOMATIC);
    EXPECT_FALSE(t.isDense());
    EXPECT_EQ(t(20000, 3000), 1.0);
    EXPECT_EQ(t(0, 0), 0.0);
}

class PairScoreTableFile : public ScratchDirTest {};

TEST_F(PairScoreTableFile, RoundTripAndRefusedFiles)
{
    const SmallTable small;
    PairScoreTable t;
    small.build(t, Form::SPARSE, false);
    // The second argument is a record of what the table was built from; readFromFile() takes the
    // file back only if the record it is given matches.
    ASSERT_TRUE(t.writeToFile("t.bin", "made of x"));
    for (Form form : {Form::DENSE, Form::SPARSE}) {
        PairScoreTable back;
        ASSERT_TRUE(back.readFromFile("t.bin", "made of x", 5, 4, form));
        EXPECT_EQ(back.isDense(), form == Form::DENSE);
        EXPECT_EQ(elements(back), elements(t));
    }
    PairScoreTable other;
    std::string out = captured([&] {
        EXPECT_FALSE(other.readFromFile("missing.bin", "made of x", 5, 4, Form::SPARSE));
        // A missing file or another shape is refused silently, whereas a different record below
        // prints a message.
        EXPECT_FALSE(other.readFromFile("t.bin", "made of x", 6, 4, Form::SPARSE));  // another shape
    });
    EXPECT_EQ(out, "");
    // A table built from other input, or a file without a record (as earlier versions wrote
    // them), is never taken.
    ASSERT_TRUE(t.writeToFile("old.bin", ""));
    for (const auto& file : {std::make_pair("t.bin", "made of y"), std::make_pair("old.bin", "made of x")}) {
        out = captured([&] { EXPECT_FALSE(other.readFromFile(file.first, file.second, 5, 4, Form::SPARSE)); });
        EXPECT_EQ(out, std::string("Work file ") + file.first + " was built from other input or settings: it is rebuilt\n");
        EXPECT_TRUE(other.empty());
    }
    // A dense work file is another kind of file: never taken for the listed form.
    Matrix<double> dense;
    dense.resize(5, 4);
    ASSERT_TRUE(dense.writeToFile("dense.bin", false, "made of x"));
    EXPECT_FALSE(other.readFromFile("dense.bin", "made of x", 5, 4, Form::SPARSE));
    EXPECT_TRUE(other.empty());

    // A flipped payload byte fails the checksum.
    std::fstream f("t.bin", std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(-3, std::ios::end);
    const char c = char(f.get());
    // The second seek is needed because get() moved the position and because a file stream must be
    // repositioned between reading and writing. XOR with 0x55 flips four bits, so the byte is sure
    // to change.
    f.seekp(-3, std::ios::end);
    f.put(char(c ^ 0x55));
    // Closing writes the changed byte out before the table reads the file.
    f.close();
    out = captured([&] { EXPECT_FALSE(other.readFromFile("t.bin", "made of x", 5, 4, Form::SPARSE)); });
    EXPECT_NE(out.find("ERROR"), std::string::npos) << out;
    EXPECT_TRUE(other.empty());
}

// Random networks and inputs for one pair table comparison.
struct Inputs {
    const char* name;
    // Which inputs a case supplies. list and blastTab are not set together in the cases below,
    // since build() writes a single file per pair and would take blastTab.
    bool directed, list, blastTab, blastMatrix, graphlets, degrees;
    double null;  // pairNullValue: at 1 no unlisted pair is similar, and candidates come from the listed ones
};

const Inputs inputCases[] = {
    {"ListUndirected", false, true, false, false, false, false, 1.0},
    {"ListNullBelowOne", false, true, false, false, false, false, 0.85},
    {"ListDegreesDirected", true, true, false, false, false, true, 0.85},
    {"BlastTabDegrees", false, false, true, false, false, true, 1.0},
    {"BlastMatrixList", true, true, false, true, false, false, 1.0},
    {"BlastMatrixListDegrees", true, true, false, true, false, true, 0.85},
    {"GraphletsListDegrees", false, true, false, false, true, true, 0.85},
    {"DegreesOnly", true, false, false, false, false, true, 0.85},
    {"NothingButEdges", false, false, false, false, false, false, 0.85},
};

class PairTablesAgainstPlain : public ScratchDirTest, public testing::WithParamInterface<Inputs> {};

std::string nodeName(unsigned g, unsigned k)
{
    return std::string(1, char('a' + g)) + std::to_string(k);
}

// One precalculation of three random networks in the given table form; the inputs come from
// the same seed each time.
void build(PrecalcRun& run, const Inputs& in, Form form)
{
    // With a fixed seed the three runs draw the same numbers in the same order and so get
    // identical networks, files and matrices. A draw made for one form but not another would break
    // the comparison.
    std::mt19937 rng(11);
    const unsigned sizes[] = {23, 31, 17};
    run.groups({"g0", "g1", "g2"});
    DataHolderProbe::setTableForm(run.data, form);
    run.settings.noWorkfiles = 1;
    run.settings.pairNullValue = in.null;
    run.settings.thresholdBLAST = 0.2;
    run.settings.pairWeightNodeDist = in.degrees ? 0.7 : 0.0;
    run.settings.pairWeightGraphlets = in.graphlets ? 0.4 : 0.0;
    for (unsigned g = 0; g < 3; ++g) {
        std::uniform_int_distribution<unsigned> pick(0, sizes[g] - 1);
        // Nodes are made before edges so that one no edge happens to touch still exists and the
        // sizes hold.
        for (unsigned k = 0; k < sizes[g]; ++k)
            run.node(g, nodeName(g, k));
        for (unsigned e = 0; e < 2 * sizes[g]; ++e) {
            const unsigned a = pick(rng), b = pick(rng);
            // Self pairs are dropped. In directed cases the even draws are one-way, and a later
            // draw can still supply the opposite direction.
            if (a != b)
                run.edge(g, nodeName(g, a), nodeName(g, b), in.directed && e % 2 == 0);
        }
    }
    std::uniform_real_distribution<double> u(0.0, 1.0);
    if (in.list || in.blastTab) {
        for (unsigned i = 0; i < 3; ++i)
            for (unsigned j = i + 1; j < 3; ++j) {
                const std::string file = "pair" + std::to_string(i) + std::to_string(j) + ".txt";
                std::ofstream out(file);
                std::uniform_int_distribution<unsigned> pi(0, sizes[i] - 1), pj(0, sizes[j] - 1);
                // Some pairs twice; similarities outside [0, 1] as well.
                for (unsigned k = 0; k < 40; ++k) {
                    const std::string a = nodeName(i, pi(rng)), b = nodeName(j, pj(rng));
                    // A BLAST row names the protein of group j first, which is why j is given as
                    // the first group below. The score in the twelfth column runs from 10 to 210.
                    if (in.blastTab)
                        out << b << "\t" << a << "\t90\t100\t10\t0\t1\t100\t1\t100\t1e-5\t" << 10 + 200 * u(rng)
                            << "\n";
                    else
                        out << a << " " << b << " " << (1.4 * u(rng) - 0.2) << "\n";
                }
                run.settings.seqSimFiles.push_back(file);
                run.settings.seqSimFirstGroups.push_back(in.blastTab ? j : i);
                run.settings.seqSimFormats.push_back(in.blastTab ? UserSettings::BLAST_TABLE : UserSettings::SIMILARITY_LIST);
            }
    }
    if (in.blastMatrix) {
        run.reg.hasBLAST = true;
        run.reg.blastMatrices.resize(3);
        for (unsigned g = 0; g < 3; ++g)
            for (unsigned k = 0; k < sizes[g]; ++k) {
                ProteinNode* n = run.node(g, nodeName(g, k));
                n->blastIndex = int(k);
                run.reg.blastEntries[g].push_back(n);
            }
        for (unsigned i = 0; i < 3; ++i)
            for (unsigned j = i + 1; j < 3; ++j) {
                Matrix<double>& raw = run.reg.blastMatrices[run.data.pairIdx(i, j)];
                // Columns belong to group j and rows to group i, matching at(a->blastIndex,
                // b->blastIndex) in the test.
                raw.resize(sizes[j], sizes[i]);
                // About 7 in 10 entries are -1, no hit. The rest lie between 0 and 0.5, on both
                // sides of the threshold 0.2.
                for (double& v : raw.data)
                    v = u(rng) < 0.7 ? -1.0 : u(rng) * 0.5;
            }
    }
    if (in.graphlets) {
        run.reg.hasGraphletSigs = true;
        for (auto& group : run.reg.nodesByName)
            for (auto& named : group) {
                NodePrototype* proto = named.second->proto;
                for (unsigned k = 0; k < NodePrototype::GRAPHLET_ORBITS; ++k)
                    proto->graphletCounts[k] = rng() % (k % 5 == 0 ? 3 : 40);
                proto->hasGraphletSig = true;
            }
    }
    run.reg.useNodeDegreeDistance = in.degrees;
}

// The similarity table of a pair from its text file, computed directly.
std::map<std::pair<unsigned, unsigned>, double> plainSimilarity(PrecalcRun& run, const Inputs& in, unsigned i,
                                                                 unsigned j)
{
    std::ifstream text("pair" + std::to_string(i) + std::to_string(j) + ".txt");
    // best keeps the highest score per pair for a BLAST table, out the finished distances.
    std::map<std::pair<unsigned, unsigned>, double> best, out;
    std::string a, b, field;
    double v = 0, top = 0;
    while (text >> a >> b) {
        if (in.blastTab) {
            // The file names group j first, so the swap makes a the protein of group i again.
            std::swap(a, b);
            for (unsigned f = 0; f < 9; ++f)
                text >> field;
            text >> v;
            top = std::max(top, v);
        } else {
            text >> v;
        }
        const std::pair<unsigned, unsigned> key(run.reg.Get(i, a, false)->id, run.reg.Get(j, b, false)->id);
        // Duplicates differ by format: a BLAST pair keeps its highest score, a listed pair its
        // last value. A listed 1.2 is clamped to similarity 1 and becomes distance 0.
        if (in.blastTab) {
            if (!best.count(key) || best[key] < v)
                best[key] = v;
        } else {
            out[key] = 1.0 - std::min(1.0, std::max(0.0, v));
        }
    }
    // Scaled by the highest score of the whole file, so this must wait until the last line is
    // read: 50 under a top of 200 gives 1 - 0.25 = 0.75. With a plain list best is empty and
    // nothing changes.
    for (const auto& hit : best)
        out[hit.first] = 1.0 - std::min(1.0, std::max(0.0, hit.second / top));
    return out;
}

TEST_P(PairTablesAgainstPlain, EveryFormGivesThePlainDenseValues)
{
    const Inputs& in = GetParam();
    PrecalcRun runs[3];
    const Form forms[3] = {Form::AUTOMATIC, Form::DENSE, Form::SPARSE};
    for (unsigned r = 0; r < 3; ++r)
        build(runs[r], in, forms[r]);
    // The preparation releases the BLAST input.
    const std::vector<Matrix<double>> raws = runs[1].reg.blastMatrices;
    for (PrecalcRun& run : runs)
        ASSERT_TRUE(run.prepare()) << run.output;
    // The console tells nothing of the form.
    EXPECT_EQ(runs[1].output, runs[2].output);
    // Graphlet distances differ from pair to pair, so the combined table is dense with them even
    // where the sparse form was asked for.
    EXPECT_TRUE(runs[2].data.combinedScores()[0]->isDense() == in.graphlets);

    PrecalcRun& plain = runs[1];
    const UserSettings& s = plain.settings;
    const double null = s.pairNullValue;
    for (unsigned i = 0; i < 3; ++i)
        for (unsigned j = i + 1; j < 3; ++j) {
            const unsigned p = plain.data.pairIdx(i, j);
            const auto listed = plainSimilarity(plain, in, i, j);
            const unsigned w = plain.data.nodeCount(i) + 1, h = plain.data.nodeCount(j) + 1;
            const Matrix<double> raw = raws.empty() ? Matrix<double>() : raws[p];
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w; ++x) {
                    const bool inner = x && y;
                    const ProteinNode* a = inner ? plain.byId(i, x) : nullptr;
                    const ProteinNode* b = inner ? plain.byId(j, y) : nullptr;
                    // An unlisted pair reads the null value, the border and the corner included,
                    // while the degree and graphlet terms are 0 in the corner.
                    double seq = null;
                    const auto found = listed.find({x, y});
                    if (found != listed.end())
                        seq = found->second;
                    const double nd = inner ? calcNodeDegreeDistance(a, b) : (x || y ? null : 0.0);
                    const double gr = inner ? calcGraphletDistance(a, b) : (x || y ? null : 0.0);
                    double blast = x || y ? -1.0 : 0.0;
                    if (inner && a->blastIndex >= 0 && b->blastIndex >= 0)
                        blast = raw.at(a->blastIndex, b->blastIndex);
                    double combined;
                    // A BLAST value from 0 to the threshold replaces the weighted sum. Pairs
                    // without an entry stay at -1 and fall through to the sum; the corner counts
                    // as a hit with 0.
                    if (in.blastMatrix && blast >= 0 && blast <= s.thresholdBLAST) {
                        combined = blast;
                    } else {
                        // Degree, graphlet and sequence terms are added in this fixed order, as
                        // another order could change the last bit.
                        combined = 0;
                        if (in.degrees)
                            combined += nd * s.pairWeightNodeDist;
                        if (in.graphlets)
                            combined += gr * s.pairWeightGraphlets;
                        if (in.list || in.blastTab)
                            combined += seq * s.pairWeightSeqSim;
                    }
                    for (PrecalcRun& run : runs) {
                        SCOPED_TRACE(testing::Message() << "pair " << i << j << " at " << x << "," << y << " form "
                                                        << int(run.data.tableForm()));
                        const DataHolder& d = run.data;
                        EXPECT_EQ((*d.combinedScores()[p])(x, y), combined);
                        if (in.list || in.blastTab) {
                            EXPECT_EQ((*d.seqSimScores()[p])(x, y), seq);
                        }
                        if (in.degrees) {
                            EXPECT_EQ((*d.nodeDistScores()[p])(x, y), nd);
                        }
                        if (in.graphlets) {
                            EXPECT_EQ((*d.graphletScores()[p])(x, y), gr);
                        }
                    }
                }
        }

    // The candidates, read from the listed pairs of a sparse table, are those of the dense one.
    const NodeCandidates dense(runs[1].data, NodeCandidates::perNode, nullptr);
    const NodeCandidates sparse(runs[2].data, NodeCandidates::perNode, nullptr);
    // Both directions of a pair are visited, because the nodes of either group have their own
    // candidates.
    for (unsigned g = 0; g < 3; ++g)
        for (unsigned h = 0; h < 3; ++h)
            for (unsigned v = 1; g != h && v <= plain.data.nodeCount(g); ++v) {
                const NodeCandidates::Range a = dense.candidates(g, v, h), b = sparse.candidates(g, v, h);
                // An assertion, so that the loop below does not index past the shorter range.
                ASSERT_EQ(a.size(), b.size());
                for (unsigned k = 0; k < a.size(); ++k) {
                    EXPECT_EQ(a.first[k].node, b.first[k].node);
                    EXPECT_EQ(a.first[k].similarity, b.first[k].similarity);
                }
            }
}

INSTANTIATE_TEST_SUITE_P(Inputs, PairTablesAgainstPlain, testing::ValuesIn(inputCases),
                         [](const testing::TestParamInfo<Inputs>& info) { return std::string(info.param.name); });

} // namespace
