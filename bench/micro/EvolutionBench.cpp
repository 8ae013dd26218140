// One offspring per evolution operator, made from a given population of the eight-network set:
// RANDOM, RNDMUT1, PMXLIKE, CROSS2, CROSSMU, DIRECTMUT and GRDMUT. Argument 0 times making the
// offspring as an offspring job does (operator and cache invalidation); argument 1 also scores
// it, as the next round's scoring job will, so the two together show what an operator costs a
// round. Parents keep their sub tables between iterations, as they do during a round; the
// mutations keep the caches of their parent's copy exact, as in a round.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchNetworks.h"
#include "evolution/AgentEdits.h"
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
        unsigned changed = 0;
        const int made = pop->evo.makeOffspringBy(op, pop->offspring, rand, changed);
        AgentEdits::markChanged(pop->evo._data, pop->offspring, changed, Evo::editsParentCopy(made));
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
