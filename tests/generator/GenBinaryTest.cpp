// korvel-gen end to end: the files it writes, read back as a user (and korvel-eval) reads them.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "quality/EvalNetworks.h"
#include "quality/QualityReport.h"
#include "quality/TruthGroups.h"
#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

const char* const NETS[] = {"net1", "net2", "net3"};
const char* const FILES[] = {"net1.el", "net2.el", "net3.el", "net1-net2.sim", "net1-net3.sim",
                             "net2-net3.sim", "truth.txt"};

// The output directory is given relative to the scratch directory, where the tests read it back as
// dir.file(out + "/..."). The sizes are fixed at three networks of 100 nodes, which the counts of
// 100 and 300 in the tests depend on.
RunResult generate(const ScratchDir& dir, const std::string& out, const std::string& seed)
{
    return runTool(KORVEL_GEN_BINARY, {"--out", out, "--networks", "3", "--nodes", "100", "--seed", seed}, dir);
}

// Splits each line at white space. A file that cannot be opened gives no lines at all, while a
// blank line gives an empty word list, which the callers' size assertions then reject.
std::vector<std::vector<std::string>> lines(const std::string& path)
{
    std::vector<std::vector<std::string>> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        out.push_back(w);
    }
    return out;
}

TEST(GenBinary, WritesCleanEdgeListsSimilaritiesAndAgreeingTruth)
{
    ScratchDir dir;
    const RunResult r = generate(dir, "fam", "11");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("net1: 100 nodes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("clustering"), std::string::npos);

    std::vector<std::set<std::string>> nodes(3);
    for (unsigned g = 0; g < 3; ++g) {
        // Each edge is stored with its smaller name first, so "a b" and "b a" become the same key
        // and the second insertion reports a duplicate.
        std::set<std::pair<std::string, std::string>> edges;
        for (const auto& w : lines(dir.file(std::string("fam/") + NETS[g] + ".el"))) {
            ASSERT_EQ(w.size(), 2u);
            EXPECT_NE(w[0], w[1]) << "self-loop";
            EXPECT_TRUE(edges.insert({std::min(w[0], w[1]), std::max(w[0], w[1])}).second)
                << "duplicate edge " << w[0] << " " << w[1];
            // Nodes are known only through their edges, so a node without any edge would leave the
            // set below 100 names.
            nodes[g].insert(w.begin(), w.end());
        }
        EXPECT_EQ(nodes[g].size(), 100u) << NETS[g];
    }

    // Maps each member to the first word of its truth line, the group label. emplace keeps an
    // existing entry and returns false, which exposes a name listed a second time, whether in
    // another group or in the same one.
    std::map<std::string, std::string> groupOf;
    for (const auto& w : lines(dir.file("fam/truth.txt"))) {
        ASSERT_GE(w.size(), 2u);
        for (size_t i = 1; i < w.size(); ++i)
            EXPECT_TRUE(groupOf.emplace(w[i], w[0]).second) << w[i] << " in two groups";
    }
    for (unsigned g = 0; g < 3; ++g)
        for (const std::string& n : nodes[g])
            EXPECT_EQ(groupOf.count(n), 1u) << n << " has no group";
    // Three networks of 100 nodes give 300 members as long as no name occurs in two networks; a
    // shared name would take one entry instead of two.
    EXPECT_EQ(groupOf.size(), 300u);

    for (unsigned a = 0; a < 3; ++a)
        for (unsigned b = a + 1; b < 3; ++b) {
            // With a < b the file name always puts the lower network first, and the columns must
            // follow the same order: in net1-net3.sim the first word is a node of net1 and the
            // second a node of net3.
            const std::string file = std::string("fam/") + NETS[a] + "-" + NETS[b] + ".sim";
            const auto sims = lines(dir.file(file));
            EXPECT_FALSE(sims.empty()) << file;
            for (const auto& w : sims) {
                ASSERT_EQ(w.size(), 3u);
                EXPECT_EQ(nodes[a].count(w[0]), 1u) << "first column from the lower network: " << w[0];
                EXPECT_EQ(nodes[b].count(w[1]), 1u) << w[1];
                const double v = std::stod(w[2]);
                // Both bounds are inclusive, and a NaN fails because its comparisons are false.
                EXPECT_TRUE(v >= 0.0 && v <= 1.0) << v;
            }
        }
}

TEST(GenBinary, SameSeedSameFiles)
{
    ScratchDir dir;
    ASSERT_EQ(generate(dir, "one", "5").status, 0);
    ASSERT_EQ(generate(dir, "two", "5").status, 0);
    ASSERT_EQ(generate(dir, "other", "6").status, 0);
    // Files of equal seed must match one by one, but for the other seed a difference in a single
    // file is enough, so the result is accumulated over the loop and checked after it.
    bool anyDiffers = false;
    for (const char* f : FILES) {
        const std::string one = readFile(dir.file(std::string("one/") + f));
        // Two empty texts would compare equal, so this keeps the comparison below from passing on
        // no output.
        EXPECT_FALSE(one.empty()) << f;
        EXPECT_EQ(one, readFile(dir.file(std::string("two/") + f))) << f;
        anyDiffers |= one != readFile(dir.file(std::string("other/") + f));
    }
    EXPECT_TRUE(anyDiffers) << "another seed should give another family";
}

// Node identifiers follow the byte order of the names, so names must not line up with the truth:
// the ranks of the two members of a one-to-one group in their networks are uncorrelated.
TEST(GenBinary, NameOrderSaysNothingAboutTheTruth)
{
    ScratchDir dir;
    ASSERT_EQ(generate(dir, "fam", "3").status, 0);
    std::vector<std::map<std::string, size_t>> rank(2);
    for (unsigned g = 0; g < 2; ++g) {
        std::set<std::string> names;
        for (const auto& w : lines(dir.file(std::string("fam/") + NETS[g] + ".el")))
            names.insert(w.begin(), w.end());
        // The set iterates in byte order and the size is taken before the insertion, so the names
        // receive ranks 0, 1, 2 and so on.
        for (const std::string& n : names)
            rank[g].emplace(n, rank[g].size());
    }
    std::vector<std::pair<double, double>> xy;
    for (const auto& w : lines(dir.file("fam/truth.txt"))) {
        std::vector<size_t> in1, in2;
        for (size_t i = 1; i < w.size(); ++i) {
            // Membership is tested with count before the subscript, since operator[] would insert
            // an unknown name with rank 0. Members of the third network match neither map and are
            // left out.
            if (rank[0].count(w[i]))
                in1.push_back(rank[0][w[i]]);
            else if (rank[1].count(w[i]))
                in2.push_back(rank[1][w[i]]);
        }
        // Groups with several members in either network have no single pair of ranks, so they
        // contribute no point.
        if (in1.size() == 1 && in2.size() == 1)
            xy.emplace_back(double(in1[0]), double(in2[0]));
    }
    // A correlation over a handful of points can be large by chance; with more than 30 points its
    // random spread is below about 0.2, which makes the limit of 0.3 meaningful.
    ASSERT_GT(xy.size(), 30u);
    double mx = 0, my = 0;
    for (const auto& p : xy) {
        mx += p.first;
        my += p.second;
    }
    mx /= xy.size();
    my /= xy.size();
    // These sums form the Pearson correlation. They are not divided by the number of points,
    // because that factor cancels in the quotient. The absolute value also catches names that run
    // opposite to the truth, which would give a value near -1.
    double sxy = 0, sxx = 0, syy = 0;
    for (const auto& p : xy) {
        sxy += (p.first - mx) * (p.second - my);
        sxx += (p.first - mx) * (p.first - mx);
        syy += (p.second - my) * (p.second - my);
    }
    EXPECT_LT(std::fabs(sxy / std::sqrt(sxx * syy)), 0.3);
}

// The truth alignment of a generated family, judged by korvel-eval's classes: every
// node annotated, every truth cluster correct and pure.
TEST(GenBinary, TruthAlignmentIsPerfectForTheEvaluator)
{
    ScratchDir dir;
    ASSERT_EQ(generate(dir, "fam", "9").status, 0);
    EvalOptions options;
    options.groupCount = 3;
    // Names and sources are appended together in the order of NETS, so index g means the same
    // network in the options, in the holder and in the alignment rows below.
    for (const char* n : NETS) {
        options.groupNames.push_back(n);
        options.sources.push_back({NetworkSource::EDGELIST, n, dir.file(std::string("fam/") + n + ".el")});
    }
    EvalNetworks networks;
    ASSERT_TRUE(networks.FromOptions(options)) << networks.error();
    TruthGroups truth;
    // The networks must be loaded first, because the truth file's names are resolved against their
    // holder.
    ASSERT_TRUE(truth.Read(dir.file("fam/truth.txt"), networks.holder())) << truth.error();
    EXPECT_EQ(truth.annotatedNodes(), 300u);
    EXPECT_EQ(truth.unknownNames(), 0u);

    // One position per truth group with its first member in every network.
    Alignment alignment;
    alignment.Reset(3);
    for (const auto& w : lines(dir.file("fam/truth.txt"))) {
        // A 0 in the row means that no member has been found for that network yet. For a line with
        // label t and members a1, a2 of net1 and b1 of net2, the row ends as the ids of a1 and b1
        // followed by 0; a2 is passed over and nothing is added for net3.
        std::vector<unsigned> row(3, 0);
        for (size_t i = 1; i < w.size(); ++i)
            for (unsigned g = 0; g < 3; ++g) {
                const auto& byName = networks.holder().nodesByName[g];
                const auto it = byName.find(w[i]);
                if (it != byName.end() && row[g] == 0)
                    row[g] = it->second->id;
            }
        for (unsigned g = 0; g < 3; ++g)
            if (row[g])
                alignment.Add(g, row[g]);
        alignment.EndCluster();
    }
    const QualityReport report(networks.holder(), alignment, &truth);
    EXPECT_DOUBLE_EQ(report.all.spe, 1.0);
    EXPECT_DOUBLE_EQ(report.all.mne, 0.0);
    EXPECT_DOUBLE_EQ(report.complete.spe, 1.0);
    for (const PairQuality& q : report.pairs) {
        EXPECT_DOUBLE_EQ(q.nc, 1.0);
        EXPECT_LE(q.s3, std::min(q.ec, q.ics));
        EXPECT_GT(q.ec, 0.2) << "related networks share much of their structure";
    }
}

TEST(GenBinary, BadOptionsExitWithStatus2)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each row breaks one rule, so the message can be traced to that option alone. The bad node
    // list is expected to be quoted whole, not just its "abc" part.
    const Case cases[] = {
        {{"--networks", "3"}, "korvel-gen: --out DIR is required"},
        {{"--out", "x", "--nodes", "100,abc"}, "korvel-gen: bad value '100,abc' for --nodes"},
        {{"--out", "x", "--networks", "1"}, "korvel-gen: the number of networks must lie in 2..100"},
        {{"--out", "x", "--dup", "1.5"}, "korvel-gen: probabilities and rates must lie in [0, 1]"},
        {{"--out", "x", "--colour", "red"}, "korvel-gen: unknown option --colour"},
        {{"--out", "x", "--seed"}, "korvel-gen: option --seed needs a value"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const RunResult r = runTool(KORVEL_GEN_BINARY, c.args, dir);
        EXPECT_EQ(r.status, 2) << c.message;
        // rfind with start position 0 can match only at the beginning, so the message must come
        // first on standard error while further text may follow it.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        EXPECT_EQ(readFile(dir.file("x/truth.txt")), "") << "nothing is written on bad options";
    }
}

} // namespace
