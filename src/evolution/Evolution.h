#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "evolution/AlgoBase.h"
#include "evolution/GreedyTables.h"
#include "evolution/SeededConstruction.h"
#include "evolution/SubsetTables.h"
#include "model/AgentCommand.h"
#include "model/MatchingAgent.h"
#include "model/MoveEvaluator.h"
#include "precalc/NodeCandidates.h"
#include "threads/MTRand.h"
#include "util/FastMatrix.h"

class ProgressBar;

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
    // No operator makes SHUFGRD offspring: the id keeps its place so that the ids saved with the
    // agents keep their meaning, and its name and zero counts stay in the fixed statistics lines.
    OP_SHUFGRD = 13,
    OP_SEEDED = 14,
    OP_LOCALSEARCH = 15,
    OP_MAX = 16
};

static_assert(OP_MAX == AgentCommand::OPERATOR_COUNT, "a state file names the operators of the search");

extern const char* const OperatorShortcuts[OP_MAX];

// Steinhaus-Johnson-Trotter enumeration of the arrangements of 0 .. k-1, one adjacent
// exchange per step, starting from the identity with every element looking left.
struct SJTPermutation {
    static constexpr unsigned MAX = 8;
    unsigned k;
    unsigned a[MAX];
    signed char dir[MAX]; // by element value: -1 looks left, +1 right

    explicit SJTPermutation(unsigned count);
    // Exchanges the largest mobile element x with its neighbour y; false once no element
    // is mobile (all k! arrangements have been visited).
    bool next(unsigned& x, unsigned& y);
};

// The evolutionary solver: score, age, sort, breed, wound, merge.
//
// Parent sharing: the offspring jobs of a round read the population concurrently. What a
// parent computes lazily (its position scores and sub-mapping table) is computed by exactly
// one job, the first that draws it, through once-flags per population slot; every other use
// of that parent waits for it and then only reads. The crossovers sum the sub-tuple scores
// they need from those cached position scores.
class Evo : public AlgoBase {
public:
    Evo(const DataHolder& data, ThreadPool* pool);
    virtual ~Evo();

    void Init() override;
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

    // Operator counters, exact under concurrent jobs.
    unsigned opSuccessCount(unsigned op) const { return _opSuccessCount[op].load(); }
    unsigned opAttemptCount(unsigned op) const { return _opAttemptCount[op].load(); }

    // Makes the parent once-flags for the current population; run on the main thread before
    // offspring are made (CreateOffspring does it).
    void beginOffspringRound();
    // Makes the parent's position scores and sub-mapping table current; race-free, and
    // returns the parent.
    MatchingAgent* useParent(MatchingAgent* parent);
    static void prepareParentScores(MatchingAgent* parent);
    // The kinds of agents made, each a stream of its own in a reproducible run.
    enum RandomStream : uint32_t { STREAM_INITIAL = 1, STREAM_SEEDED = 2, STREAM_SEED_COPY = 3, STREAM_OFFSPRING = 4 };
    // Builds one agent from the generator it is given.
    using AgentJob = std::function<void(MatchingAgent* agent, MTRand& rand)>;
    // Appends count new agents to `into` and builds them through the pool (here without
    // one): the first greedyCount by greedy initialisation, the rest by otherJob. With a random
    // seed every job draws from its own generator, seeded from the seed, the round, the job's
    // index and the stream, so that no agent depends on the worker that makes it.
    void makeAgents(std::vector<MatchingAgent*>& into, unsigned count, unsigned greedyCount, const AgentJob& otherJob,
                    RandomStream stream);
    // Copies the parent into the agent, draws the group subset S over the copy (returned)
    // and, when asked, fills the copy's tuple scores over S.
    unsigned copyParentAndDrawSubset(MatchingAgent* agent, MTRand& rand, MatchingAgent* parent,
                                      bool tupleScores);
    // After an operator rewrote the groups in `groups`: marks the agent-level scores stale,
    // rebuilds the inverse indexes, invalidates the changed mappings' hashes, and marks every
    // pair of a changed group wholly stale, unless the
    // operator left its caches exact (`cachesExact`: it marked exactly what it changed, as
    // the mutations do, so that an offspring keeps its parent's still valid scores).
    void markChanged(MatchingAgent* agent, unsigned groups, bool cachesExact = false) const;
    unsigned allGroups() const;

    // Initialisation.
    void initMappingRandom(MatchingAgent* agent, MTRand& rand, unsigned groups);
    void initMappingGreedyMulti(MatchingAgent* agent, MTRand& rand);
    void initMappingGreedyMultiGroup(MatchingAgent* agent, MTRand& rand, unsigned* order, unsigned index);
    // Fills `combined` (width L, height n_c): row y = node y + 1 of group c, column x =
    // position x; each placed group's node adds its score at the position it stands at.
    void greedyAccumulateScoresMatrix(const MatchingAgent* agent, const unsigned* order, unsigned index,
                                       FastMatrix<double>& combined) const;
    void greedyAssignMappingGroup(MatchingAgent* agent, MTRand& rand, unsigned group,
                                   FastMatrix<double>& combined);
    // Picks one of the ten best remaining cells; row in the high, column in the low 32 bits.
    static uint64_t greedyAssignNextBestNodeFast(MTRand& rand, unsigned step, unsigned* columns,
                                                  unsigned* rows, const FastMatrix<double>& combined);
    // Exchanges positions j and r of group g >= 1 and marks the pair (0, g) stale. The
    // group's node count only ever grows, so it stays a bound on its occupied positions.
    static void swapPositions(MatchingAgent* agent, unsigned g, unsigned j, unsigned r);
    // The same exchange for an operator that keeps every cache exact: the edit counts are
    // adjusted and exactly the changed scores marked (MatchingAgent::swapEntries).
    static void swapPositionsExact(MatchingAgent* agent, unsigned g, unsigned j, unsigned r);
    static void recomputeMaxNodeCount(MatchingAgent* agent);
    // Sets each group's node count to its highest occupied position (unchanged when none
    // above 0), then the maximum.
    static void recomputeNodeCounts(MatchingAgent* agent);

    // Crossover.
    struct dat {
        double score;
        uint32_t position;
        uint8_t parent;
    };
    void doOctopusCrossoverMulti(MatchingAgent* offspring, MTRand& rand, const MatchingAgent* const* parents,
                                  unsigned count);
    void doPMXCrossover2Multi(MatchingAgent* offspring, MTRand& rand, const MatchingAgent* a,
                               const MatchingAgent* b);
    // Lists the tuples of `subset` the parents offer at positions where the offspring holds
    // none of the subset's groups yet (`occupied`: by position, the groups placed there).
    unsigned doOctopusCrossoverMultiPrepareDataVector(MTRand& rand, const MatchingAgent* const* parents,
                                                        unsigned count, unsigned subset, const uint32_t* occupied,
                                                        dat* list) const;
    // `used`(id, g) == stamp marks node id of group g as placed.
    void doOctopusCrossoverMultiAssignLeftovers(MatchingAgent* offspring, MTRand& rand, unsigned M,
                                                  const FastMatrix<uint32_t>& used, uint32_t stamp) const;

    // PMX mutation.
    void doPMXMutationMulti(MatchingAgent* agent, MTRand& rand, unsigned S, double x, double y);
    // Leaves every cache exact: the scores changed by the exchanges are marked stale.
    void doPMXMutationMultiSwapRandomly(MatchingAgent* agent, MTRand& rand, unsigned S, unsigned* first,
                                         unsigned* last);
    // Directed mutation.
    // Candidate and tried tuple counts of one directed mutation for a parent with T = maxNodeCount().
    static void drawDirectedMutationSizes(MTRand& rand, unsigned T, unsigned& a, unsigned& b);
    bool doDirectedMutationMulti(MatchingAgent* agent, MTRand& rand, unsigned S, unsigned a, unsigned b);
    bool directImproveTuplesMulti(unsigned S, MatchingAgent* agent, const PairInfo& tuple, unsigned* partners,
                                   double& newScore);
    // Seeded construction and local search; their tables exist only when a setting asks for them.
    // A bar, when given, steps once per group placed or reassigned.
    void initMappingSeeded(MatchingAgent* agent, MTRand& rand, ProgressBar* bar = nullptr);
    // A copy of one of the agents built by initMappingSeeded, with a random share (up to a
    // tenth) of every group's nodes exchanged at random.
    void initMappingSeedCopy(MatchingAgent* agent, MTRand& rand);
    void createSeededPopulation(unsigned count);
    // Local search moves and further sweeps on a constructed agent (seededPolishMoves and
    // seededPolishRounds); never leaves it worse. polishSteps is what it steps the bar.
    void polishSeeded(MatchingAgent* agent, MTRand& rand, ProgressBar* bar);
    unsigned polishSteps() const;
    // Copies the parent and applies `moves` node moves, each in one group and kept when it
    // lowers the global score; returns the mask of the groups changed. The caches stay exact.
    unsigned doLocalSearch(MatchingAgent* agent, MTRand& rand, MatchingAgent* parent, unsigned moves);
    // The moves of doLocalSearch on the agent itself, whose caches must be exact.
    unsigned localSearchMoves(MatchingAgent* agent, MTRand& rand, unsigned moves);
    // A position to move group g's node at p to: where a neighbour's partners' neighbours stand,
    // where a similar node stands, or anywhere.
    unsigned localSearchTarget(const MatchingAgent* agent, MTRand& rand, unsigned g, unsigned p) const;
    const MoveEvaluator* moveEvaluator() const { return _moveEvaluator.get(); }
    const NodeCandidates* nodeCandidates() const { return _candidates.get(); }

    // Greedy mutation.
    void mutationGreedyDetermineSubset(MTRand& rand, unsigned* out, unsigned k);
    bool doMutationGreedyMulti(MatchingAgent* agent, MTRand& rand, unsigned S);

    // The pairs inside a group subset, in pair-index order.
    struct SubsetPairs {
        std::vector<unsigned> all;    // every pair (g, h) of S, group 0 included
        std::vector<unsigned> groups; // the groups g >= 1 of S
    };
    void collectSubsetPairs(unsigned S, SubsetPairs& out) const;
    static double sumPairScores(const MatchingAgent* agent, const SubsetPairs& sp, unsigned pos);
    // Exchanges the tuples of p and q over the groups of S (position swap per group) and
    // marks stale exactly the position scores the exchange changed, in every pair of those
    // groups, so that scores read afterwards are never stale. O(pairs x degree).
    static void swapTuples(MatchingAgent* agent, const SubsetPairs& sp, unsigned p, unsigned q);

    // Per-call scratch of the operators, one per thread (so per worker), grown on demand and
    // kept: operators allocate nothing once a thread has seen the largest call.
    struct Scratch {
        std::vector<dat> candidates;
        FastMatrix<uint32_t> used; // (node id, group) -> stamp of the call that placed it
        uint32_t stamp = 0;
        std::vector<unsigned> masks;
        std::vector<uint32_t> occupied; // by position: groups the crossover placed a node of
        std::vector<unsigned> list;
        std::vector<unsigned> positions;
        std::vector<unsigned> partners;
        std::vector<PairInfo> tuples;
        std::vector<unsigned> columns, rows;
        FastMatrix<double> combined;
        SubsetPairs subset;
    };
    static Scratch& _scratch();

    std::vector<MatchingAgent*> _offspring;
    // The job generators of a reproducible run, one per job of the largest batch so far.
    std::vector<MTRand> _jobRands;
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
    std::atomic<unsigned> _opSuccessCount[OP_MAX];
    std::atomic<unsigned> _opAttemptCount[OP_MAX];

    // Parent once-flags of the current round, by slot in `_parentSlots` (sorted pointers).
    std::vector<const MatchingAgent*> _parentSlots;
    std::unique_ptr<std::once_flag[]> _scoresOnce;
};
