#include "evolution/OffspringMix.h"

#include <algorithm>

#include "evolution/OperatorID.h"
#include "model/MatchingAgent.h"

namespace {

// Whether a sorted neighbour with the same score is older: then the agent is most likely an
// unchanged copy of it, which made nothing new.
bool tiesOlder(const std::vector<MatchingAgent*>& agents, size_t i)
{
    const double score = agents[i]->getGlobalScore();
    for (size_t j = i; j-- > 0 && agents[j]->getGlobalScore() == score;)
        if (agents[j]->life > 1)
            return true;
    for (size_t j = i + 1; j < agents.size() && agents[j]->getGlobalScore() == score; ++j)
        if (agents[j]->life > 1)
            return true;
    return false;
}

} // namespace

void OffspringMix::update(const std::vector<int>& ops, const std::vector<double>& fixed,
                          const std::vector<MatchingAgent*>& sorted, double adaptive)
{
    _ops = ops;
    _made.assign(ops.size(), 0);
    unsigned total = 0;
    const size_t best = (sorted.size() + 4) / 5;
    for (size_t i = 0; i < best; ++i) {
        // Age 1: made in the last round.
        if (sorted[i]->life != 1)
            continue;
        int op = sorted[i]->lastOperator;
        // The two-parent crossovers mutate instead when both parents are one agent.
        if (op == OP_RNDMUT2)
            op = OP_CROSS2;
        else if (op == OP_RNDMUT3)
            op = OP_CROSS2B;
        const size_t k = size_t(std::find(ops.begin(), ops.end(), op) - ops.begin());
        if (k == ops.size() || tiesOlder(sorted, i))
            continue;
        ++_made[k];
        ++total;
    }
    if (!total)
        adaptive = 0.0;
    _bounds.resize(ops.size());
    double bound = 0.0;
    for (size_t k = 0; k < ops.size(); ++k) {
        bound += (1.0 - adaptive) * fixed[k] + (total ? adaptive * _made[k] / total : 0.0);
        _bounds[k] = bound;
    }
}

int OffspringMix::draw(double u) const
{
    // The bounds add up to 1 but for rounding: the draw is scaled to their sum, and an operator
    // without a share is never drawn.
    u *= _bounds.back();
    size_t k = 0;
    while (k + 1 < _bounds.size() && u >= _bounds[k])
        ++k;
    return _ops[k];
}

std::vector<std::pair<int, double>> OffspringMix::shares() const
{
    std::vector<std::pair<int, double>> shares;
    for (size_t k = 0; k < _bounds.size(); ++k)
        shares.emplace_back(_ops[k], _bounds[k] - (k ? _bounds[k - 1] : 0.0));
    return shares;
}
