/*
 * Generates families of related networks in memory and checks the properties their consumers rely
 * on: size, degree and clustering shape, shared ancestry, and similarity values that separate
 * related from unrelated nodes. The generator is constructed from parameters, and Generate runs
 * before any network, name or similarity is read. Nodes of different networks are related when
 * they have the same ancestor index, which links the ancestry test with the similarity test.
 * Invalid parameters are tested on FamilyParams alone, without generating anything.
 */
#include "generator/NetworkFamilyGenerator.h"

#include <set>

#include <gtest/gtest.h>

namespace {

// Four different sizes let a mix-up between networks show as a wrong node count. The smallest,
// 120, determines the expected ancestor size of 96, and the fixed seed makes the statistical
// checks repeatable.
FamilyParams mixedSizes()
{
    FamilyParams p;
    p.networks = 4;
    p.nodes = {120, 150, 180, 240};
    p.seed = 7;
    return p;
}

TEST(NetworkFamilyGenerator, NetworksHaveTheAskedSizeAndAPpiLikeShape)
{
    NetworkFamilyGenerator gen(mixedSizes());
    gen.Generate();
    ASSERT_EQ(gen.networks().size(), 4u);
    EXPECT_EQ(gen.ancestor().nodeCount(), 96u); // 4/5 of the smallest network
    for (unsigned g = 0; g < 4; ++g) {
        SCOPED_TRACE(g);
        const FamilyGraph& net = gen.networks()[g];
        EXPECT_EQ(net.nodeCount(), gen.params().nodesOf(g));
        for (unsigned u = 0; u < net.nodeCount(); ++u)
            EXPECT_GE(net.degree(u), 1u) << "an isolated node would be missing from the edge list";
        // Each edge adds to the degree of two nodes, hence the factor 2.
        const double mean = 2.0 * double(net.edgeCount()) / net.nodeCount();
        const unsigned randomMax = RandomGraphMaxDegree(net.nodeCount(), mean);
        // Heavy tail: hubs far beyond what a random graph of the same density has.
        EXPECT_GT(net.MaxDegree(), 2 * randomMax) << "max " << net.MaxDegree() << ", random " << randomMax;
        // In a random graph the expected clustering equals the density, so a factor of 3 shows
        // triangles beyond chance.
        EXPECT_GT(net.AverageClustering(), 3 * net.Density())
            << "clustering " << net.AverageClustering() << ", density " << net.Density();
        std::set<std::string> names(gen.names()[g].begin(), gen.names()[g].end());
        EXPECT_EQ(names.size(), net.nodeCount());
    }
}

TEST(NetworkFamilyGenerator, DescendantsShareAncestryAndDuplicates)
{
    NetworkFamilyGenerator gen(mixedSizes());
    gen.Generate();
    const unsigned ancestors = gen.ancestor().nodeCount();
    for (unsigned g = 0; g < 4; ++g) {
        const FamilyGraph& net = gen.networks()[g];
        // Counts the descendants of each ancestral node in this network. Even the smallest network
        // has 120 nodes for 96 ancestors, so at least one count must exceed 1.
        std::vector<unsigned> copies(ancestors, 0);
        for (unsigned u = 0; u < net.nodeCount(); ++u) {
            ASSERT_LT(net.ancestor(u), ancestors);
            ++copies[net.ancestor(u)];
        }
        unsigned duplicated = 0, kept = 0;
        for (unsigned c : copies) {
            duplicated += c > 1;
            kept += c > 0;
        }
        // Larger than the ancestor: some ancestral nodes must have several descendants.
        EXPECT_GT(duplicated, 0u) << g;
        // Duplication must not come from a few ancestors only: more than 48 of the 96 need a
        // descendant in each network.
        EXPECT_GT(kept, ancestors / 2) << g;
    }
}

TEST(NetworkFamilyGenerator, SimilarityFavoursRelatedNodes)
{
    NetworkFamilyGenerator gen(mixedSizes());
    gen.Generate();
    const auto& nets = gen.networks();
    ASSERT_EQ(gen.similarities().size(), 6u);
    // The similarity lists are indexed by pair in loop order: (0,1), (0,2), (0,3), (1,2), (1,3),
    // (2,3) are 0 to 5. The index therefore advances with b and is not reset for the next a.
    unsigned pair = 0;
    for (unsigned a = 0; a < 4; ++a)
        for (unsigned b = a + 1; b < 4; ++b, ++pair) {
            double related = 0, unrelated = 0;
            unsigned nRelated = 0, nUnrelated = 0;
            std::set<std::pair<unsigned, unsigned>> seen;
            for (const SimilarityHit& h : gen.similarities()[pair]) {
                // These two checks are fatal because the indices are used for the ancestor lookup
                // below.
                ASSERT_LT(h.first, nets[a].nodeCount());
                ASSERT_LT(h.second, nets[b].nodeCount());
                EXPECT_TRUE(h.value >= 0.0 && h.value <= 1.0) << h.value;
                EXPECT_TRUE(seen.insert({h.first, h.second}).second) << "pair listed twice";
                if (nets[a].ancestor(h.first) == nets[b].ancestor(h.second)) {
                    related += h.value;
                    ++nRelated;
                } else {
                    unrelated += h.value;
                    ++nUnrelated;
                }
            }
            // Both counts are divisors in the final comparison, so an empty class has to end the
            // test here.
            ASSERT_GT(nRelated, 0u);
            ASSERT_GT(nUnrelated, 0u) << "false hits expected";
            EXPECT_GT(related / nRelated, unrelated / nUnrelated + 0.2);
        }
}

TEST(NetworkFamilyGenerator, InvalidParametersAreNamed)
{
    struct Case {
        // Lambdas without captures convert to plain function pointers, so each row can hold its
        // one change to the default parameters.
        void (*change)(FamilyParams&);
        const char* message;
    };
    const Case cases[] = {
        {[](FamilyParams& p) { p.networks = 1; }, "the number of networks must lie in 2..100"},
        {[](FamilyParams& p) { p.nodes = {10, 20}; }, "give one node count, or one per network (3)"},
        {[](FamilyParams& p) { p.nodes = {3}; }, "every network needs at least 4 nodes"},
        {[](FamilyParams& p) { p.ancestralNodes = 2; }, "the ancestral network needs at least 4 nodes"},
        {[](FamilyParams& p) { p.attachEdges = 0; }, "the number of attachment edges must be at least 1"},
        {[](FamilyParams& p) { p.loss = 1.0; }, "probabilities and rates must lie in [0, 1] (node loss below 1)"},
        {[](FamilyParams& p) { p.triangleClosure = -0.1; }, "probabilities and rates must lie in [0, 1]"},
        {[](FamilyParams& p) { p.simNoise = -1; }, "the similarity noise must be >= 0"},
    };
    // The defaults must be valid, otherwise a message below could come from something other than
    // the row's change.
    EXPECT_EQ(FamilyParams().Validate(), "");
    for (const Case& c : cases) {
        FamilyParams p;
        c.change(p);
        // Only the beginning is compared: the shorter text expected for triangleClosure is also
        // the start of the longer one expected for loss.
        EXPECT_EQ(p.Validate().rfind(c.message, 0), 0u) << p.Validate();
    }
}

} // namespace
