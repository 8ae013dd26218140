// The cluster table of a cluster and its fringe: the fringe names its cluster by its id in the
// file, whichever comes first, and by "-" where the threshold leaves that cluster out.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "clusters/ClusterSet.h"
#include "clusters/ClusterTableWriter.h"
#include "precalc/PrecalcFixture.h"

namespace {

class ClusterTableWriterTest : public PrecalcTest {};

TEST_F(ClusterTableWriterTest, AFringeNamesItsClusterByItsIdInTheFile)
{
    groups({"A", "B"});
    edge(0, "a1", "a2");
    edge(1, "b1", "b2");
    ASSERT_TRUE(prepare()) << output;
    const unsigned a1 = node(0, "a1")->id, a2 = node(0, "a2")->id;
    const unsigned b1 = node(1, "b1")->id, b2 = node(1, "b2")->id;
    ClusterSet clusters;
    const ClusterSet::Member core[] = {{0, a1}, {1, b1}}, fringe[] = {{0, a2}, {1, b2}};
    clusters.add(core, core + 2, 0.5);
    clusters.add(fringe, fringe + 2, 1.0, 0);
    struct Case {
        double minConfidence;
        const char* table;
    };
    const Case cases[] = {
        {0.0, "A\tB\tcluster\tconfidence\tnetworks\tnodes\tfringeOf\n"
              "a2\tb2\t1\t1.000\t2\t2\t2\n"
              "a1\tb1\t2\t0.500\t2\t2\t-\n"},
        {0.6, "A\tB\tcluster\tconfidence\tnetworks\tnodes\tfringeOf\n"
              "a2\tb2\t1\t1.000\t2\t2\t-\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        ClusterTableWriter::write(clusters, ClusterTableWriter::writtenOrder(clusters, c.minConfidence), reg, out);
        EXPECT_EQ(out.str(), c.table) << c.minConfidence;
    }
}

} // namespace
