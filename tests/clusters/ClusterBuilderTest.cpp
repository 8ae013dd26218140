// The cluster step on a given alignment of five networks A..E: position 0 holds the nodes x0,
// all similar to each other, position 1 the nodes x1, each with an edge to its network's x0, so
// that every edge of position 1 is conserved. Of position 1, a1, b1 and c1 are similar to each
// other, d1 and e1 only to each other: those two are similar to a quarter of the members of the
// other networks, and the peel takes them off the cluster of a1, b1 and c1.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "clusters/ClusterBuilder.h"
#include "precalc/NodeCandidates.h"
#include "precalc/NodeMapping.h"
#include "precalc/PrecalcFixture.h"

namespace {

const char* const NETWORKS = "abcde";

class ClusterBuilderTest : public PrecalcTest {
protected:
    void SetUp() override
    {
        PrecalcTest::SetUp();
        groups({"A", "B", "C", "D", "E"});
        for (unsigned g = 0; g < 5; ++g)
            edge(g, name(g, 0), name(g, 1));
        // The similarity lists alone make the pair scores.
        settings.pairWeightGED = 0;
        settings.weightGED = 0;
        settings.weightSeqSim = 1;
        settings.seqSimFiles.assign(10, "");
        settings.seqSimFirstGroups.assign(10, 0);
        for (unsigned g = 0; g < 5; ++g)
            for (unsigned h = g + 1; h < 5; ++h) {
                if (!listed(g, h))
                    continue;
                const std::string file = name(g, 9) + name(h, 9) + ".sim";
                std::ofstream out(file);
                out << name(g, 0) << " " << name(h, 0) << " 0.9\n";
                if (h < 3 || g >= 3)
                    out << name(g, 1) << " " << name(h, 1) << " 0.9\n";
                settings.seqSimFiles[data.pairIdx(g, h)] = file;
                settings.seqSimFirstGroups[data.pairIdx(g, h)] = g;
            }
        ASSERT_TRUE(prepare()) << output;
        for (unsigned g = 0; g < 5; ++g) {
            alignment.emplace_back();
            alignment.back().ids = {node(g, name(g, 0))->id, node(g, name(g, 1))->id};
        }
    }

    // Whether the pair of networks g < h has a similarity list.
    virtual bool listed(unsigned, unsigned) const { return true; }

    static std::string name(unsigned g, unsigned i) { return std::string(1, NETWORKS[g]) + std::to_string(i); }

    // Every cluster as its members' names joined by spaces, then its confidence and for a fringe
    // the index of its cluster.
    std::vector<std::string> clusters(bool fringe)
    {
        const NodeCandidates similar(data, 64, nullptr, false);
        ClusterBuilder builder(data, similar);
        ClusterParams params;
        params.fringe = fringe;
        ClusterSet out;
        builder.build(alignment, params, out);
        std::vector<std::string> rows;
        for (unsigned c = 0; c < out.size(); ++c) {
            std::string row;
            for (const ClusterSet::Member* m = out.begin(c); m != out.end(c); ++m)
                row += byId(m->group, m->id)->proto->name + " ";
            row += std::to_string(out.confidence(c)).substr(0, 4);
            if (out.fringeOf(c) != ClusterSet::NONE)
                row += " beside " + std::to_string(out.fringeOf(c));
            rows.push_back(row);
        }
        return rows;
    }

    std::vector<NodeMapping> alignment;
};

TEST_F(ClusterBuilderTest, MembersPeeledOffTheirClusterFormItsFringe)
{
    EXPECT_EQ(clusters(true),
              (std::vector<std::string>{"a0 b0 c0 d0 e0 1.00", "a1 b1 c1 1.00", "d1 e1 1.00 beside 1"}));
    EXPECT_EQ(clusters(false), (std::vector<std::string>{"a0 b0 c0 d0 e0 1.00", "a1 b1 c1 1.00"}));
}

// Without a list between D and E the fringe holds no pair with similarity data: its confidence is
// the share of its other networks whose edges support a member, and E's edge e1 - e0 is conserved
// through D's d1 - d0.
class ClusterBuilderWithoutListDE : public ClusterBuilderTest {
protected:
    bool listed(unsigned g, unsigned h) const override { return g != 3 || h != 4; }
};

TEST_F(ClusterBuilderWithoutListDE, AFringeWithoutSimilarityDataTakesItsConfidenceFromTheEdges)
{
    EXPECT_EQ(clusters(true),
              (std::vector<std::string>{"a0 b0 c0 d0 e0 1.00", "a1 b1 c1 1.00", "d1 e1 1.00 beside 1"}));
}

} // namespace
