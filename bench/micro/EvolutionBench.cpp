// One offspring per evolution operator, made from a given population of the eight-network set:
// RANDOM, RNDMUT1, PMXLIKE, CROSS2, CROSSMU, DIRECTMUT and GRDMUT. Argument 0 times making the
// offspring as an offspring job does (operator and cache invalidation); argument 1 also scores
// it, as the next round's scoring job will, so the two together show what an operator costs a
// round. Parents keep their sub tables between iterations, as they do during a round; the
// mutations keep the caches of their parent's copy exact, as in a round.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchNetworks.h"
#include "evolution/Evolution.h"
#include "model/AgentMgr.h"
#include "threads/MTRand.h"

namespace {

const char* const kEightGroups = "napabench-v1-8way-DMR-family1";
// Parents: a random population and two generations of its offspring (150 agents), scored and
// sorted, so that the ranked draws meet agents of different quality.
const unsigned kFounders = 50;
const unsigned kGenerations = 2;

struct Population {
    explicit Population(const DataHolder& data) : evo(data, nullptr), mgr(data)
    {
        evo.Link(mgr);
        evo.CreateInitialPopulation(kFounders);
        for (unsigned g = 0; g < kGenerations; ++g) {
            evo.calcScores();
            mgr.Sort();
            evo.CreateOffspring(kFounders);
            evo.MergeOffspring();
        }
        evo.calcScores();
        mgr.Sort();
        evo.beginOffspringRound();
        offspring = mgr.newAgent();
        offspring->copyFromAgent(*mgr.agents()[0]);
    }
    ~Population()
    {
        mgr.deleteAgent(offspring);
        evo.Unlink();
    }

    Evo evo;
    AgentMgr mgr;
    MatchingAgent* offspring;
};

Population* population()
{
    static std::unique_ptr<Population> pop;
    if (!pop) {
        BenchNetworks* nets = BenchNetworks::get(kEightGroups);
        if (nets)
            pop = std::make_unique<Population>(nets->data);
    }
    return pop.get();
}

bool isMutation(OperatorID op)
{
    return op != OP_RANDOM && op != OP_CROSS2 && op != OP_CROSSMU;
}

// The parameter draws of each operator are those of Evo::initOffspringAgent.
unsigned makeOffspring(Evo& evo, AgentMgr& mgr, MatchingAgent* agent, MTRand& rand, OperatorID op)
{
    const double lambda = mgr.GetLambda(0.2, 0.75);
    switch (op) {
    case OP_RANDOM: {
        agent->setSubMappingsScores();
        const unsigned changed = agent->GetNextSubMappingsIdToSwapIn(rand);
        evo.initMappingRandom(agent, rand, changed);
        return changed;
    }
    case OP_RNDMUT1: {
        const unsigned changed = evo.copyParentAndDrawSubset(agent, rand, mgr.GetRandomAgentExp(rand, lambda), true);
        evo.doPMXMutationMulti(agent, rand, changed, rand.rand() + 0.5, 1.0);
        return changed;
    }
    case OP_PMXLIKE: {
        const unsigned changed = evo.copyParentAndDrawSubset(agent, rand, mgr.GetRandomAgentExp(rand, lambda), true);
        evo.doPMXMutationMulti(agent, rand, changed, 0.95 * rand.rand() + 0.8, 0.0);
        return changed;
    }
    case OP_CROSS2: {
        MatchingAgent* a = mgr.GetRandomAgent(rand);
        MatchingAgent* b = mgr.GetRandomAgent(rand);
        while (b == a)
            b = mgr.GetRandomAgent(rand);
        evo.doPMXCrossover2Multi(agent, rand, evo.useParent(a), evo.useParent(b));
        return evo.allGroups();
    }
    case OP_CROSSMU: {
        unsigned m;
        do
            m = rand.randInt(7);
        while (m > 5);
        const MatchingAgent* parents[8];
        parents[0] = evo.useParent(mgr.GetRandomAgentExp(rand, lambda));
        for (unsigned i = 1; i < m + 3; ++i)
            parents[i] = evo.useParent(mgr.GetRandomAgent(rand));
        evo.doOctopusCrossoverMulti(agent, rand, parents, m + 3);
        return evo.allGroups();
    }
    case OP_DIRECTMUT: {
        MatchingAgent* parent = mgr.GetRandomAgentExp(rand, lambda);
        const unsigned changed = evo.copyParentAndDrawSubset(agent, rand, parent, true);
        unsigned a, b;
        Evo::drawDirectedMutationSizes(rand, parent->maxNodeCount(), a, b);
        evo.doDirectedMutationMulti(agent, rand, changed, a, b);
        return changed;
    }
    case OP_GRDMUT: {
        const unsigned changed = evo.copyParentAndDrawSubset(agent, rand, mgr.GetRandomAgentExp(rand, lambda), false);
        evo.doMutationGreedyMulti(agent, rand, changed);
        return changed;
    }
    default:
        return 0;
    }
}

void BM_Offspring(benchmark::State& state, OperatorID op)
{
    Population* pop = population();
    if (!pop) {
        state.SkipWithError("data set not available");
        return;
    }
    const bool score = state.range(0) != 0;
    MTRand rand{uint32_t(op)};
    for (auto _ : state) {
        const unsigned changed = makeOffspring(pop->evo, pop->mgr, pop->offspring, rand, op);
        pop->evo.markChanged(pop->offspring, changed, isMutation(op));
        if (score)
            benchmark::DoNotOptimize(pop->offspring->getGlobalScore());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(BM_Offspring, RANDOM, OP_RANDOM)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Offspring, RNDMUT1, OP_RNDMUT1)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Offspring, PMXLIKE, OP_PMXLIKE)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Offspring, CROSS2, OP_CROSS2)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Offspring, CROSSMU, OP_CROSSMU)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Offspring, DIRECTMUT, OP_DIRECTMUT)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Offspring, GRDMUT, OP_GRDMUT)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
