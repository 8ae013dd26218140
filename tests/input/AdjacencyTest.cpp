#include <gtest/gtest.h>

#include <vector>

#include "input/Adjacency.h"
#include "input/Node.h"

namespace {

// Nodes whose addresses run against their identifiers, so that the neighbour sets (ordered by
// address) list every neighbour in descending identifier: the rows still come out ascending,
// whatever the mix of directions, so nothing read along them depends on where the nodes live.
TEST(Adjacency, RowsAscendByIdentifierWhateverTheNodeAddresses)
{
    const unsigned n = 5;
    std::vector<ProteinNode> storage(n);  // contiguous: storage[k] has identifier n - k
    std::vector<ProteinNode*> byId(n);
    for (unsigned k = 0; k < n; ++k) {
        storage[k].id = n - k;
        byId[n - 1 - k] = &storage[k];
    }
    auto link = [&](unsigned from, unsigned to) {
        ProteinNode* a = byId[from - 1];
        ProteinNode* b = byId[to - 1];
        a->neighbors.insert(b);
        b->neighbors.insert(a);
        a->successors.insert(b);
        b->predecessors.insert(a);
    };
    // Node 1: one way out to 5 and 2, one way in from 4, both ways with 3.
    link(1, 5);
    link(1, 2);
    link(4, 1);
    link(1, 3);
    link(3, 1);
    Adjacency adj;
    adj.build(byId);
    std::vector<unsigned> ids, codes;
    for (const uint32_t* e = adj.begin(1); e != adj.end(1); ++e) {
        ids.push_back(Adjacency::idOf(*e));
        codes.push_back(Adjacency::codeOf(*e));
    }
    EXPECT_EQ(ids, (std::vector<unsigned>{2, 3, 4, 5}));
    EXPECT_EQ(codes, (std::vector<unsigned>{1, 3, 2, 1}));
    EXPECT_EQ(adj.code(1, 4), 2u);
    EXPECT_EQ(adj.code(5, 1), 2u);
}

} // namespace
