/*
 * Checks that an octopus crossover of identical parents reproduces the parent, in worlds of two,
 * three and four groups. A random parent is made, its changes marked and its scores prepared with
 * useParent before the crossover reads it; the offspring then goes through markChanged before its
 * mappings, index and health are checked.
 */
#include <gtest/gtest.h>

#include "EvolutionTestSupport.h"
#include "evolution/AgentEdits.h"
#include "evolution/Evolution.h"
#include "evolution/EvolutionCrossover.h"
#include "evolution/EvolutionGreedyInitialization.h"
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
            initMappingRandom(evo.context(rand), parent.get(), w->allGroups());
            AgentEdits::markChanged(evo._data, parent.get(), w->allGroups());
            evo.useParent(parent.get());
            std::unique_ptr<MatchingAgent> child = newAgent(*w);
            const MatchingAgent* parents[] = {parent.get(), parent.get(), parent.get()};
            // The count alternates: seed 1 passes 3 parents, seed 2 passes 2. The array holds
            // three entries so that both counts stay within it.
            doOctopusCrossoverMulti(evo.context(rand), child.get(), parents, 2 + seed % 2);
            AgentEdits::markChanged(evo._data, child.get(), w->allGroups());
            ASSERT_TRUE(consistent(*w, *child));
            for (unsigned g = 1; g < w->groups(); ++g)
                EXPECT_EQ(child->index()[g], parent->index()[g]) << w->groups() << " groups, group " << g;
            EXPECT_FLOAT_EQ(child->health, w->settings.basicHealth);
        }
    }
}

