/*
 * Gives an agent its starting mappings, either by exchanging entries at random positions or by
 * placing groups one after another against those already placed. On the greedy path each group
 * gets a matrix scoring its nodes at every position, summed over the groups earlier in the order,
 * and is then assigned from it cell by cell. Group 0 is not moved on either path. The matrix and
 * its row and column lists are scratch storage refilled for each group, and the node counts are
 * recomputed once all groups are placed.
 */
#include <algorithm>
#include <numeric>

#include "evolution/Evolution.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"
#include "util/Console.h"

// Needs g of at least 1, since g - 1 selects the pair whose two positions are marked dirty.
void Evo::swapPositions(MatchingAgent* agent, unsigned g, unsigned j, unsigned r)
{
    NodeMapping& m = agent->mappings()[g];
    if (j == r || (!m.ids[j] && !m.ids[r]))
        return;
    // Never lowered: the count must stay at or above every occupied position.
    unsigned& count = agent->nodeCounts()[g];
    // The higher position counts even if it ends up empty: with a count of 5, moving a node from 8
    // to 2 gives 8.
    count = std::max(count, std::max(j, r));
    std::swap(m.ids[j], m.ids[r]);
    MatchingPair* pair = agent->pairs()[g - 1].get();
    pair->markPositionDirty(j);
    pair->markPositionDirty(r);
    std::vector<unsigned>& index = agent->index()[g];
    // Identifiers start at 1 and 0 marks an empty position, so only real nodes have an inverse
    // index entry to update.
    if (m.ids[j])
        index[m.ids[j] - 1] = j;
    if (m.ids[r])
        index[m.ids[r] - 1] = r;
}

// Keeps the guard and count rule of swapPositions, but leaves the exchange to the agent's
// swapEntries and marks nothing dirty here.
void Evo::swapPositionsExact(MatchingAgent* agent, unsigned g, unsigned j, unsigned r)
{
    const NodeMapping& m = agent->mappings()[g];
    if (j == r || (!m.ids[j] && !m.ids[r]))
        return;
    unsigned& count = agent->nodeCounts()[g];
    count = std::max(count, std::max(j, r));
    agent->swapEntries(g, j, r);
}

void Evo::initMappingRandom(MatchingAgent* agent, MTRand& rand, unsigned groups)
{
    const unsigned T = agent->maxNodeCount();
    const unsigned n = _data.groupCount();
    if (T > 0) {
        for (unsigned g = 1; g < n; ++g) {
            if (!((groups >> (g & 31)) & 1))
                continue;
            // randInt includes its upper bound: with T = 3, positions 0 to 2 are each exchanged
            // with one of 0 to 3.
            for (unsigned j = 0; j < T; ++j)
                swapPositions(agent, g, j, rand.randInt(T));
        }
    }
    recomputeMaxNodeCount(agent);
}

void Evo::initMappingGreedyMulti(MatchingAgent* agent, MTRand& rand)
{
    const unsigned n = _data.groupCount();
    unsigned order[32];
    for (unsigned i = 0; i < n; ++i)
        order[i] = i;
    // Shuffles from order[1] on, so group 0 stays first and the first group placed has something
    // to be scored against.
    for (unsigned d = 1; d + 1 < n; ++d)
        std::swap(order[1 + d], order[1 + rand.randInt(d)]);
    for (unsigned index = 1; index < n; ++index) {
        Console::Info("Agent :%u, current_group_index: %u\n", unsigned(agent->id), index);
        initMappingGreedyMultiGroup(agent, rand, order, index);
    }
    recomputeNodeCounts(agent);
    agent->lastOperator = OP_GRDINIT;
    agent->previousOperator = 0;
    markChanged(agent, allGroups());
}

void Evo::initMappingGreedyMultiGroup(MatchingAgent* agent, MTRand& rand, unsigned* order, unsigned index)
{
    const unsigned c = order[index];
    FastMatrix<double>& combined = _scratch().combined;
    // The accumulation only adds to cells, so they must start at zero.
    combined.resize(_data.maxNodeCount(), _data.nodeCount(c), 0.0);
    greedyAccumulateScoresMatrix(agent, order, index, combined);
    greedyAssignMappingGroup(agent, rand, c, combined);
}

void Evo::greedyAccumulateScoresMatrix(const MatchingAgent* agent, const unsigned* order, unsigned index,
                                        FastMatrix<double>& combined) const
{
    const unsigned c = order[index];
    const unsigned n = _data.nodeCount(c);
    const double w = _settings->greedyEpsilon;
    const double degree = double(_data.maxDegree());
    const std::vector<double>& weightsC = _greedy.weights[c];
    for (unsigned i = 0; i < index; ++i) {
        const unsigned v = order[i];
        const unsigned nv = _data.nodeCount(v);
        const FastMatrix<double>* topo =
            v < c ? &_greedy.topoForward[_data.pairIdx(v, c)] : &_greedy.topoBackward[_data.pairIdx(c, v)];
        // Nodes are numbered from 1 here, so a table needs more than nv columns and n rows. A
        // smaller one counts as absent and its term becomes 0.
        if (topo && (topo->width <= nv || topo->height <= n))
            topo = nullptr;
        const std::vector<double>& weightsV = _greedy.weights[v];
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
                // With w = 0.75, t = 0.4, weights 4 and 6 and degree 8, s is 0.5 and the cell
                // gains 0.3 + 0.125 = 0.425.
                out[position[k - 1]] += w * t + (1.0 - w) * s;
            }
        }
    }
}

void Evo::greedyAssignMappingGroup(MatchingAgent* agent, MTRand& rand, unsigned group,
                                    FastMatrix<double>& combined)
{
    Scratch& scratch = _scratch();
    std::vector<unsigned>& columns = scratch.columns;
    std::vector<unsigned>& rows = scratch.rows;
    columns.resize(combined.width);
    rows.resize(combined.height);
    std::iota(columns.begin(), columns.end(), 0u);
    std::iota(rows.begin(), rows.end(), 0u);
    // The scan follows these shuffled orders, so equal scores are not settled by node or position
    // number.
    for (unsigned d = 1; d < columns.size(); ++d)
        std::swap(columns[d], columns[rand.randInt(d)]);
    for (unsigned d = 1; d < rows.size(); ++d)
        std::swap(rows[d], rows[rand.randInt(d)]);
    const unsigned steps = std::min(combined.width, combined.height);
    for (unsigned step = 0; step < steps; ++step) {
        // The scores depend only on groups placed earlier, so moving this group's entries does not
        // make the matrix stale.
        const uint64_t cell = greedyAssignNextBestNodeFast(rand, step, columns.data(), rows.data(), combined);
        agent->GreedySwapEntriesForGroup(group, unsigned(cell & 0xFFFFFFFFu), unsigned(cell >> 32));
    }
}

// `step` must equal the number of earlier calls on the same two lists, because their last `step`
// entries are taken as used up.
uint64_t Evo::greedyAssignNextBestNodeFast(MTRand& rand, unsigned step, unsigned* columns, unsigned* rows,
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
    // The extra slot holds a newcomer while it is sorted in; once ten are kept, whatever ends
    // there is overwritten next.
    Cell best[LIMIT + 1];
    best[0] = {combined(columns[0], rows[0]), 0, 0};
    unsigned size = 1;
    double threshold = best[0].value;
    for (unsigned r = 0; r < height; ++r) {
        const double* row = combined.row(rows[r]);
        for (unsigned c = 0; c < width; ++c) {
            const double value = row[columns[c]];
            // Written as a negation so that a NaN score is skipped too.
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
    // Each candidate is taken with probability one half, otherwise the next is tried: three
    // candidates get 1/2, 1/4 and 1/4.
    while (pick + 1 < size && !(rand.randInt() & 1))
        ++pick;
    const Cell& chosen = best[pick];
    const unsigned column = columns[chosen.column];
    const unsigned row = rows[chosen.row];
    // Moves the chosen column and row behind the live range, which shrinks by one next step, so
    // neither is assigned twice.
    std::swap(columns[chosen.column], columns[width - 1]);
    std::swap(rows[chosen.row], rows[height - 1]);
    return (uint64_t(row) << 32) | column;
}
