#include "evolution/EvolutionGreedyMutation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

#include "evolution/AgentEdits.h"
#include "model/EdgeMarks.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"

SJTPermutation::SJTPermutation(unsigned count) : k(std::min(count, MAX))
{
    for (unsigned i = 0; i < k; ++i) {
        a[i] = i;
        dir[i] = -1;
    }
}

bool SJTPermutation::next(unsigned& x, unsigned& y)
{
    int mobile = -1;
    for (unsigned i = 0; i < k; ++i) {
        const int j = int(i) + dir[a[i]];
        if (j >= 0 && j < int(k) && a[j] < a[i] && (mobile < 0 || a[i] > a[mobile]))
            mobile = int(i);
    }
    if (mobile < 0)
        return false;
    const int j = mobile + dir[a[mobile]];
    x = a[mobile];
    y = a[j];
    std::swap(a[mobile], a[j]);
    for (unsigned v = x + 1; v < k; ++v)
        dir[v] = static_cast<signed char>(-dir[v]);
    return true;
}

void mutationGreedyDetermineSubset(const OperatorContext& ctx, unsigned* out, unsigned k)
{
    MTRand& rand = ctx.rand;
    const unsigned L = ctx.data.maxNodeCount();
    for (unsigned i = 0; i < k; ++i) {
        unsigned pos;
        do
            pos = rand.randInt(L - 1);
        while (std::find(out, out + i, pos) != out + i);
        out[i] = pos;
    }
}

bool arrangementsInteract(const OperatorContext& ctx, const MatchingAgent* agent, unsigned S,
                          const unsigned* positions, unsigned k)
{
    const unsigned* end = positions + k;
    for (unsigned g = 0; g < ctx.data.groupCount(); ++g) {
        if (!((S >> g) & 1))
            continue;
        const std::vector<uint32_t>& ids = agent->mappings()[g].ids;
        const std::vector<unsigned>& index = agent->index()[g];
        const Adjacency& edges = ctx.data.edges()[g];
        for (unsigned i = 0; i < k; ++i) {
            const uint32_t id = ids[positions[i]];
            for (const uint32_t* e = edges.begin(id); e != edges.end(id); ++e)
                if (std::find(positions, end, index[Adjacency::idOf(*e) - 1]) != end)
                    return true;
        }
    }
    return false;
}

namespace {

// Where the tuples interact, on undirected networks: the scores each arrangement would read at
// the k positions, without making it. A pair (a, b) of S scores tuple t at positions[i] from
// its two nodes there (group 0's node stays with the position) and the edges conserved there.
// Those that lead outside the k positions do not move; those inside go to the positions whose
// nodes neighbour the two nodes in both groups. So a pair without group 0 scores a tuple the
// same wherever it stands, and a pair with group 0 depends on the arrangement only through
// which tuple stands at each position that holds a neighbour of its group-0 node.
class ArrangementScores {
public:
    ArrangementScores(const OperatorContext& ctx, const MatchingAgent* agent, unsigned S, const SubsetPairs& sp,
                      const unsigned* positions, unsigned k)
        : _agent(agent), _positions(positions), _k(k)
    {
        const unsigned pairs = unsigned(sp.all.size());
        _pairs.clear();
        for (unsigned idx : sp.all)
            _pairs.push_back(agent->pairs()[idx].get());
        _fixed.assign(size_t(pairs) * k, 0.0);
        _moving.assign(size_t(pairs) * k * k * (k + 1), std::numeric_limits<double>::quiet_NaN());
        _outside.assign(size_t(pairs) * k * k, 0u);
        // By group of S: which tuples (group 0: which positions) hold a neighbour of tuple t's node.
        for (unsigned g = 0; g < ctx.data.groupCount(); ++g) {
            if (!((S >> g) & 1))
                continue;
            for (unsigned t = 0; t < k; ++t) {
                uint32_t near = 0;
                for (unsigned o = 0; o < k; ++o)
                    if (node(g, o) && node(g, t) && ctx.data.edges()[g].code(node(g, t), node(g, o)))
                        near |= 1u << o;
                _near[g][t] = near;
            }
        }
        for (unsigned p = 0; p < pairs; ++p) {
            const MatchingPair* pair = _pairs[p];
            const unsigned a = pair->groupFirst(), b = pair->groupSecond();
            for (unsigned t = 0; t < k; ++t) {
                if (a == 0) {
                    for (unsigned i = 0; i < k; ++i)
                        _outside[(size_t(p) * k + i) * k + t] = outsideConserved(ctx, pair, node(0, i), node(b, t));
                    continue;
                }
                const uint32_t inside = unsigned(__builtin_popcount(_near[a][t] & _near[b][t]));
                _fixed[size_t(p) * k + t] = pair->undirectedScoreOf(
                    node(a, t), node(b, t), outsideConserved(ctx, pair, node(a, t), node(b, t)) + inside);
            }
        }
    }

    // The sum that arrangementScore adds up for the arrangement `at` (at[i]: the tuple at positions[i]).
    double total(const unsigned* at)
    {
        unsigned where[SJTPermutation::MAX];
        for (unsigned j = 0; j < _k; ++j)
            where[at[j]] = j;
        double sum = 0.0;
        for (unsigned i = 0; i < _k; ++i) {
            const unsigned t = at[i];
            double tuple = 0.0;
            for (unsigned p = 0; p < _pairs.size(); ++p)
                tuple += _pairs[p]->groupFirst() == 0 ? moving(p, i, t, where) : _fixed[size_t(p) * _k + t];
            sum += tuple;
        }
        return sum;
    }

private:
    const MatchingAgent* _agent;
    const unsigned* _positions;
    unsigned _k;
    uint32_t _near[32][SJTPermutation::MAX] = {};
    // The thread's, so that a draw allocates nothing once the largest has been seen.
    static thread_local std::vector<const MatchingPair*> _pairs; // the pairs of S in their order
    static thread_local std::vector<double> _fixed;     // by pair and tuple
    static thread_local std::vector<double> _moving;    // by pair, position, tuple and conserved edges
                                                        // inside; NaN: not computed yet
    static thread_local std::vector<uint32_t> _outside; // by pair, position and tuple
    uint32_t node(unsigned g, unsigned t) const { return _agent->mappings()[g].ids[_positions[t]]; }

    // Edges conserved between u and v that lead to positions other than the k.
    uint32_t outsideConserved(const OperatorContext& ctx, const MatchingPair* pair, uint32_t u, uint32_t v) const
    {
        if (!u || !v)
            return 0;
        const Adjacency& first = ctx.data.edges()[pair->groupFirst()];
        const Adjacency& second = ctx.data.edges()[pair->groupSecond()];
        static thread_local EdgeMarks marks;
        marks.mark(second.begin(v), second.end(v), size_t(ctx.data.maxNodeCount()) + 1);
        const unsigned* index = pair->indexFirst().data();
        const uint32_t* partners = pair->mappingSecond().ids.data();
        uint32_t both = 0;
        for (const uint32_t* e = first.begin(u); e != first.end(u); ++e) {
            const unsigned q = index[Adjacency::idOf(*e) - 1];
            if (std::find(_positions, _positions + _k, q) == _positions + _k && marks.code(partners[q]))
                ++both;
        }
        return both;
    }

    // where[t]: the place of tuple t in this arrangement.
    double moving(unsigned p, unsigned i, unsigned t, const unsigned* where)
    {
        const MatchingPair* pair = _pairs[p];
        const unsigned b = pair->groupSecond();
        const uint32_t around = _near[0][i];
        uint32_t inside = 0;
        if (around)
            for (uint32_t rest = _near[b][t]; rest; rest &= rest - 1)
                inside += (around >> where[__builtin_ctz(rest)]) & 1;
        double& score = _moving[((size_t(p) * _k + i) * _k + t) * (_k + 1) + inside];
        if (std::isnan(score))
            score = pair->undirectedScoreOf(node(0, i), node(b, t), _outside[(size_t(p) * _k + i) * _k + t] + inside);
        return score;
    }
};

thread_local std::vector<const MatchingPair*> ArrangementScores::_pairs;
thread_local std::vector<double> ArrangementScores::_fixed;
thread_local std::vector<double> ArrangementScores::_moving;
thread_local std::vector<uint32_t> ArrangementScores::_outside;

} // namespace

bool doMutationGreedyMulti(const OperatorContext& ctx, MatchingAgent* agent, unsigned S)
{
    MTRand& rand = ctx.rand;
    const unsigned L = ctx.data.maxNodeCount();
    // Fewer than four positions leave nothing to rearrange.
    if (L < 4)
        return false;
    const unsigned k = 4 + (L >= 7 ? rand.randInt(3) : rand.randInt(L - 4));
    unsigned positions[SJTPermutation::MAX];
    mutationGreedyDetermineSubset(ctx, positions, k);

    SubsetPairs& sp = ctx.scratch.subset;
    AgentEdits::collectSubsetPairs(ctx.data, S, sp);
    // current[i] / arrangement[i]: which starting tuple stands at positions[i].
    unsigned current[SJTPermutation::MAX], arrangement[SJTPermutation::MAX];
    std::iota(current, current + k, 0u);
    // Where no node at one of the positions has a neighbour at another, in any group of S, a
    // tuple's score at a position does not depend on where the others stand: the k x k sums
    // of a tuple at a position are read once, from k rotations of the tuples, and each
    // arrangement adds up its k of them (the same sums, so the same totals to the bit).
    // Otherwise moving two tuples also changes the scores of positions holding neighbours of the
    // moved nodes: on undirected networks the arrangements are scored from counts without being
    // made (ArrangementScores; their exchanges would only have raised the node counts, which
    // are raised the same), on directed ones each is made and summed afresh, unchanged
    // positions read from their caches.
    const bool fromTable = !arrangementsInteract(ctx, agent, S, positions, k);
    double table[SJTPermutation::MAX][SJTPermutation::MAX];
    if (fromTable) {
        for (unsigned shift = 0; shift < k; ++shift) {
            for (unsigned i = 0; i < k; ++i)
                table[i][(i + shift) % k] = AgentEdits::sumPairScores(agent, sp, positions[i]);
            // Each position takes the tuple of the next; after k rotations they are back.
            for (unsigned i = 0; i + 1 < k; ++i)
                AgentEdits::trialSwapTuples(agent, sp, positions[i], positions[i + 1]);
        }
    }
    std::optional<ArrangementScores> counted;
    if (!fromTable && !ctx.data.directed())
        counted.emplace(ctx, agent, S, sp, positions, k);
    const bool made = !fromTable && !counted;
    auto arrangementScore = [&] {
        if (counted)
            return counted->total(current);
        double sum = 0.0;
        for (unsigned i = 0; i < k; ++i)
            sum += fromTable ? table[i][current[i]] : AgentEdits::sumPairScores(agent, sp, positions[i]);
        return sum;
    };
    // Exchanges the tuples at positions[x] and positions[y] (x, y < k), or, where the arrangements
    // are counted, raises the node counts as the exchange would.
    auto exchange = [&](unsigned x, unsigned y) {
        const unsigned p = positions[x], q = positions[y];
        if (made) {
            AgentEdits::trialSwapTuples(agent, sp, p, q);
            return;
        }
        if (!counted)
            return;
        for (unsigned g : sp.groups) {
            const std::vector<uint32_t>& ids = agent->mappings()[g].ids;
            if (ids[positions[current[x]]] || ids[positions[current[y]]])
                agent->nodeCounts()[g] = std::max(agent->nodeCounts()[g], std::max(p, q));
        }
    };
    double best = arrangementScore();
    bool found = false;

    // The walk through the arrangements ends where it began, so its exchanges leave the
    // whole-pair counts alone; reorderEntries then makes the best one with exact counts.
    SJTPermutation sjt(k);
    unsigned x, y;
    while (sjt.next(x, y)) {
        exchange(x, y);
        std::swap(current[x], current[y]);
        const double total = arrangementScore();
        if (total < best) {
            best = total;
            std::copy(current, current + k, arrangement);
            found = true;
        }
        AgentEdits::recomputeMaxNodeCount(agent);
    }
    // The enumeration ends one exchange of the first two positions away from the start.
    exchange(0, 1);
    if (!found)
        return false;

    agent->reorderEntries(sp.groups, positions, arrangement, k);
    AgentEdits::recomputeNodeCounts(agent);
    return true;
}
