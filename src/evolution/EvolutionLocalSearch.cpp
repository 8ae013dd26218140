#include "evolution/Evolution.h"
#include "model/AgentMgr.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"
#include "util/ProgressBar.h"

void Evo::initMappingSeeded(MatchingAgent* agent, MTRand& rand, ProgressBar* bar)
{
    _seeded->Build(agent, rand, SeededConstruction::sweeps, 0.0, bar);
    recomputeNodeCounts(agent);
    markChanged(agent, allGroups());
    if (_settings->seededPolishMoves)
        polishSeeded(agent, rand, bar);
    agent->lastOperator = OP_SEEDED;
    agent->previousOperator = 0;
}

void Evo::polishSeeded(MatchingAgent* agent, MTRand& rand, ProgressBar* bar)
{
    // The matchings leave many single nodes that a move would improve; moves on the agent
    // itself find them far sooner than the search, whose offspring spread theirs over the
    // population. A sweep after them finds what no single move reaches, and the moves then
    // find more again; a round that ends worse (the matchings' profits are not the score) is
    // taken back and ends the polish.
    const unsigned n = _data.groupCount();
    const uint64_t moves = uint64_t(_settings->seededPolishMoves) * _data.maxNodeCount() * (n - 1);
    std::vector<NodeMapping> kept;
    std::vector<std::vector<unsigned>> keptIndex;
    unsigned steps = 0;
    auto step = [&] {
        ++steps;
        if (bar)
            bar->Step();
    };
    for (unsigned round = 0; round < _settings->seededPolishRounds; ++round) {
        double keptScore = 0.0;
        if (round > 0) {
            keptScore = agent->getGlobalScore();
            kept = agent->mappings();
            keptIndex = agent->index();
            _seeded->Sweep(agent, rand, 1, 0.0, bar);
            steps += n;
            recomputeNodeCounts(agent);
            markChanged(agent, allGroups());
        }
        // The gains fall fast: a round ends at the first of its n parts that gains at most an
        // eighth of what its first part gained.
        double firstGain = 0.0;
        for (unsigned c = 0; c < n; ++c) {
            const double before = agent->getGlobalScore();
            localSearchMoves(agent, rand, unsigned(moves * (c + 1) / n - moves * c / n));
            markChanged(agent, allGroups());
            const double gain = before - agent->getGlobalScore();
            step();
            if (c == 0)
                firstGain = gain;
            else if (gain <= firstGain / 8)
                break;
        }
        if (round > 0 && agent->getGlobalScore() > keptScore) {
            agent->mappings() = kept;
            agent->index() = keptIndex;
            recomputeNodeCounts(agent);
            markChanged(agent, allGroups());
            break;
        }
        while (steps < (2 * round + 1) * n)
            step();
    }
    while (steps < polishSteps())
        step();
}

unsigned Evo::polishSteps() const
{
    // Each round steps once per group for its moves, and once per group for its sweep.
    const unsigned rounds = _settings->seededPolishMoves ? _settings->seededPolishRounds : 0;
    return rounds ? (2 * rounds - 1) * _data.groupCount() : 0;
}

void Evo::initMappingSeedCopy(MatchingAgent* agent, MTRand& rand)
{
    agent->copyFromAgent(*_mgr->agents()[_seedFirst + rand.randInt(_seedCount - 1)]);
    const unsigned length = _data.maxNodeCount();
    const unsigned swaps = unsigned(rand.rand() * 0.1 * length);
    for (unsigned g = 1; g < _data.groupCount(); ++g)
        for (unsigned i = 0; i < swaps; ++i)
            swapPositions(agent, g, rand.randInt(length - 1), rand.randInt(length - 1));
    recomputeMaxNodeCount(agent);
    agent->lastOperator = OP_SEEDED;
    agent->previousOperator = 0;
    markChanged(agent, allGroups());
}

unsigned Evo::localSearchTarget(const MatchingAgent* agent, MTRand& rand, unsigned g, unsigned p) const
{
    const unsigned n = _data.groupCount();
    const unsigned length = _data.maxNodeCount();
    const ProteinNode* node = agent->mappings()[g].node(p);
    unsigned h = rand.randInt(n - 2);
    h += h >= g;
    const unsigned kind = rand.randInt(3);
    if (node && kind <= 1 && !node->neighborIds.empty()) {
        // Next to where a neighbour's partner has a neighbour: the move may conserve that edge.
        const unsigned y = node->neighborIds[rand.randInt(unsigned(node->neighborIds.size() - 1))];
        const ProteinNode* partner = agent->mappings()[h].node(agent->index()[g][y - 1]);
        if (partner && !partner->neighborIds.empty()) {
            const unsigned z = partner->neighborIds[rand.randInt(unsigned(partner->neighborIds.size() - 1))];
            return agent->index()[h][z - 1];
        }
    } else if (node && kind == 2) {
        const NodeCandidates::Range similar = _candidates->candidates(g, node->id, h);
        if (similar.size())
            return agent->index()[h][similar.first[rand.randInt(similar.size() - 1)].node - 1];
    }
    return rand.randInt(length - 1);
}

unsigned Evo::doLocalSearch(MatchingAgent* agent, MTRand& rand, MatchingAgent* parent, unsigned moves)
{
    agent->copyFromAgent(*useParent(parent));
    return localSearchMoves(agent, rand, moves);
}

unsigned Evo::localSearchMoves(MatchingAgent* agent, MTRand& rand, unsigned moves)
{
    const unsigned n = _data.groupCount();
    const unsigned length = _data.maxNodeCount();
    unsigned changed = 0;
    if (n < 2 || length < 2)
        return changed;
    for (unsigned m = 0; m < moves; ++m) {
        const unsigned g = 1 + rand.randInt(n - 2);
        const unsigned p = rand.randInt(length - 1);
        const unsigned q = localSearchTarget(agent, rand, g, p);
        if (p == q)
            continue;
        // Only improving moves: annealing (worse moves taken with a probability falling over the
        // offspring's moves) ended with worse scores on the eight-network set.
        if (_moveEvaluator->swapDelta(*agent, g, p, q) < 0.0) {
            swapPositionsExact(agent, g, p, q);
            changed |= 1u << g;
        }
    }
    recomputeMaxNodeCount(agent);
    return changed;
}
