// Every operator, driven on small networks from many seeds into recycled agent objects:
// afterwards every node of every group stands exactly once, group 0 is untouched, only
// the groups the operator may change have changed, and no cached score is stale.
#include <gtest/gtest.h>

#include <functional>

#include "EvolutionTestSupport.h"
#include "evolution/AgentEdits.h"
#include "evolution/Evolution.h"
#include "evolution/EvolutionCrossover.h"
#include "evolution/EvolutionDirected.h"
#include "evolution/EvolutionGreedyInitialization.h"
#include "evolution/EvolutionGreedyMutation.h"
#include "evolution/EvolutionPMX.h"
#include "threads/MTRand.h"

using namespace korvel_test;

namespace {

struct Population {
    Evo evo;
    AgentMgr mgr;
    Population(const World& w, unsigned count) : evo(*w.data, nullptr), mgr(*w.data)
    {
        evo.Link(mgr);
        {
            QuietStdout quiet;
            evo.CreateInitialPopulation(count);
        }
        evo.calcScores();
        for (MatchingAgent* agent : mgr.agents())
            scoreFully(*agent);
        evo.beginOffspringRound();
    }
    ~Population() { evo.Unlink(); }
};

// What an operator may have changed: the groups in `allowed`, against the agent it
// copied (`base`), or against the child's own former content when base is null.
struct Outcome {
    unsigned allowed;
    const MatchingAgent* base;
};
typedef std::function<Outcome(Population&, MatchingAgent* child, MTRand& rand)> Operator;

// Copies a uniformly drawn parent and draws S over the copy, as the mutations do.
Outcome copyParent(Population& pop, MatchingAgent* child, MTRand& rand, bool tupleScores)
{
    MatchingAgent* parent = pop.mgr.GetRandomAgent(rand);
    return {pop.evo.copyParentAndDrawSubset(child, rand, parent, tupleScores), parent};
}

Outcome pmx(Population& pop, MatchingAgent* child, MTRand& rand, double x, double y)
{
    const Outcome o = copyParent(pop, child, rand, true);
    doPMXMutationMulti(pop.evo.context(rand), child, o.allowed, x, y);
    return o;
}

Outcome crossMany(Population& pop, MatchingAgent* child, MTRand& rand, bool freeTuples)
{
    // Few agents, so parents are often listed more than once.
    const unsigned count = 3 + rand.randInt(5);
    const MatchingAgent* parents[8];
    for (unsigned i = 0; i < count; ++i)
        parents[i] = pop.evo.useParent(pop.mgr.GetRandomAgent(rand));
    const OperatorContext ctx = pop.evo.context(rand);
    UserSettings settings = ctx.settings;
    settings.crossoverFreeTuples = freeTuples;
    doOctopusCrossoverMulti({ctx.data, settings, ctx.subsets, ctx.greedy, ctx.candidates, ctx.moveEvaluator,
                             ctx.scratch, ctx.rand},
                            child, parents, count);
    return Outcome{AgentEdits::allGroups(pop.evo._data), nullptr};
}

enum Marking {
    WHOLE,  // the caller marks the changed groups' pairs wholly stale
    EXACT,  // the operator marked exactly what it changed (the mutations)
    ITSELF, // the operator makes the agent consistent on its own
};

struct Case {
    const char* name;
    Operator run;
    Marking marking;
};

const Case cases[] = {
    {"RANDOM",
     [](Population& pop, MatchingAgent* child, MTRand& rand) {
         child->setSubMappingsScores();
         const unsigned S = child->GetNextSubMappingsIdToSwapIn(rand);
         initMappingRandom(pop.evo.context(rand), child, S);
         return Outcome{S, nullptr};
     },
     WHOLE},
    {"RNDMUT1", [](Population& p, MatchingAgent* c, MTRand& r) { return pmx(p, c, r, r.rand() + 0.5, 1.0); },
     EXACT},
    {"PMXLIKE", [](Population& p, MatchingAgent* c, MTRand& r) { return pmx(p, c, r, 0.95 * r.rand() + 0.8, 0.0); },
     EXACT},
    {"RNDMUT2", [](Population& p, MatchingAgent* c, MTRand& r) { return pmx(p, c, r, 0.2 * r.rand() + 0.23, 1.0); },
     EXACT},
    {"RNDMUT3", [](Population& p, MatchingAgent* c, MTRand& r) { return pmx(p, c, r, 0.2 * r.rand() + 0.23, 0.5); },
     EXACT},
    {"DIRECTMUT",
     [](Population& pop, MatchingAgent* child, MTRand& rand) {
         const Outcome o = copyParent(pop, child, rand, true);
         doDirectedMutationMulti(pop.evo.context(rand), child, o.allowed, 12, 6);
         return o;
     },
     EXACT},
    {"GRDMUT",
     [](Population& pop, MatchingAgent* child, MTRand& rand) {
         const Outcome o = copyParent(pop, child, rand, false);
         doMutationGreedyMulti(pop.evo.context(rand), child, o.allowed);
         return o;
     },
     EXACT},
    {"CROSS2",
     [](Population& pop, MatchingAgent* child, MTRand& rand) {
         MatchingAgent* a = pop.evo.useParent(pop.mgr.GetRandomAgent(rand));
         MatchingAgent* b = pop.evo.useParent(pop.mgr.GetRandomAgent(rand));
         doPMXCrossover2Multi(pop.evo.context(rand), child, a, b);
         return Outcome{AgentEdits::allGroups(pop.evo._data), nullptr};
     },
     WHOLE},
    {"CROSSMU", [](Population& p, MatchingAgent* c, MTRand& r) { return crossMany(p, c, r, false); }, WHOLE},
    {"CROSSMU free tuples", [](Population& p, MatchingAgent* c, MTRand& r) { return crossMany(p, c, r, true); },
     WHOLE},
    {"GRDINIT",
     [](Population& pop, MatchingAgent* child, MTRand& rand) {
         initMappingGreedyMulti(pop.evo.context(rand), child);
         return Outcome{AgentEdits::allGroups(pop.evo._data), nullptr};
     },
     ITSELF},
    {"choice",
     [](Population& pop, MatchingAgent* child, MTRand& rand) {
         pop.evo.initOffspringAgent(child, rand);
         return Outcome{AgentEdits::allGroups(pop.evo._data), nullptr};
     },
     ITSELF},
};

} // namespace

TEST(OperatorInvariants, EveryOperatorKeepsTheAlignmentWholeAndItsCachesFresh)
{
    for (const auto* files : {&twoGroups(), &threeGroups(), &fourGroups(), &directedGroups()}) {
        const World* w = sharedWorld(*files);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->data->directed(), files == &directedGroups());
        SCOPED_TRACE(std::to_string(w->groups()) + (w->data->directed() ? " directed groups" : " groups"));
        Population pop(*w, 5);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            for (unsigned seed = 1; seed <= 25; ++seed) {
                SCOPED_TRACE("seed " + std::to_string(seed));
                MTRand rand(seed);
                // A recycled object still holds the content and caches of its former life.
                MatchingAgent* child = pop.mgr.newAgent();
                child->copyFromAgent(*pop.mgr.agents()[seed % pop.mgr.agents().size()]);
                std::unique_ptr<MatchingAgent> before = newAgent(*w);
                before->copyFromAgent(*child);
                Outcome o{};
                {
                    QuietStdout quiet; // greedy initialisation reports each group
                    o = c.run(pop, child, rand);
                }
                if (c.marking != ITSELF)
                    AgentEdits::markChanged(pop.evo._data, child, o.allowed, c.marking == EXACT);
                ASSERT_TRUE(consistent(*w, *child));
                EXPECT_EQ(changedGroups(*child, o.base ? *o.base : *before) & ~o.allowed, 0u);
                ASSERT_TRUE(cachesFresh(*w, *child));
                pop.mgr.deleteAgent(child);
            }
        }
    }
}
