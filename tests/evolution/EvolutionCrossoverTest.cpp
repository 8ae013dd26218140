#include <gtest/gtest.h>

#include "EvolutionTestSupport.h"
#include "evolution/Evolution.h"
#include "threads/MTRand.h"

using namespace korvel_test;

// Two copies of one parent: every round takes that parent's tuples, so every node of the
// offspring stands where it stands in the parent.
TEST(OctopusCrossover, IdenticalParentsGiveTheParent)
{
    for (const auto* files : {&twoGroups(), &threeGroups(), &fourGroups()}) {
        const World* w = sharedWorld(*files);
        ASSERT_NE(w, nullptr);
        Evo evo(*w->data, nullptr);
        for (unsigned seed = 1; seed <= 10; ++seed) {
            std::unique_ptr<MatchingAgent> parent = newAgent(*w);
            MTRand rand(seed);
            evo._InitMappingRandom(parent.get(), rand, w->allGroups());
            evo._MarkChanged(parent.get(), w->allGroups());
            evo._UseParent(parent.get(), true);
            std::unique_ptr<MatchingAgent> child = newAgent(*w);
            const MatchingAgent* parents[] = {parent.get(), parent.get(), parent.get()};
            evo._DoOctopusCrossoverMulti(child.get(), rand, parents, 2 + seed % 2);
            evo._MarkChanged(child.get(), w->allGroups());
            ASSERT_TRUE(consistent(*w, *child));
            for (unsigned g = 1; g < w->groups(); ++g)
                EXPECT_EQ(child->_index[g], parent->_index[g]) << w->groups() << " groups, group " << g;
            EXPECT_FLOAT_EQ(child->health, w->settings.basicHealth);
        }
    }
}

// The crossover reads a parent's sub-tuple score of a subset through the data holder's
// subset ranks; they must name the agent's own record of that subset, also for six groups.
TEST(OctopusCrossover, SubsetRanksAddressTheAgentsSubTupleRecords)
{
    const World* w = sharedWorld({"net8a.el", "net8b.el", "net3a.el", "net3b.el", "net16.el", "net8a.el"});
    ASSERT_NE(w, nullptr);
    std::unique_ptr<MatchingAgent> agent = newAgent(*w);
    agent->GenerateNextSubsetsForWholeMapping();
    const size_t block = size_t(1) << (w->groups() - 1);
    for (unsigned pos = 0; pos <= agent->_maxNodeCount; ++pos)
        for (unsigned mask = 1; mask < (1u << w->groups()); mask += 2)
            ASSERT_EQ(agent->_subTuples[block * pos + w->data->subsetRanks[mask >> 1]].groupMask, mask)
                << "position " << pos;
}
