#include "evolution/EvolutionGreedyInitialization.h"

#include <algorithm>
#include <numeric>

#include "evolution/AgentEdits.h"
#include "evolution/OperatorID.h"
#include "evolution/GreedyTables.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"
#include "util/Console.h"

void initMappingRandom(const OperatorContext& ctx, MatchingAgent* agent, unsigned groups)
{
    MTRand& rand = ctx.rand;
    const unsigned T = agent->maxNodeCount();
    const unsigned n = ctx.data.groupCount();
    if (T > 0) {
        for (unsigned g = 1; g < n; ++g) {
            if (!((groups >> (g & 31)) & 1))
                continue;
            for (unsigned j = 0; j < T; ++j)
                AgentEdits::swapPositions(agent, g, j, rand.randInt(T));
        }
    }
    AgentEdits::recomputeMaxNodeCount(agent);
}

void initMappingGreedyMulti(const OperatorContext& ctx, MatchingAgent* agent)
{
    MTRand& rand = ctx.rand;
    const unsigned n = ctx.data.groupCount();
    unsigned order[32];
    for (unsigned i = 0; i < n; ++i)
        order[i] = i;
    for (unsigned d = 1; d + 1 < n; ++d)
        std::swap(order[1 + d], order[1 + rand.randInt(d)]);
    for (unsigned index = 1; index < n; ++index) {
        Console::Info("Agent :%u, current_group_index: %u\n", unsigned(agent->id), index);
        initMappingGreedyMultiGroup(ctx, agent, order, index);
    }
    AgentEdits::recomputeNodeCounts(agent);
    agent->lastOperator = OP_GRDINIT;
    agent->previousOperator = 0;
    AgentEdits::markChanged(ctx.data, agent, AgentEdits::allGroups(ctx.data));
}

void initMappingGreedyMultiGroup(const OperatorContext& ctx, MatchingAgent* agent, unsigned* order, unsigned index)
{
    const unsigned c = order[index];
    FastMatrix<double>& combined = ctx.scratch.combined;
    combined.resize(ctx.data.maxNodeCount(), ctx.data.nodeCount(c), 0.0);
    greedyAccumulateScoresMatrix(ctx, agent, order, index, combined);
    greedyAssignMappingGroup(ctx, agent, c, combined);
}

void greedyAccumulateScoresMatrix(const OperatorContext& ctx, const MatchingAgent* agent, const unsigned* order,
                                  unsigned index, FastMatrix<double>& combined)
{
    const unsigned c = order[index];
    const unsigned n = ctx.data.nodeCount(c);
    const double w = ctx.settings.greedyEpsilon;
    const double degree = double(ctx.data.maxDegree());
    const std::vector<double>& weightsC = ctx.greedy.weights[c];
    for (unsigned i = 0; i < index; ++i) {
        const unsigned v = order[i];
        const unsigned nv = ctx.data.nodeCount(v);
        const FastMatrix<double>* topo =
            v < c ? &ctx.greedy.topoForward[ctx.data.pairIdx(v, c)] : &ctx.greedy.topoBackward[ctx.data.pairIdx(c, v)];
        if (topo && (topo->width <= nv || topo->height <= n))
            topo = nullptr;
        const std::vector<double>& weightsV = ctx.greedy.weights[v];
        const bool interaction = degree > 0.0 && weightsV.size() > nv && weightsC.size() > n;
        // The interaction term is the reset interaction matrix of the placed group:
        // min(weight of its node, weight of the current node) / largest degree.
        const unsigned* position = agent->index()[v].data();
        for (unsigned y = 1; y <= n; ++y) {
            double* out = combined.row(y - 1);
            const double* topoRow = topo ? topo->row(y) : nullptr;
            const double wy = interaction ? weightsC[y] : 0.0;
            for (unsigned k = 1; k <= nv; ++k) {
                const double t = topoRow ? topoRow[k] : 0.0;
                const double s = interaction ? std::min(weightsV[k], wy) / degree : 0.0;
                out[position[k - 1]] += w * t + (1.0 - w) * s;
            }
        }
    }
}

void greedyAssignMappingGroup(const OperatorContext& ctx, MatchingAgent* agent, unsigned group,
                              FastMatrix<double>& combined)
{
    MTRand& rand = ctx.rand;
    OperatorScratch& scratch = ctx.scratch;
    std::vector<unsigned>& columns = scratch.columns;
    std::vector<unsigned>& rows = scratch.rows;
    columns.resize(combined.width);
    rows.resize(combined.height);
    std::iota(columns.begin(), columns.end(), 0u);
    std::iota(rows.begin(), rows.end(), 0u);
    for (unsigned d = 1; d < columns.size(); ++d)
        std::swap(columns[d], columns[rand.randInt(d)]);
    for (unsigned d = 1; d < rows.size(); ++d)
        std::swap(rows[d], rows[rand.randInt(d)]);
    const unsigned steps = std::min(combined.width, combined.height);
    for (unsigned step = 0; step < steps; ++step) {
        const uint64_t cell = greedyAssignNextBestNodeFast(rand, step, columns.data(), rows.data(), combined);
        agent->GreedySwapEntriesForGroup(group, unsigned(cell & 0xFFFFFFFFu), unsigned(cell >> 32));
    }
}

uint64_t greedyAssignNextBestNodeFast(MTRand& rand, unsigned step, unsigned* columns, unsigned* rows,
                                      const FastMatrix<double>& combined)
{
    struct Cell {
        double value;
        unsigned column; // index into columns
        unsigned row;    // index into rows
    };
    const unsigned LIMIT = 10;
    const unsigned width = combined.width - step;
    const unsigned height = combined.height - step;
    Cell best[LIMIT + 1];
    best[0] = {combined(columns[0], rows[0]), 0, 0};
    unsigned size = 1;
    double threshold = best[0].value;
    for (unsigned r = 0; r < height; ++r) {
        const double* row = combined.row(rows[r]);
        for (unsigned c = 0; c < width; ++c) {
            const double value = row[columns[c]];
            if (!(value >= threshold))
                continue;
            unsigned i = size;
            best[i] = {value, c, r};
            for (; i > 0 && best[i - 1].value < value; --i)
                std::swap(best[i - 1], best[i]);
            if (size < LIMIT) {
                ++size;
                threshold = value;
            }
        }
    }
    unsigned pick = 0;
    while (pick + 1 < size && !(rand.randInt() & 1))
        ++pick;
    const Cell& chosen = best[pick];
    const unsigned column = columns[chosen.column];
    const unsigned row = rows[chosen.row];
    std::swap(columns[chosen.column], columns[width - 1]);
    std::swap(rows[chosen.row], rows[height - 1]);
    return (uint64_t(row) << 32) | column;
}
