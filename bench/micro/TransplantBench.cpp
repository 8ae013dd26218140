// One offspring of the local search (localSearchMoves = 2000 moves), one of region transplant
// (transplantRegions = 32 regions) and one of difference search (2000 moves), from agents of the seeded construction on the eight-network
// set with its similarity lists (weightGED=0.5 weightSeqSim=0.5), caches marked as a round marks
// them. items_per_second = offspring per second on one core.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchNetworks.h"
#include "evolution/AgentEdits.h"
#include "evolution/Evolution.h"
#include "evolution/EvolutionDifferenceSearch.h"
#include "evolution/EvolutionLocalSearch.h"
#include "evolution/EvolutionTransplant.h"
#include "model/AgentMgr.h"
#include "threads/MTRand.h"

namespace {

struct Parents {
    explicit Parents(const DataHolder& data) : evo(data, nullptr), mgr(data), rand(7)
    {
        evo.Link(mgr);
        evo.Init();  // the settings ask for no population: only the node tables are built
        for (MatchingAgent*& parent : parents) {
            parent = mgr.newAgent();
            evo.initMappingSeeded(parent, rand);
            Evo::prepareParentScores(parent);
        }
        child = mgr.newAgent();
    }
    ~Parents()
    {
        for (MatchingAgent* agent : {parents[0], parents[1], child})
            mgr.deleteAgent(agent);
        evo.Unlink();
    }
    Evo evo;
    AgentMgr mgr;
    MTRand rand;
    MatchingAgent* parents[2];
    MatchingAgent* child;
};

void BM_MoveOffspring(benchmark::State& state, int op)
{
    BenchNetworks* nets = BenchNetworks::get("napabench-v1-8way-DMR-family1", false, true);
    if (!nets) {
        state.SkipWithError("data set missing");
        return;
    }
    nets->settings.seededInit = 1;
    nets->settings.maxAgents = 0;
    static std::unique_ptr<Parents> parents;
    if (!parents)
        parents = std::make_unique<Parents>(nets->data);
    Parents& p = *parents;
    const OperatorContext ctx = p.evo.context(p.rand);
    for (auto _ : state) {
        const unsigned changed = op == OP_TRANSPLANT    ? doRegionTransplant(ctx, p.child, p.parents[0], p.parents[1], 32)
                                 : op == OP_DIFFSEARCH ? doDifferenceSearch(ctx, p.child, p.parents[0], p.parents[1], 2000)
                                                       : doLocalSearch(ctx, p.child, p.parents[0], 2000);
        AgentEdits::markChanged(p.evo._data, p.child, changed, true);
        benchmark::DoNotOptimize(p.child->getGlobalScore());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK_CAPTURE(BM_MoveOffspring, LOCALSRCH, int(OP_LOCALSEARCH))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MoveOffspring, TRANSPLANT, int(OP_TRANSPLANT))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MoveOffspring, DIFFSRCH, int(OP_DIFFSEARCH))->Unit(benchmark::kMillisecond);
