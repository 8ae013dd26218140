// The local search's moves on the eight-network set, on the agent that the seeded construction
// builds. Argument 0 scores by the edit distance alone (edge lists), argument 1 with the
// similarity lists and weightGED=0.5 weightSeqSim=0.5; items_per_second = moves per second on
// one core. BM_MoveEvaluation: a move's group, position and target drawn as the local search
// draws them and its exact score change, on an agent that never changes. BM_LocalSearchMoves:
// whole moves, an improving one applied to the agent with its caches, as an offspring of the
// local search makes them (2000 moves from the seeded agent per iteration).
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchNetworks.h"
#include "evolution/Evolution.h"
#include "evolution/EvolutionLocalSearch.h"
#include "model/AgentMgr.h"
#include "threads/MTRand.h"

namespace {

struct Seeded {
    explicit Seeded(const DataHolder& d) : data(d), evo(d, nullptr), mgr(d), rand(7)
    {
        evo.Link(mgr);
        evo.Init();  // the settings ask for no population: only the node tables are built
        agent = mgr.newAgent();
        evo.initMappingSeeded(agent, rand);
    }
    ~Seeded()
    {
        mgr.deleteAgent(agent);
        evo.Unlink();
    }
    const DataHolder& data;
    Evo evo;
    AgentMgr mgr;
    MTRand rand;
    MatchingAgent* agent;
};

// The seeded agent of the benchmark's argument, built once; null (the benchmark skipped) when
// the data set is missing.
Seeded* seededAgent(benchmark::State& state)
{
    BenchNetworks* nets = BenchNetworks::get("napabench-v1-8way-DMR-family1", false, state.range(0) != 0);
    if (!nets) {
        state.SkipWithError("data set missing");
        return nullptr;
    }
    nets->settings.seededInit = 1;
    nets->settings.maxAgents = 0;
    static std::unique_ptr<Seeded> seeded[2];
    std::unique_ptr<Seeded>& s = seeded[state.range(0) != 0];
    if (!s)
        s = std::make_unique<Seeded>(nets->data);
    return s.get();
}

void BM_MoveEvaluation(benchmark::State& state)
{
    Seeded* s = seededAgent(state);
    if (!s)
        return;
    const unsigned groups = s->data.groupCount();
    const unsigned length = s->data.maxNodeCount();
    MTRand rand(11);
    const OperatorContext ctx = s->evo.context(rand);
    double sum = 0.0;
    for (auto _ : state) {
        const unsigned g = 1 + rand.randInt(groups - 2);
        const unsigned p = rand.randInt(length - 1);
        const unsigned q = localSearchTarget(ctx, s->agent, g, p);
        sum += s->evo.moveEvaluator()->swapDelta(*s->agent, g, p, q);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveEvaluation)->Arg(0)->Arg(1);

void BM_LocalSearchMoves(benchmark::State& state)
{
    Seeded* s = seededAgent(state);
    if (!s)
        return;
    s->agent->getGlobalScore();  // the moves keep the caches exact: they start exact
    MatchingAgent* work = s->mgr.newAgent();
    MTRand rand(11);
    const OperatorContext ctx = s->evo.context(rand);
    const unsigned moves = 2000;
    for (auto _ : state) {
        state.PauseTiming();
        work->copyFromAgent(*s->agent);
        state.ResumeTiming();
        benchmark::DoNotOptimize(localSearchMoves(ctx, work, moves));
    }
    s->mgr.deleteAgent(work);
    state.SetItemsProcessed(int64_t(state.iterations()) * moves);
}
BENCHMARK(BM_LocalSearchMoves)->Arg(0)->Arg(1);

} // namespace
