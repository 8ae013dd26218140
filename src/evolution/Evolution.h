#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "evolution/AlgoBase.h"
#include "evolution/OffspringMix.h"
#include "evolution/OffspringRules.h"
#include "evolution/OperatorContext.h"
#include "evolution/OperatorID.h"
#include "evolution/GreedyTables.h"
#include "evolution/SeededConstruction.h"
#include "evolution/SubsetTables.h"
#include "model/MatchingAgent.h"
#include "model/MoveEvaluator.h"
#include "precalc/NodeCandidates.h"
#include "threads/MTRand.h"

class ProgressBar;

// The evolutionary solver: score, age, sort, breed, wound, merge.
//
// Parent sharing: the offspring jobs of a round read the population concurrently. What a
// parent computes lazily (its position scores and sub-mapping table) is computed by exactly
// one job, the first that draws it, through once-flags per population slot; every other use
// of that parent waits for it and then only reads. The crossovers sum the sub-tuple scores
// they need from those cached position scores.
class Evo : public AlgoBase, public ParentSource {
public:
    Evo(const DataHolder& data, ThreadPool* pool);
    virtual ~Evo();

    void Init() override;
    void setDeadline(std::chrono::steady_clock::time_point when) override { _deadline = when; }
    void Update() override;
    void onUnlink() override;

    void CreateInitialPopulation(unsigned count);
    void CreateOffspring(unsigned count);
    void DealDamage();
    void MergeOffspring();
    float CalcDamageForPos(unsigned pos) const;
    void Select();
    // Needs a linked population; with an empty one only RANDOM can be made.
    void initOffspringAgent(MatchingAgent* agent, MTRand& rand);
    // Makes an offspring by the rule of one drawn operator (RANDOM .. GRDMUT), uncounted and
    // with its caches left to mark (AgentEdits::markChanged over `changed`); returns the
    // operator that made it, OP_UNDEF when the rule found nothing to change.
    int makeOffspringBy(OperatorID rule, MatchingAgent* agent, MTRand& rand, unsigned& changed);
    // Whether the operator edits a copy of its parent in place and keeps its caches exact (the
    // mutations and the local search); RANDOM and the crossovers rebuild whole groups.
    static bool editsParentCopy(int op);

    // Operator counters, exact under concurrent jobs.
    unsigned opSuccessCount(unsigned op) const { return _opSuccessCount[op].load(); }
    unsigned opAttemptCount(unsigned op) const { return _opAttemptCount[op].load(); }
    // Offspring made by the operator (the greedy initialisation's share of a round included).
    unsigned opMadeCount(unsigned op) const { return _opMadeCount[op].load(); }

    // Makes the parent once-flags for the current population; run on the main thread before
    // offspring are made (CreateOffspring does it).
    void beginOffspringRound();
    // Makes the parent's position scores and sub-mapping table current; race-free, and
    // returns the parent.
    MatchingAgent* useParent(MatchingAgent* parent) override;
    static void prepareParentScores(MatchingAgent* parent);
    // The kinds of agents made, each a stream of its own in a reproducible run.
    enum RandomStream : uint32_t { STREAM_INITIAL = 1, STREAM_SEEDED = 2, STREAM_SEED_COPY = 3, STREAM_OFFSPRING = 4 };
    // Builds one agent from the generator it is given.
    using AgentJob = std::function<void(MatchingAgent* agent, MTRand& rand)>;
    // Appends count new agents to `into` and builds them through the pool (here without
    // one): the first greedyCount by greedy initialisation, the rest by otherJob. With a random
    // seed every job draws from its own generator, seeded from the seed, the round, the job's
    // index and the stream, so that no agent depends on the worker that makes it.
    // rank, when given, tells from a copy of a job's generator how long the job will take (a
    // larger rank for a longer one); a reproducible run queues the longer jobs first.
    using JobRank = std::function<unsigned(MTRand& rand)>;
    void makeAgents(std::vector<MatchingAgent*>& into, unsigned count, unsigned greedyCount, const AgentJob& otherJob,
                    RandomStream stream, const JobRank& rank = JobRank());
    // One job of makeAgents: makes the agent, scores it and lets it rest, sharing the position
    // scores of the agents it was made from (those drawn through useParent, and a seed copied).
    static void makeAgent(const AgentJob& job, MatchingAgent* agent, MTRand& rand);
    // The operator whose rule an offspring's generator draws first (the draws of
    // initOffspringAgent before any rule runs).
    int drawFirstOperator(MTRand& rand, bool noParents) const;
    // Copies the parent into the agent, draws the group subset S over the copy (returned)
    // and, when asked, fills the copy's tuple scores over S.
    unsigned copyParentAndDrawSubset(MatchingAgent* agent, MTRand& rand, MatchingAgent* parent,
                                     bool tupleScores) override;
    // What the operators read, with the calling thread's scratch and the given generator.
    OperatorContext context(MTRand& rand) const;
    // An agent of the default mappings with its pair scores computed, made on first use.
    const MatchingAgent& scoredDefaultAgent() override;

    // Seeded construction and local search; their tables exist only when a setting asks for them.
    // A bar, when given, steps once per group placed or reassigned.
    void initMappingSeeded(MatchingAgent* agent, MTRand& rand, ProgressBar* bar = nullptr);
    // A copy of one of the agents built by initMappingSeeded, with a random share (up to a
    // tenth) of every group's nodes exchanged at random.
    void initMappingSeedCopy(MatchingAgent* agent, MTRand& rand);
    void createSeededPopulation(unsigned count);
    // Local search moves and further sweeps on a constructed agent (seededPolishMoves and
    // seededPolishRounds); never leaves it worse. polishSteps is what it steps the bar. False when
    // the deadline ended it early.
    bool polishSeeded(MatchingAgent* agent, MTRand& rand, ProgressBar* bar);
    unsigned polishSteps() const;
    // A local search offspring whose copy of the parent first has one group, drawn at random,
    // reassigned by the construction's matching (localSearchMatchingShare); returns the groups
    // changed.
    unsigned matchedLocalSearch(const OperatorContext& ctx, MatchingAgent* agent, const MatchingAgent* parent);
    const MoveEvaluator* moveEvaluator() const { return _moveEvaluator.get(); }
    const NodeCandidates* nodeCandidates() const { return _candidates.get(); }

    std::vector<MatchingAgent*> _offspring;
    // The job generators of a reproducible run, one per job of the largest batch so far.
    std::vector<MTRand> _jobRands;
    // The order in which a batch queues its jobs, and their ranks.
    std::vector<unsigned> _jobOrder, _jobRanks;
    std::vector<MatchingAgent*> _madeAgents;
    unsigned _roundsSinceCleanup = 0;
    std::unique_ptr<NodeCandidates> _candidates;
    std::unique_ptr<MoveEvaluator> _moveEvaluator;
    std::unique_ptr<SeededConstruction> _seeded;
    // The tables of the octopus crossover and of the greedy initialisation, built from the
    // prepared data: by the constructor when the data are ready, otherwise by Init.
    SubsetTables _subsets;
    GreedyTables _greedy;
    bool _tablesBuilt = false;
    void buildTables();
    unsigned _seedFirst = 0, _seedCount = 0;  // the constructed agents in the population
    std::chrono::steady_clock::time_point _deadline = std::chrono::steady_clock::time_point::max();
    bool pastDeadline() const { return std::chrono::steady_clock::now() >= _deadline; }
    // Constructed agents whose construction or polish the deadline cut short.
    std::atomic<unsigned> _seedsCutShort{0};
    std::atomic<unsigned> _opSuccessCount[OP_MAX];
    std::atomic<unsigned> _opAttemptCount[OP_MAX];
    std::atomic<unsigned> _opMadeCount[OP_MAX];

    // The operators' shares of this round's offspring when adaptiveShare is above 0 (local
    // search, transplant, difference search, then the offspring rules), else empty; made on the
    // main thread from the sorted population before the offspring.
    void updateAdaptiveShares();
    OffspringMix _mix;

    // Parent once-flags of the current round, by slot in `_parentSlots` (sorted pointers).
    std::vector<const MatchingAgent*> _parentSlots;
    std::unique_ptr<std::once_flag[]> _scoresOnce;
    std::unique_ptr<MatchingAgent> _scoredDefault;
    std::once_flag _scoredDefaultOnce;
};
