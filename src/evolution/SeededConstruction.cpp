/*
 * Arranges an agent by repeated matching: the nodes of one group at a time are matched to
 * positions by what they gain from the nodes other groups hold there. Build first places groups 1
 * and up against those already placed, by similarity alone, then runs sweeps in which edges count
 * too; Sweep and Reassign start from the arrangement the agent has. The work ends in assignGroup,
 * which rewrites ids and index together and recomputes no score. Group 0 keeps its own order: its
 * new places become moves of the other groups.
 */
#include "evolution/SeededConstruction.h"

#include <algorithm>
#include <cmath>

#include "evolution/AssignmentSolver.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "precalc/NodeCandidates.h"
#include "threads/MTRand.h"
#include "util/ProgressBar.h"

namespace {

typedef AssignmentSolver::Arc Candidate;

// Per-thread work space of one group's reassignment, kept between calls.
struct Scratch {
    std::vector<double> profit;     // by position: what the current node gains there
    std::vector<char> touched;      // by position
    std::vector<uint32_t> positions;
    std::vector<Candidate> node;    // candidates of the current node
    std::vector<Candidate> all;     // candidates of every node of the group
    std::vector<char> chosen;       // by candidate: in the matching
    AssignmentSolver solver;
    std::vector<uint32_t> assigned; // by node identifier: new position, or UINT32_MAX
    std::vector<char> taken;        // by position
    std::vector<uint32_t> freePositions;
    std::vector<uint32_t> waiting;
    std::vector<uint32_t> target;   // by position: where its tuple goes when group 0 moves
    std::vector<uint32_t> ids;
};

// assignGroup and moveTuplesToGroupZero get the same object on a thread; that is how the second
// reads the assignment the first has just made.
Scratch& scratch()
{
    static thread_local Scratch s;
    return s;
}

} // namespace

SeededConstruction::SeededConstruction(const DataHolder& data, const NodeCandidates& candidates)
    : _data(data), _candidates(candidates), _edgeWeight(data.settings().seededEdgeWeight),
      _matching(data.settings().seededMatching ? AssignmentSolver::Method::Paths : AssignmentSolver::Method::Flow)
{
}

// The bar steps of a Build that runs to its end: with 4 groups and 2 sweeps, 3 + 2 * 4 = 11. A
// Sweep alone takes only the second part.
unsigned SeededConstruction::Steps(unsigned sweeps) const
{
    const unsigned n = _data.groupCount();
    return n - 1 + sweeps * n;
}

bool SeededConstruction::Build(MatchingAgent* agent, MTRand& rand, unsigned sweeps, double noise,
                               ProgressBar* bar) const
{
    const unsigned n = _data.groupCount();
    std::vector<unsigned> order;
    for (unsigned g = 1; g < n; ++g)
        order.push_back(g);
    shuffle(order, rand);
    // Bit h stands for group h, and group 0 is there from the start. With the order 2, 1, group 2
    // is matched against mask 1 and group 1 against 1 | 4 = 5.
    uint32_t placed = 1;
    for (unsigned g : order) {
        // Asked only between groups, so a stop leaves each group whole; groups not reached yet
        // keep their former positions.
        if (pastStop())
            return false;
        assignGroup(agent, rand, g, placed, false, noise);
        placed |= 1u << g;
        if (bar)
            bar->Step();
    }
    order.push_back(0);
    return sweepGroups(agent, rand, order, sweeps, noise, bar);
}

bool SeededConstruction::Sweep(MatchingAgent* agent, MTRand& rand, unsigned sweeps, double noise,
                               ProgressBar* bar) const
{
    std::vector<unsigned> order;
    for (unsigned g = 0; g < _data.groupCount(); ++g)
        order.push_back(g);
    return sweepGroups(agent, rand, order, sweeps, noise, bar);
}

void SeededConstruction::Reassign(MatchingAgent* agent, MTRand& rand, unsigned g, double noise) const
{
    const unsigned n = _data.groupCount();
    // Shifting a 32-bit value by 32 is undefined, so the full mask is written out for that case.
    const uint32_t all = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
    assignGroup(agent, rand, g, all & ~(1u << g), true, noise);
}

void SeededConstruction::shuffle(std::vector<unsigned>& order, MTRand& rand)
{
    // Each position draws from itself and those before it, which makes every order reachable. An
    // order of one element draws nothing from the generator.
    for (size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[rand.randInt(unsigned(i - 1))]);
}

bool SeededConstruction::sweepGroups(MatchingAgent* agent, MTRand& rand, std::vector<unsigned>& order,
                                     unsigned sweeps, double noise, ProgressBar* bar) const
{
    const unsigned n = _data.groupCount();
    const uint32_t all = n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
    for (unsigned s = 0; s < sweeps; ++s) {
        shuffle(order, rand);
        for (unsigned g : order) {
            if (pastStop())
                return false;
            assignGroup(agent, rand, g, all & ~(1u << g), true, noise);
            if (bar)
                bar->Step();
        }
    }
    return true;
}

// Matches all nodes of g anew against the groups in the mask `others`, which must leave out g
// itself. The profits are gathered from the old arrangement, and the mapping is rewritten only
// after the last of them has been read. Without `topology` the old positions of g are ignored, as
// they carry no meaning before its first placement.
void SeededConstruction::assignGroup(MatchingAgent* agent, MTRand& rand, unsigned g, uint32_t others,
                                      bool topology, double noise) const
{
    Scratch& s = scratch();
    const unsigned length = _data.maxNodeCount();
    const unsigned count = _data.nodeCount(g);
    const unsigned n = _data.groupCount();
    s.profit.assign(length, 0.0);
    s.touched.assign(length, 0);
    s.all.clear();
    NodeMapping& mine = agent->mappings()[g];
    const std::vector<unsigned>& myIndex = agent->index()[g];
    // Lists a position once however many groups add to it, so that collecting and clearing cost
    // only the positions reached and not the full length.
    auto touch = [&s](uint32_t p) {
        if (!s.touched[p]) {
            s.touched[p] = 1;
            s.positions.push_back(p);
        }
    };

    for (unsigned v = 1; v <= count; ++v) {
        s.positions.clear();
        // Similarity to the nodes the other groups hold there, from the sparse candidates.
        for (unsigned h = 0; h < n; ++h) {
            if (!((others >> h) & 1))
                continue;
            const std::vector<unsigned>& index = agent->index()[h];
            for (const NodeCandidates::Entry& e : _candidates.candidates(g, v, h)) {
                const unsigned p = index[e.node - 1];
                touch(p);
                s.profit[p] += e.similarity;
            }
        }
        const ProteinNode* node = _data.defaultMappings()[g].nodeById[v];
        if (topology) {
            touch(myIndex[v - 1]);
            // An edge from v to y is conserved in h if v lands on a neighbour of the node h holds
            // beside y. If y stands at 7 and that node's neighbours at 2 and 9, v gains the edge
            // weight at 2 and at 9. This takes y as staying put, although the whole group is
            // matched at once, so the gain is an estimate.
            for (unsigned y : node->neighborIds) {
                const unsigned q = myIndex[y - 1];
                for (unsigned h = 0; h < n; ++h) {
                    if (!((others >> h) & 1))
                        continue;
                    const ProteinNode* partner = agent->mappings()[h].node(q);
                    if (!partner)
                        continue;
                    const std::vector<unsigned>& index = agent->index()[h];
                    for (unsigned z : partner->neighborIds) {
                        const unsigned p = index[z - 1];
                        touch(p);
                        s.profit[p] += _edgeWeight;
                    }
                }
            }
        }
        s.node.clear();
        for (uint32_t p : s.positions) {
            double profit = s.profit[p];
            // Reset here because the next node adds to the same arrays and expects zeros.
            s.profit[p] = 0.0;
            s.touched[p] = 0;
            // A noise of 0.2 scales the profit by a factor from 0.9 to 1.1. Without noise nothing
            // is drawn, so the generator's later draws depend on this setting.
            if (noise > 0)
                profit *= 1.0 + noise * (rand.rand() - 0.5);
            if (profit > 0)
                s.node.push_back({v, p, profit});
        }
        // The sort also orders the matching's ties, and the constructions differ by that order: in
        // the order gathered, where nothing is cut, they cost a sixth less but ended worse.
        const size_t keep = std::min<size_t>(candidatesPerNode, s.node.size());
        std::partial_sort(s.node.begin(), s.node.begin() + keep, s.node.end(),
                          [](const Candidate& a, const Candidate& b) { return a.profit > b.profit; });
        s.all.insert(s.all.end(), s.node.begin(), s.node.begin() + keep);
    }

    // The result is parallel to the candidates: chosen[i] tells whether all[i] is in the matching.
    // Nodes without a candidate, or who lost theirs to others, remain unassigned.
    s.solver.Solve(s.all, count, length, s.chosen, _matching);
    s.assigned.assign(count + 1, UINT32_MAX);
    s.taken.assign(length, 0);
    for (size_t i = 0; i < s.all.size(); ++i) {
        if (!s.chosen[i])
            continue;
        s.assigned[s.all[i].node] = s.all[i].position;
        s.taken[s.all[i].position] = 1;
    }
    // Unmatched nodes keep their position where it is free (always so in a first placement,
    // where the old positions mean nothing, only by chance); the rest fill the free ones.
    s.waiting.clear();
    for (unsigned v = 1; v <= count; ++v) {
        if (s.assigned[v] != UINT32_MAX)
            continue;
        const unsigned old = myIndex[v - 1];
        // Two nodes of a group never share an old position, so only a matched node can have taken
        // it.
        if (topology && !s.taken[old]) {
            s.assigned[v] = old;
            s.taken[old] = 1;
        } else {
            s.waiting.push_back(v);
        }
    }
    s.freePositions.clear();
    for (unsigned p = 0; p < length; ++p)
        if (!s.taken[p])
            s.freePositions.push_back(p);
    for (size_t i = 0; i < s.waiting.size(); ++i) {
        // A partial shuffle: with 5 free positions and 2 waiting nodes it draws among 5, then
        // among the 4 left. There are enough as long as the group has no more nodes than there are
        // positions; otherwise the unsigned bound would wrap.
        const size_t j = i + rand.randInt(unsigned(s.freePositions.size() - i - 1));
        std::swap(s.freePositions[i], s.freePositions[j]);
        s.assigned[s.waiting[i]] = s.freePositions[i];
    }

    if (g == 0) {
        moveTuplesToGroupZero(agent);
        return;
    }
    // Cleared first, since positions the group leaves must read 0. The index needs no clearing:
    // every node gets a new entry.
    std::fill(mine.ids.begin(), mine.ids.end(), 0u);
    std::vector<unsigned>& index = agent->index()[g];
    for (unsigned v = 1; v <= count; ++v) {
        const uint32_t p = s.assigned[v];
        mine.ids[p] = v;
        index[v - 1] = p;
    }
}

// Expects the scratch to hold the assignment of group 0. It turns this into one permutation of
// positions and applies it to each other group, so their nodes stay together as tuples.
void SeededConstruction::moveTuplesToGroupZero(MatchingAgent* agent) const
{
    // Group 0 keeps its order, so its node u moving to the tuple at p is the tuple at p moving
    // to u's position; the tuples no node of group 0 chose fill the positions beyond it.
    Scratch& s = scratch();
    const unsigned length = _data.maxNodeCount();
    const unsigned count = _data.nodeCount(0);
    s.target.assign(length, UINT32_MAX);
    for (unsigned u = 1; u <= count; ++u)
        s.target[s.assigned[u]] = agent->index()[0][u - 1];
    // Relies on group 0 filling positions 0 to count - 1. With 3 nodes, length 5 and nodes 1, 2, 3
    // assigned to 4, 0, 2, the tuples at 4, 0, 2 go to 0, 1, 2 and those at 1 and 3 go to 3 and 4.
    unsigned next = count;
    for (unsigned p = 0; p < length; ++p)
        if (s.target[p] == UINT32_MAX)
            s.target[p] = next++;
    for (unsigned h = 1; h < _data.groupCount(); ++h) {
        NodeMapping& m = agent->mappings()[h];
        // Copied because the permutation is written in place and would overwrite ids not yet read.
        s.ids.assign(m.ids.begin(), m.ids.end());
        std::vector<unsigned>& index = agent->index()[h];
        for (unsigned p = 0; p < length; ++p) {
            const uint32_t t = s.target[p];
            m.ids[t] = s.ids[p];
            // An id of 0 is a gap, which moves like a node but has no index entry.
            if (s.ids[p])
                index[s.ids[p] - 1] = t;
        }
    }
}
