// The cluster step on small given alignments: networks A, B, ... whose nodes x0, x1, ... are
// aligned by their index, with the edges and the similar pairs (similarity 0.9) of each test. The
// networks hold the nodes that the edges name; a position without its network's node is empty.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "clusters/ClusterBuilder.h"
#include "precalc/NodeCandidates.h"
#include "precalc/NodeMapping.h"
#include "precalc/PrecalcFixture.h"

namespace {

const char* const NETWORKS = "abcde";

using Pairs = std::vector<std::pair<std::string, std::string>>;

class ClusterBuilderTest : public PrecalcTest {
protected:
    // The edges and the similar pairs by node name; a node's letter names its network.
    void family(unsigned count, unsigned nodes, const Pairs& edges, const Pairs& similar)
    {
        std::vector<std::string> names;
        for (unsigned g = 0; g < count; ++g)
            names.push_back(std::string(1, char('A' + g)));
        groups(names);
        for (const auto& e : edges)
            edge(groupOf(e.first), e.first, e.second);
        // The similarity lists alone make the pair scores.
        settings.pairWeightGED = 0;
        settings.weightGED = 0;
        settings.weightSeqSim = 1;
        const unsigned pairs = count * (count - 1) / 2;
        settings.seqSimFiles.assign(pairs, "");
        settings.seqSimFirstGroups.assign(pairs, 0);
        for (unsigned g = 0; g < count; ++g)
            for (unsigned h = g + 1; h < count; ++h) {
                if (unlisted == std::make_pair(g, h))
                    continue;
                const std::string file = name(g, 9) + name(h, 9) + ".sim";
                std::ofstream out(file);
                for (const auto& s : similar)
                    if (groupOf(s.first) == g && groupOf(s.second) == h)
                        out << s.first << " " << s.second << " 0.9\n";
                settings.seqSimFiles[data.pairIdx(g, h)] = file;
                settings.seqSimFirstGroups[data.pairIdx(g, h)] = g;
            }
        ASSERT_TRUE(prepare()) << output;
        for (unsigned g = 0; g < count; ++g) {
            alignment.emplace_back();
            for (unsigned i = 0; i < nodes; ++i) {
                const ProteinNode* n = reg.Get(g, name(g, i), false);
                alignment.back().ids.push_back(n ? n->id : 0);
            }
        }
    }

    static std::string name(unsigned g, unsigned i) { return std::string(1, NETWORKS[g]) + std::to_string(i); }
    static unsigned groupOf(const std::string& node) { return unsigned(node[0] - 'a'); }

    // Every cluster as its members' names joined by spaces, then its confidence and for a fringe
    // the index of its cluster.
    std::vector<std::string> clusters(bool fringe, bool split = true)
    {
        const NodeCandidates similar(data, 64, nullptr, false);
        ClusterBuilder builder(data, similar);
        ClusterParams params;
        params.fringe = fringe;
        params.split = split;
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

    // Five networks: position 0 holds the nodes x0, all similar to each other, position 1 the
    // nodes x1, each with an edge to its network's x0, so that every edge of position 1 is
    // conserved. Of position 1, a1, b1 and c1 are similar to each other, d1 and e1 only to each
    // other.
    void fringeFamily()
    {
        Pairs edges, similar;
        for (unsigned g = 0; g < 5; ++g) {
            edges.push_back({name(g, 0), name(g, 1)});
            for (unsigned h = g + 1; h < 5; ++h) {
                similar.push_back({name(g, 0), name(h, 0)});
                if (h < 3 || g >= 3)
                    similar.push_back({name(g, 1), name(h, 1)});
            }
        }
        family(5, 2, edges, similar);
    }

    std::vector<NodeMapping> alignment;
    // A pair of networks g < h that family() gives no similarity list at all.
    std::pair<unsigned, unsigned> unlisted{0, 0};
};

// In the fringe family d1 and e1 are similar to a quarter of the members of the other networks,
// and the peel takes them off the cluster of a1, b1 and c1. The edges of d0 and e0 go to that
// fringe, which does not split x0 off.
TEST_F(ClusterBuilderTest, MembersPeeledOffTheirClusterFormItsFringe)
{
    fringeFamily();
    EXPECT_EQ(clusters(true),
              (std::vector<std::string>{"a0 b0 c0 d0 e0 1.00", "a1 b1 c1 1.00", "d1 e1 1.00 beside 1"}));
    EXPECT_EQ(clusters(false), (std::vector<std::string>{"a0 b0 c0 d0 e0 1.00", "a1 b1 c1 1.00"}));
}

// Without a list between D and E the fringe holds no pair with similarity data: its confidence is
// the share of its other networks whose edges support a member, and E's edge e1 - e0 is conserved
// through D's d1 - d0.
TEST_F(ClusterBuilderTest, AFringeWithoutSimilarityDataTakesItsConfidenceFromTheEdges)
{
    unlisted = {3, 4};
    fringeFamily();
    EXPECT_EQ(clusters(true),
              (std::vector<std::string>{"a0 b0 c0 d0 e0 1.00", "a1 b1 c1 1.00", "d1 e1 1.00 beside 1"}));
}

// Five networks: the nodes x0 are all similar but e0, similar to a0, c0 and d0 only. The edges of a0
// and b0 go to a1 and b1, those of c0 and d0 to c2 and d2, two clusters apart; e0's only edge
// goes to e9, outside the alignment. No conserved edge joins A and
// B to C and D in the cluster of the x0, which splits in two; e0 goes with the half it is more
// similar to, and the larger half keeps the cluster's place.
TEST_F(ClusterBuilderTest, ClusterSplitsAlongNetworksThatNoConservedEdgeJoins)
{
    family(5, 3, {{"a0", "a1"}, {"b0", "b1"}, {"c0", "c2"}, {"d0", "d2"}, {"e0", "e9"}},
           {{"a0", "b0"}, {"a0", "c0"}, {"a0", "d0"}, {"b0", "c0"}, {"b0", "d0"}, {"c0", "d0"}, {"c0", "e0"},
            {"d0", "e0"}, {"a0", "e0"}, {"a1", "b1"}, {"c2", "d2"}});
    const std::vector<std::string> parts{"c0 d0 e0 1.00", "a1 b1 1.00", "c2 d2 1.00", "a0 b0 1.00"};
    EXPECT_EQ(clusters(true), parts);
    EXPECT_EQ(clusters(false), parts);
    EXPECT_EQ(clusters(true, false),
              (std::vector<std::string>{"a0 b0 c0 d0 e0 0.90", "a1 b1 1.00", "c2 d2 1.00"}));
}

} // namespace
