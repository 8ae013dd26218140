// The scoring hot paths on the largest network set: one position score, the whole-pair edit
// count, the global score of a fully stale agent, an agent copy and the sub-tuple table fill,
// plus the heap size of one agent.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include "BenchNetworks.h"
#include "model/GEDScore.h"
#include "model/MatchingAgent.h"
#include "support/AgentProbe.h"

namespace {

const char* const kLargest = "isobase-3species";
const char* const kEightGroups = "napabench-v1-8way-DMR-family1";

// An agent whose groups 1.. are shuffled over all positions, as the random initialisation
// leaves them.
std::unique_ptr<MatchingAgent> shuffledAgent(const BenchNetworks& nets, uint32_t seed)
{
    auto agent = std::make_unique<MatchingAgent>(nets.data, nets.data.defaultMappings());
    std::mt19937 rng(seed);
    for (unsigned g = 1; g < nets.data.groupCount(); ++g) {
        NodeMapping& m = agent->mappings()[g];
        for (size_t k = m.size() - 1; k > 0; --k) {
            const size_t r = std::uniform_int_distribution<size_t>(0, k)(rng);
            std::swap(m.ids[k], m.ids[r]);
        }
        GEDPopulateIndex(m, agent->index()[g]);
        unsigned last = 0;
        for (unsigned k = 0; k < m.size(); ++k)
            if (m.ids[k])
                last = k;
        agent->nodeCounts()[g] = last;
    }
    agent->recomputeMaxNodeCount();
    for (const auto& pair : agent->pairs())
        pair->makeDirtyPair();
    agent->markGlobalDirty();
    return agent;
}

BenchNetworks* networksOrSkip(benchmark::State& state, const char* dataset, bool directed = false)
{
    BenchNetworks* nets = BenchNetworks::get(dataset, directed);
    if (!nets)
        state.SkipWithError("data set not available");
    return nets;
}

void makeStale(MatchingAgent& agent)
{
    for (const auto& pair : agent.pairs())
        pair->makeDirtyPair();
    agent.markGlobalDirty();
}

void BM_PositionScore(benchmark::State& state)
{
    BenchNetworks* nets = networksOrSkip(state, kLargest);
    if (!nets)
        return;
    auto agent = shuffledAgent(*nets, 1);
    MatchingPair& pair = *agent->pairs()[size_t(state.range(0))];
    const unsigned length = pair.positionCount();
    unsigned k = 0;
    for (auto _ : state) {
        pair.markPositionDirty(k);
        benchmark::DoNotOptimize(pair.getPairScore(k));
        k = k + 1 == length ? 0 : k + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_WholePairGED(benchmark::State& state, const char* dataset, bool directed)
{
    BenchNetworks* nets = networksOrSkip(state, dataset, directed);
    if (!nets)
        return;
    auto agent = shuffledAgent(*nets, 2);
    MatchingPair& pair = *agent->pairs()[size_t(state.range(0))];
    for (auto _ : state) {
        GEDInfo info;
        calcWholeGEDIndexed(nets->data, pair.groupFirst(), pair.groupSecond(), pair.mappingFirst(), pair.mappingSecond(),
                            info, pair.indexFirst().data(), pair.indexSecond().data());
        benchmark::DoNotOptimize(info);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(pair.mappingFirst().size()));
    state.counters["directed"] = nets->data.directed();
}

// Argument 0: the default weights (edit distance only); 1: the pair-score sum weighted too,
// which scores every position of every pair.
void BM_GlobalScoreStale(benchmark::State& state, const char* dataset)
{
    BenchNetworks* nets = networksOrSkip(state, dataset);
    if (!nets)
        return;
    const double defaultPairsum = nets->settings.weightPairsum;
    nets->settings.weightPairsum = state.range(0) ? 1.0 : defaultPairsum;
    auto agent = shuffledAgent(*nets, 3);
    for (auto _ : state) {
        state.PauseTiming();
        makeStale(*agent);
        state.ResumeTiming();
        benchmark::DoNotOptimize(agent->getGlobalScore());
    }
    nets->settings.weightPairsum = defaultPairsum;
}

void BM_CopyFromAgent(benchmark::State& state)
{
    BenchNetworks* nets = networksOrSkip(state, kLargest);
    if (!nets)
        return;
    auto source = shuffledAgent(*nets, 4);
    source->getGlobalScore();
    auto copy = shuffledAgent(*nets, 5);
    for (auto _ : state) {
        copy->copyFromAgent(*source);
        benchmark::ClobberMemory();
    }
}

// What a crossover reads of one parent: the sub-tuple score of the whole set of groups at every
// position, summed from the parent's cached pair scores (a scored agent).
void BM_SubTupleScores(benchmark::State& state, const char* dataset)
{
    BenchNetworks* nets = networksOrSkip(state, dataset);
    if (!nets)
        return;
    auto agent = shuffledAgent(*nets, 6);
    agent->getGlobalScore();
    const unsigned all = (1u << nets->data.groupCount()) - 1;
    for (auto _ : state) {
        double sum = 0.0;
        for (unsigned p = 0; p <= agent->maxNodeCount(); ++p)
            sum += agent->subTupleScore(all, p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(agent->maxNodeCount() + 1));
}

// Heap bytes of one agent from the sizes of its members.
double agentBytes(unsigned groups, unsigned length, const std::vector<unsigned>& nodes)
{
    const double pairs = groups * (groups - 1) / 2.0;
    double bytes = sizeof(MatchingAgent);
    for (unsigned g = 0; g < groups; ++g) {
        bytes += sizeof(NodeMapping) + length * sizeof(uint32_t);
        bytes += sizeof(std::vector<unsigned>) + nodes[g] * sizeof(unsigned);
        bytes += sizeof(unsigned);
    }
    bytes += pairs * (2 * sizeof(void*) + sizeof(MatchingPair) + length * sizeof(float) + 1.0 / 8);
    bytes += double(1u << (groups - 1)) * sizeof(SubMappingScore);
    return bytes;
}

double measuredBytes(const MatchingAgent& a)
{
    double bytes = sizeof(MatchingAgent);
    for (size_t g = 0; g < a.mappings().size(); ++g) {
        const NodeMapping& m = a.mappings()[g];
        bytes += sizeof(NodeMapping) + m.ids.capacity() * sizeof(uint32_t);
        bytes += sizeof(std::vector<unsigned>) + a.index()[g].capacity() * sizeof(unsigned);
    }
    bytes += a.nodeCounts().capacity() * sizeof(unsigned);
    // The pair list and the equally long scratch list of the subset scores.
    bytes += 2 * a.pairs().capacity() * sizeof(void*) + a.pairFlags().capacity() / 8.0;
    for (const auto& p : a.pairs())
        bytes += sizeof(MatchingPair) + AgentProbe::positionScoreBytes(*p);
    bytes += AgentProbe::subMappings(a).capacity() * sizeof(SubMappingScore);
    return bytes;
}

// Reports the size of one agent of the largest set (measured and from the formula) and the
// formula for eight groups of the largest set's size.
void BM_AgentMemory(benchmark::State& state)
{
    BenchNetworks* nets = networksOrSkip(state, kLargest);
    if (!nets)
        return;
    auto agent = shuffledAgent(*nets, 7);
    const unsigned groups = nets->data.groupCount();
    const unsigned length = nets->data.maxNodeCount();
    std::vector<unsigned> nodes;
    for (unsigned g = 0; g < groups; ++g)
        nodes.push_back(nets->data.nodeCount(g));
    for (auto _ : state)
        benchmark::DoNotOptimize(measuredBytes(*agent));
    state.counters["N3_measured_MB"] = measuredBytes(*agent) / 1e6;
    state.counters["N3_formula_MB"] = agentBytes(groups, length, nodes) / 1e6;
    state.counters["N8_formula_MB"] = agentBytes(8, length, std::vector<unsigned>(8, length)) / 1e6;
}

} // namespace

BENCHMARK(BM_PositionScore)->Arg(0)->Arg(2);
BENCHMARK_CAPTURE(BM_WholePairGED, undirected, kLargest, false)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WholePairGED, directed, kLargest, true)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GlobalScoreStale, largest, kLargest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GlobalScoreStale, eight_groups, kEightGroups)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFromAgent)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SubTupleScores, largest, kLargest)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SubTupleScores, eight_groups, kEightGroups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AgentMemory)->Iterations(1);
