#include "quality/QualityReport.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "quality/AlignmentReader.h"
#include "quality/EvalNetworks.h"
#include "quality/TruthGroups.h"
#include "support/Files.h"

using korvel_test::testData;

namespace {

// Networks from edge-list fixtures, an alignment and an optional truth, evaluated.
struct Evaluation {
    EvalNetworks networks;
    Alignment alignment;
    TruthGroups truth;
    std::unique_ptr<QualityReport> report;

    Evaluation(const std::vector<std::pair<std::string, std::string>>& groups, const std::string& mapping,
               const std::string& truthFile = "")
    {
        EvalOptions options;
        options.groupCount = unsigned(groups.size());
        for (const auto& g : groups) {
            options.groupNames.push_back(g.first);
            options.sources.push_back({NetworkSource::EDGELIST, g.first, testData("quality/data/" + g.second)});
        }
        EXPECT_TRUE(networks.FromOptions(options)) << networks.error();
        AlignmentReader reader(networks.holder());
        EXPECT_TRUE(reader.Read(testData("quality/data/" + mapping), alignment)) << reader.error();
        if (!truthFile.empty()) {
            EXPECT_TRUE(truth.Read(testData("quality/data/" + truthFile), networks.holder())) << truth.error();
        }
        report = std::make_unique<QualityReport>(networks.holder(), alignment, truthFile.empty() ? nullptr : &truth);
    }
};

const double EPS = 1e-12;

TEST(QualityReport, IdentityOfANetworkWithItselfScoresOne)
{
    Evaluation two({{"X", "tri.el"}, {"Y", "tri.el"}}, "tri_identity.mmapping");
    const QualityReport& r = *two.report;
    ASSERT_EQ(r.pairs.size(), 1u);
    EXPECT_EQ(r.pairs[0].conserved, 4u);
    EXPECT_DOUBLE_EQ(r.pairs[0].ec, 1.0);
    EXPECT_DOUBLE_EQ(r.pairs[0].ics, 1.0);
    EXPECT_DOUBLE_EQ(r.pairs[0].s3, 1.0);
    EXPECT_DOUBLE_EQ(r.ciq, 1.0);
    EXPECT_DOUBLE_EQ(r.ncv, 1.0);
    EXPECT_DOUBLE_EQ(r.ncvCiq, 1.0);
    EXPECT_EQ(r.tuplesByK[2], 4u);
    EXPECT_EQ(r.positions, 5u); // the all-empty position korvel always writes is no cluster

    // Three copies, listed in another order than the node identifiers.
    Evaluation three({{"X", "tri.el"}, {"Y", "tri.el"}, {"Z", "tri.el"}}, "tri3_identity.mmapping");
    const QualityReport& t = *three.report;
    ASSERT_EQ(t.pairs.size(), 3u);
    EXPECT_DOUBLE_EQ(t.meanEC, 1.0);
    EXPECT_DOUBLE_EQ(t.meanICS, 1.0);
    EXPECT_DOUBLE_EQ(t.meanS3, 1.0);
    EXPECT_DOUBLE_EQ(t.ciq, 1.0);
    EXPECT_DOUBLE_EQ(t.ncv, 1.0);
    EXPECT_EQ(t.tuplesByK[3], 4u);
    EXPECT_EQ(t.tuplesByK[2], 0u);
}

TEST(QualityReport, SingletonsConserveNothing)
{
    Evaluation e({{"X", "tri.el"}, {"Y", "tri.el"}}, "tri_singletons.mmapping");
    const QualityReport& r = *e.report;
    EXPECT_DOUBLE_EQ(r.ciq, 0.0);
    EXPECT_DOUBLE_EQ(r.ncv, 0.0);
    EXPECT_DOUBLE_EQ(r.ncvCiq, 0.0);
    EXPECT_DOUBLE_EQ(r.pairs[0].ec, 0.0);
    EXPECT_DOUBLE_EQ(r.pairs[0].s3, 0.0);
    // No node of Y is aligned to X: ICS has no edges to be a fraction of.
    EXPECT_TRUE(std::isnan(r.pairs[0].ics));
    EXPECT_EQ(r.tuplesByK[1], 8u);
    EXPECT_EQ(r.tuplesByK[2], 0u);
}

// P: p1-p2 p2-p3 p3-p1 p3-p4 p4-p5 (5 edges); Q: q1-q2 q2-q3 q3-q4 q4-q5 q5-q6 q1-q3 q2-q6 q2-q5 (8 edges).
// Alignment p1~q1 p2~q2 p3~q3 p4~q5, p5 q4 q6 alone. P has fewer edges, so it is the first network.
// Conserved: p1p2, p2p3, p3p1 = 3. EC = 3/5. Q edges among q1 q2 q3 q5: q1q2 q2q3 q1q3 q2q5 = 4.
// ICS = 3/4, S3 = 3/(5+4-3) = 1/2. CIQ: the three conserved cluster pairs have w = 2, s = 2,
// cs = 1; every other cluster pair has one edge (cs = 0): CIQ = 6/13. NCV = 8/11.
// Truth: G1 p1 q1 | G2 p2 q2 q6 | G3 p3 q5 | G4 p4 q3 | G5 q4; p5 unannotated (10 annotated nodes).
// NC = 2/4 (p3~q3 and p4~q5 are wrong). Annotated clusters: the four pairs; correct: 2;
// SPE = 1/2, CN = 4, SEN = 4/10; MNE = (0 + 0 + 1 + 1)/4. Every annotated cluster spans both networks.
TEST(QualityReport, HandCheckedTwoNetworkCase)
{
    // The second file lists Q's column first, uses CRLF line ends and leaves the unaligned nodes out.
    for (const char* mapping : {"pq.mmapping", "pq_swapped_unlisted.mmapping"}) {
        SCOPED_TRACE(mapping);
        Evaluation e({{"P", "P.el"}, {"Q", "Q.el"}}, mapping, "pq.truth");
        const QualityReport& r = *e.report;
        ASSERT_EQ(r.pairs.size(), 1u);
        const PairQuality& q = r.pairs[0];
        EXPECT_EQ(q.first, 0u);
        EXPECT_EQ(q.second, 1u);
        EXPECT_EQ(q.firstEdges, 5u);
        EXPECT_EQ(q.inducedEdges, 4u);
        EXPECT_EQ(q.conserved, 3u);
        EXPECT_NEAR(q.ec, 0.6, EPS);
        EXPECT_NEAR(q.ics, 0.75, EPS);
        EXPECT_NEAR(q.s3, 0.5, EPS);
        EXPECT_EQ(q.annotatedPairs, 4u);
        EXPECT_EQ(q.correctPairs, 2u);
        EXPECT_NEAR(q.nc, 0.5, EPS);
        EXPECT_NEAR(r.meanEC, 0.6, EPS);
        EXPECT_NEAR(r.ciq, 6.0 / 13.0, EPS);
        EXPECT_NEAR(r.ncv, 8.0 / 11.0, EPS);
        EXPECT_NEAR(r.ncvCiq, std::sqrt(48.0 / 143.0), EPS);
        EXPECT_EQ(r.tuplesByK[2], 4u);
        EXPECT_EQ(r.annotatedNodes, 10u);
        for (const ClusterQuality* c : {&r.all, &r.complete}) {
            EXPECT_EQ(c->annotated, 4u);
            EXPECT_EQ(c->correct, 2u);
            EXPECT_EQ(c->correctNodes, 4u);
            EXPECT_NEAR(c->spe, 0.5, EPS);
            EXPECT_NEAR(c->sen, 0.4, EPS);
            EXPECT_NEAR(c->mne, 0.5, EPS);
        }
    }
}

// A: a1-a2 a2-a3; B: b1-b2 b2-b3 b3-b4; C: c1-c2. Truth T1 = a1 b1 b2 c1 (b1, b2 duplicated
// genes), T2 = a2 b3 c2, T3 = a3; b4 unannotated; 8 annotated nodes.
// Clusters: {a1 b2 c1} T1 T1 T1 correct; {a2 b1} T2 T1 wrong, NE 1; {a3 b3 c2} T3 T2 T2 wrong,
// NE = H(1/3, 2/3)/ln 2; {b4} not annotated.
TEST(QualityReport, TruthMeasuresWithDuplicatedGenes)
{
    Evaluation e({{"A", "A.el"}, {"B", "B.el"}, {"C", "C.el"}}, "abc.mmapping", "abc.truth");
    const QualityReport& r = *e.report;
    const double mixed = -(std::log(1.0 / 3) / 3 + 2 * std::log(2.0 / 3) / 3) / std::log(2.0);

    EXPECT_EQ(e.truth.groupCount(), 3u);
    EXPECT_EQ(r.unknownTruthNames, 1u); // zz9
    EXPECT_EQ(r.annotatedNodes, 8u);
    EXPECT_EQ(r.all.clusters, 4u);
    EXPECT_EQ(r.all.annotated, 3u);
    EXPECT_EQ(r.all.correct, 1u);
    EXPECT_EQ(r.all.correctNodes, 3u);
    EXPECT_NEAR(r.all.spe, 1.0 / 3, EPS);
    EXPECT_NEAR(r.all.sen, 3.0 / 8, EPS);
    EXPECT_NEAR(r.all.mne, (0 + 1 + mixed) / 3, EPS);

    EXPECT_EQ(r.complete.clusters, 2u);
    EXPECT_EQ(r.complete.annotated, 2u);
    EXPECT_EQ(r.complete.correct, 1u);
    EXPECT_EQ(r.complete.correctNodes, 3u);
    EXPECT_NEAR(r.complete.spe, 0.5, EPS);
    EXPECT_NEAR(r.complete.sen, 3.0 / 8, EPS);
    EXPECT_NEAR(r.complete.mne, mixed / 2, EPS);

    // NC per pair; C has the fewest edges and is the first network of its pairs.
    struct Expect {
        unsigned first, second;
        double nc;
    };
    const Expect expected[] = {{0, 1, 1.0 / 3}, {2, 0, 0.5}, {2, 1, 1.0}};
    ASSERT_EQ(r.pairs.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.pairs[i].first, expected[i].first) << i;
        EXPECT_EQ(r.pairs[i].second, expected[i].second) << i;
        EXPECT_NEAR(r.pairs[i].nc, expected[i].nc, EPS) << i;
    }
    EXPECT_EQ(r.tuplesByK[2], 1u);
    EXPECT_EQ(r.tuplesByK[3], 2u);
}

} // namespace
