#pragma once

#include <array>

#include "evolution/OperatorContext.h"
#include "evolution/OperatorID.h"
#include "model/AgentMgr.h"

class MatchingAgent;
class MTRand;

// What the rules need of the evolution: parents made ready to be read, and a parent's copy with
// the subset of groups the operator rewrites.
class ParentSource {
public:
    virtual MatchingAgent* useParent(MatchingAgent* parent) = 0;
    virtual unsigned copyParentAndDrawSubset(MatchingAgent* agent, MTRand& rand, MatchingAgent* parent,
                                             bool tupleScores) = 0;
    // An agent of the default mappings with its pair scores computed.
    virtual const MatchingAgent& scoredDefaultAgent() = 0;

protected:
    ~ParentSource() = default;
};

// What an offspring rule draws its parents from.
struct Breeding {
    ParentSource& evo;
    AgentMgr& mgr;
    const OperatorContext& ctx;
    double lambda; // of the ranked parent draws
    MatchingAgent* rankedParent() { return mgr.GetRandomAgentExp(ctx.rand, lambda); }
};

struct OffspringRule {
    OperatorID op;
    // A uniform draw below this bound (and at or above the previous row's) picks the rule: the
    // gap between the bounds is its share of the offspring.
    double drawnBelow;
    // Counted as tried whether or not it finds a change, and as a success when it does.
    bool mayFail;
    int (*make)(Breeding&, MatchingAgent*, unsigned& changed);
};

// The operators other than local search, transplant and difference search, with their shares.
// The last rule also takes a draw of exactly 1.
extern const std::array<OffspringRule, 8> offspringRules;

// The rule a uniform draw in [0, 1] picks.
const OffspringRule& ruleFor(double u);
// The rule of an operator of the table.
const OffspringRule& ruleOf(int op);
