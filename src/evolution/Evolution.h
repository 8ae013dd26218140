#pragma once
#include <atomic>
#include <vector>

#include "evolution/AlgoBase.h"
#include "input/FastMatrix.h"

class MatchingAgent;
struct PairInfo;

enum OperatorID {
    OP_UNDEF = 0,
    OP_DEFAULT = 1,
    OP_GRDINIT = 2,
    OP_RANDOM = 3,
    OP_CROSS2 = 4,
    OP_CROSS2B = 5,
    OP_CROSSMU = 6,
    OP_PMXLIKE = 7,
    OP_DIRECTMUT = 8,
    OP_GRDMUT = 9,
    OP_RNDMUT1 = 10,
    OP_RNDMUT2 = 11,
    OP_RNDMUT3 = 12,
    OP_SHUFGRD = 13,
    OP_MAX = 14
};

extern const char* const OperatorShortcuts[OP_MAX];

// The evolutionary solver: score, age, sort, breed, wound, merge.
class Evo : public AlgoBase {
public:
    Evo(const DataHolder& data, ThreadPool* pool);
    virtual ~Evo();

    void Init() override;
    void Update() override;
    void _OnUnlink() override;

    void CreateInitialPopulation(unsigned count);
    void CreateOffspring(unsigned count);
    void DealDamage();
    void MergeOffspring();
    float CalcDamageForPos(unsigned pos) const;
    void Select();
    void _InitOffspringAgent(MatchingAgent* agent, MTRand& rand);

    // Operator counters, exact under concurrent jobs.
    unsigned opSuccessCount(unsigned op) const { return _opSuccessCount[op].load(); }
    unsigned opAttemptCount(unsigned op) const { return _opAttemptCount[op].load(); }

    // Initialisation.
    void _InitMappingRandom(MatchingAgent* agent, MTRand& rand, unsigned groups);
    void _InitMappingGreedyMulti(MatchingAgent* agent, MTRand& rand);
    void _InitMappingGreedyMultiGroup(MatchingAgent* agent, MTRand& rand, unsigned* order, unsigned index);
    // Exchanges positions j and r of group g >= 1 and marks the pair (0, g) stale.
    static void _SwapPositions(MatchingAgent* agent, unsigned g, unsigned j, unsigned r);

    // Crossover.
    void _DoOctopusCrossoverMulti(MatchingAgent* offspring, MTRand& rand, const MatchingAgent* const* parents,
                                  unsigned count);
    void _DoPMXCrossover2Multi(MatchingAgent* offspring, MTRand& rand, const MatchingAgent* a,
                               const MatchingAgent* b);
    // PMX mutation.
    void _DoPMXMutationMulti(MatchingAgent* agent, MTRand& rand, unsigned S, double x, double y);
    void _DoPMXMutationMultiSwapRandomly(MatchingAgent* agent, MTRand& rand, unsigned S, unsigned* first,
                                         unsigned* last);
    // Directed mutation.
    bool _DoDirectedMutationMulti(MatchingAgent* agent, MTRand& rand, unsigned S, unsigned a, unsigned b);
    bool _DirectImproveTuplesMulti(unsigned S, MatchingAgent* agent, const PairInfo& tuple, unsigned* partners,
                                   double& newScore);
    // Greedy mutation.
    void _MutationGreeedyDetermineSubset(MTRand& rand, unsigned* out, unsigned k);
    bool _DoMutationGreeedyMulti(MatchingAgent* agent, MTRand& rand, unsigned S);

    std::vector<MatchingAgent*> _offspring;
    unsigned _roundsSinceCleanup = 0;
    std::atomic<unsigned> _opSuccessCount[OP_MAX];
    std::atomic<unsigned> _opAttemptCount[OP_MAX];
};
