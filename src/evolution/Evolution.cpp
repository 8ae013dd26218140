#include "evolution/Evolution.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "evolution/AgentEdits.h"
#include "evolution/EvolutionDifferenceSearch.h"
#include "evolution/EvolutionGreedyInitialization.h"
#include "evolution/EvolutionLocalSearch.h"
#include "evolution/EvolutionTransplant.h"
#include "model/AgentMgr.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"
#include "threads/Threading.h"
#include "util/Console.h"
#include "util/ProgressBar.h"

const char* const OperatorShortcuts[OP_MAX] = {"UNDEF",   "DEFAULT", "GRDINIT",   "RANDOM", "CROSS2",
                                               "CROSS2B", "CROSSMU", "PMXLIKE",   "DIRECTMUT", "GRDMUT",
                                               "RNDMUT1", "RNDMUT2", "RNDMUT3",   "SHUFGRD", "SEEDED",
                                               "LOCALSRCH", "TRANSPLANT", "DIFFSRCH"};

namespace {

// By operator, a rank of its mean time per offspring on the 8-way set, larger for longer (the
// crossover of many parents ten times the cheapest mutation; the moves with the crossovers of two).
const unsigned costRanks[OP_MAX] = {1, 1, 4, 2, 3, 3, 4, 1, 2, 2, 2, 1, 1, 1, 1, 3, 3, 3};

// The agents the job on this thread made its agent from, whose position scores the new agent
// shares where they are equal.
std::vector<const MatchingAgent*>& jobSources()
{
    static thread_local std::vector<const MatchingAgent*> sources;
    return sources;
}

} // namespace

Evo::Evo(const DataHolder& data, ThreadPool* pool) : AlgoBase(data, pool)
{
    for (unsigned op = 0; op < OP_MAX; ++op) {
        _opSuccessCount[op].store(0);
        _opAttemptCount[op].store(0);
        _opMadeCount[op].store(0);
    }
    if (data.ready())
        buildTables();
}

Evo::~Evo() = default;

void Evo::buildTables()
{
    _subsets = SubsetTables(_data.groupCount());
    _greedy = GreedyTables(_data);
    _tablesBuilt = true;
}

OperatorContext Evo::context(MTRand& rand) const
{
    return {_data, *_settings, _subsets, _greedy, _candidates.get(), _moveEvaluator.get(),
            OperatorScratch::forThisThread(), rand};
}

void Evo::Init()
{
    if (!_tablesBuilt)
        buildTables();
    const bool seeded = _settings->seededInit != 0;
    const bool moves =
        _settings->localSearchShare > 0 || _settings->transplantShare > 0 || _settings->differenceSearchShare > 0;
    if ((seeded || moves) && !_candidates) {
        Console::Info("Evo: Collecting similar node candidates ...\n");
        fflush(stdout);
        _candidates.reset(new NodeCandidates(_data, NodeCandidates::perNode, _pool));
        _moveEvaluator.reset(new MoveEvaluator(_data));
        _seeded.reset(new SeededConstruction(_data, *_candidates));
    }
    const unsigned n = unsigned(_mgr->agents().size());
    const unsigned target = _settings->maxAgents;
    if (n >= target)
        return;
    Console::Info("Creating initial population of %u agents ", target - n);
    fflush(stdout);
    CreateInitialPopulation(target - n);
    Console::Info("Done.\n");
    if (_seedsCutShort)
        Console::Info("Evo: the time limit (--maxsecs) ended the seeded construction early: %u of its %u agents are "
                      "unfinished\n",
                      _seedsCutShort.load(), _seedCount);
}

void Evo::CreateInitialPopulation(unsigned count)
{
    if (_seeded && _settings->seededInit) {
        Console::Info(" (Seeded) ...");
        fflush(stdout);
        createSeededPopulation(count);
        return;
    }
    const bool greedy = _settings->evo_greedyInitOnInit != 0;
    Console::Info(greedy ? " (Greedy) ..." : " (Random) ...");
    fflush(stdout);
    makeAgents(_mgr->agents(), count, greedy ? count : 0, [this](MatchingAgent* agent, MTRand& rand) {
        initMappingRandom(context(rand), agent, 0xFFFFFFFFu);
        agent->lastOperator = OP_RANDOM;
        agent->previousOperator = 0;
        // A recycled object still carries the caches of its former content.
        AgentEdits::markChanged(_data, agent, AgentEdits::allGroups(_data));
    }, STREAM_INITIAL);
}

void Evo::createSeededPopulation(unsigned count)
{
    // A whole construction costs seconds, so the workers build them side by side, each with its
    // own group order and tie-breaks, in whole waves of one per worker: a wave with idle workers
    // takes as long as a full one. The rest of the population are copies of them with a
    // perturbed share. Too few constructions leave the search in one region (four on syeast-6:
    // EC 0.92-0.93 after a minute against 0.96-0.97 with eight). A reproducible run builds 16,
    // whatever the thread count.
    const unsigned workers = _pool ? std::max(1u, unsigned(_pool->workerCount())) : 1u;
    const unsigned least = _settings->seededAgents;
    const unsigned waves = least ? (least + workers - 1) / workers : 2;
    const unsigned built = std::min(count, _settings->randomSeed ? 16u : waves * workers);
    const size_t first = _mgr->agents().size();
    _seeded->stopAt(_deadline);
    _seedsCutShort = 0;
    // The constructions take nearly all the time: the bar counts their steps, and one per copy.
    ProgressBar bar(built * (_seeded->Steps(_settings->seededSweeps) + polishSteps()) + (count - built));
    makeAgents(_mgr->agents(), built, 0,
               [this, &bar](MatchingAgent* agent, MTRand& rand) { initMappingSeeded(agent, rand, &bar); },
               STREAM_SEEDED);
    _seedCount = built;
    _seedFirst = unsigned(first);
    makeAgents(_mgr->agents(), count - built, 0, [this, &bar](MatchingAgent* agent, MTRand& rand) {
        initMappingSeedCopy(agent, rand);
        bar.Step();
    }, STREAM_SEED_COPY);
}

void Evo::initMappingSeeded(MatchingAgent* agent, MTRand& rand, ProgressBar* bar)
{
    const bool built = _seeded->Build(agent, rand, _settings->seededSweeps, 0.0, bar);
    AgentEdits::recomputeNodeCounts(agent);
    AgentEdits::markChanged(_data, agent, AgentEdits::allGroups(_data));
    const bool polished = !_settings->seededPolishMoves || polishSeeded(agent, rand, bar);
    if (!built || !polished)
        ++_seedsCutShort;
    agent->lastOperator = OP_SEEDED;
    agent->previousOperator = 0;
}

bool Evo::polishSeeded(MatchingAgent* agent, MTRand& rand, ProgressBar* bar)
{
    // The matchings leave many single nodes that a move would improve; moves on the agent
    // itself find them far sooner than the search, whose offspring spread theirs over the
    // population. A sweep after them finds what no single move reaches, and the moves then
    // find more again; a round that ends worse (the matchings' profits are not the score) is
    // taken back and ends the polish.
    const unsigned n = _data.groupCount();
    const uint64_t moves = uint64_t(_settings->seededPolishMoves) * _data.maxNodeCount() * (n - 1);
    const OperatorContext ctx = context(rand);
    const unsigned all = AgentEdits::allGroups(_data);
    std::vector<NodeMapping> kept;
    std::vector<std::vector<unsigned>> keptIndex;
    unsigned steps = 0;
    auto step = [&] {
        ++steps;
        if (bar)
            bar->Step();
    };
    bool whole = true;
    for (unsigned round = 0; round < _settings->seededPolishRounds && whole; ++round) {
        if (pastDeadline()) {
            whole = false;
            break;
        }
        double keptScore = 0.0;
        if (round > 0) {
            keptScore = agent->getGlobalScore();
            kept = agent->mappings();
            keptIndex = agent->index();
            whole = _seeded->Sweep(agent, rand, 1, 0.0, bar);
            steps += n;
            AgentEdits::recomputeNodeCounts(agent);
            AgentEdits::markChanged(_data, agent, all);
        }
        // The gains fall fast: a round ends at the first of its n parts that gains at most an
        // eighth of what its first part gained.
        double firstGain = 0.0;
        for (unsigned c = 0; c < n && whole; ++c) {
            if (pastDeadline()) {
                whole = false;
                break;
            }
            const double before = agent->getGlobalScore();
            localSearchMoves(ctx, agent, unsigned(moves * (c + 1) / n - moves * c / n));
            AgentEdits::markChanged(_data, agent, all);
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
            AgentEdits::recomputeNodeCounts(agent);
            AgentEdits::markChanged(_data, agent, all);
            break;
        }
        while (steps < (2 * round + 1) * n)
            step();
    }
    while (steps < polishSteps())
        step();
    return whole;
}

unsigned Evo::polishSteps() const
{
    // Each round steps once per group for its moves, and once per group for its sweep.
    const unsigned rounds = _settings->seededPolishMoves ? _settings->seededPolishRounds : 0;
    return rounds ? (2 * rounds - 1) * _data.groupCount() : 0;
}

unsigned Evo::matchedLocalSearch(const OperatorContext& ctx, MatchingAgent* agent, const MatchingAgent* parent)
{
    // The matching moves many nodes of the group at once, along cycles that no exchange of two
    // reaches; its profits count the group's edges against the others as they stand, and the
    // moves after it mend what that misjudges. The noise varies the matchings of one parent.
    agent->copyFromAgent(*parent);
    const unsigned all = AgentEdits::allGroups(_data);
    _seeded->Reassign(agent, ctx.rand, ctx.rand.randInt(_data.groupCount() - 1), 0.1);
    AgentEdits::recomputeNodeCounts(agent);
    AgentEdits::markChanged(_data, agent, all);
    localSearchMoves(ctx, agent, _settings->localSearchMoves);
    return all;
}

void Evo::initMappingSeedCopy(MatchingAgent* agent, MTRand& rand)
{
    const MatchingAgent* seed = _mgr->agents()[_seedFirst + rand.randInt(_seedCount - 1)];
    jobSources().push_back(seed);
    agent->copyFromAgent(*seed);
    const unsigned length = _data.maxNodeCount();
    const unsigned swaps = unsigned(rand.rand() * 0.1 * length);
    for (unsigned g = 1; g < _data.groupCount(); ++g)
        for (unsigned i = 0; i < swaps; ++i)
            AgentEdits::swapPositions(agent, g, rand.randInt(length - 1), rand.randInt(length - 1));
    AgentEdits::recomputeMaxNodeCount(agent);
    agent->lastOperator = OP_SEEDED;
    agent->previousOperator = 0;
    AgentEdits::markChanged(_data, agent, AgentEdits::allGroups(_data));
}

void Evo::Select()
{
    calcScores();
    for (MatchingAgent* agent : _mgr->agents())
        ++agent->life;
}

void Evo::Update()
{
    Select();
    // A reproducible run takes the schedule from the round, which a resumed run knows; the
    // counter starts again at every start.
    const bool cleanup = _settings->randomSeed ? _round % 10 == 0 : ++_roundsSinceCleanup > 9;
    if (cleanup) {
        _roundsSinceCleanup = 0;
        _mgr->SortForDuplicateRemoval();
        _mgr->DropDuplicates();
    } else {
        _mgr->Sort();
    }
    CreateOffspring(_settings->maxAgents);
    DealDamage();
    MergeOffspring();
}

void Evo::beginOffspringRound()
{
    const std::vector<MatchingAgent*>& agents = _mgr->agents();
    const size_t n = agents.size();
    _parentSlots.assign(agents.begin(), agents.end());
    std::sort(_parentSlots.begin(), _parentSlots.end(), std::less<const MatchingAgent*>());
    _scoresOnce.reset(new std::once_flag[n]);
}

void Evo::prepareParentScores(MatchingAgent* parent)
{
    // Afterwards the copies and sub-tuple sums of this parent only read its caches. Most
    // parents were filled when their index went back or their scores were taken again, and a
    // pair with nothing marked stale since is passed over at once.
    parent->refillPositionScores();
    parent->setSubMappingsScores();
    for (const auto& pair : parent->pairs())
        pair->fillStalePositions();
}

MatchingAgent* Evo::useParent(MatchingAgent* parent)
{
    jobSources().push_back(parent);
    auto it = std::lower_bound(_parentSlots.begin(), _parentSlots.end(), parent,
                               std::less<const MatchingAgent*>());
    if (it == _parentSlots.end() || *it != parent) {
        // Not drawn inside an offspring batch: nothing runs concurrently.
        prepareParentScores(parent);
        return parent;
    }
    std::call_once(_scoresOnce[size_t(it - _parentSlots.begin())], prepareParentScores, parent);
    return parent;
}

void Evo::CreateOffspring(unsigned count)
{
    _mgr->AssertCompacted();
    beginOffspringRound();
    const double share = std::min(1.0, std::max(0.0, _settings->evo_greedyInitPerRound));
    const unsigned greedy = unsigned(double(count) * share);
    _opMadeCount[OP_GRDINIT].fetch_add(greedy, std::memory_order_relaxed);
    updateAdaptiveShares();
    const bool noParents = _mgr->agents().empty();
    makeAgents(_offspring, count, greedy, [this](MatchingAgent* agent, MTRand& rand) {
        initOffspringAgent(agent, rand);
        // Offspring are scored while their mappings are still in this core's cache, and without a
        // batch of their own: the next round's re-scoring then finds nothing left to count.
        scoreAgent(agent);
    }, STREAM_OFFSPRING, [this, noParents](MTRand& rand) { return costRanks[drawFirstOperator(rand, noParents)]; });
}

void Evo::makeAgents(std::vector<MatchingAgent*>& into, unsigned count, unsigned greedyCount, const AgentJob& otherJob,
                      RandomStream stream, const JobRank& rank)
{
    const AgentJob greedyJob = [this](MatchingAgent* agent, MTRand& rand) {
        initMappingGreedyMulti(context(rand), agent);
        scoreAgent(agent);
    };
    const uint32_t seed = _settings->randomSeed;
    // Long jobs first where their generators tell what they will make, so that no long job ends
    // the batch while the other workers wait; each job still makes the agent of its index from
    // its own generator. Seeding and asking the generators: in chunks on the pool, not here.
    const bool ranked = seed && rank && _pool;
    if (seed) {
        if (_jobRands.size() < count)
            _jobRands.resize(count);
        _jobRanks.resize(ranked ? count : 0);
        const unsigned chunk = 32;
        runIndexed(_pool, (count + chunk - 1) / chunk, [&](size_t c) {
            for (unsigned i = unsigned(c) * chunk; i < count && i < unsigned(c + 1) * chunk; ++i) {
                _jobRands[i].seed(MTRand::derive(seed, _round, i, stream));
                if (!ranked)
                    continue;
                MTRand probe = _jobRands[i];
                _jobRanks[i] = i < greedyCount ? costRanks[OP_GRDINIT] : rank(probe);
            }
        });
    }
    _jobOrder.resize(count);
    for (unsigned i = 0; i < count; ++i)
        _jobOrder[i] = i;
    if (ranked) {
        std::stable_sort(_jobOrder.begin(), _jobOrder.end(),
                         [this](unsigned a, unsigned b) { return _jobRanks[a] > _jobRanks[b]; });
    }
    // The agents are made before the pool is locked: an allocation that fails then leaves the
    // pool usable.
    const size_t first = into.size();
    into.reserve(first + count);
    if (_pool) {
        // Recycled agents in turn, then the new ones (while the population grows, most of a
        // batch) made on the pool, with the identifiers they would have had one after another.
        while (into.size() < first + count && _mgr->hasRecycled())
            into.push_back(_mgr->newAgent());
        _madeAgents.assign(first + count - into.size(), nullptr);
        const int firstId = MatchingAgent::counterID;
        runIndexed(_pool, _madeAgents.size(), [this](size_t j) { _madeAgents[j] = _mgr->newAgent(); });
        for (size_t j = 0; j < _madeAgents.size(); ++j)
            _madeAgents[j]->id = firstId + int(j);
        into.insert(into.end(), _madeAgents.begin(), _madeAgents.end());
        _pool->lock();
    }
    // Once made, an agent is only read until it dies: it is scored (where the job did not) while
    // it is in this core's cache, and its index goes back to the thread. The index is rebuilt
    // first from the object's former mappings, which are complete, for operators that fill the
    // mappings entry by entry.
    for (unsigned i : _jobOrder) {
        const AgentJob& job = i < greedyCount ? greedyJob : otherJob;
        MTRand* rand = seed ? &_jobRands[i] : nullptr;
        if (_pool) {
            MatchingAgent* agent = into[first + i];
            _pool->addJobUnsafe([&job, agent](MTRand& r) { makeAgent(job, agent, r); }, rand);
        } else {
            into.push_back(_mgr->newAgent());
            makeAgent(job, into.back(), rand ? *rand : *_rand);
        }
    }
    if (_pool) {
        _pool->unlock();
        _pool->waitUntilEmpty();
    }
}

void Evo::makeAgent(const AgentJob& job, MatchingAgent* agent, MTRand& rand)
{
    std::vector<const MatchingAgent*>& sources = jobSources();
    sources.clear();
    agent->holdIndex();
    agent->holdPositionScores();
    job(agent, rand);
    scoreAgent(agent);
    agent->releaseIndex(sources.data(), unsigned(sources.size()));
    sources.clear();
}

float Evo::CalcDamageForPos(unsigned pos) const
{
    const size_t n = _mgr->agents().size();
    if (n <= 1)
        return 0.0f;
    const float r = float(pos) / float(n - 1);
    if (r <= 0.1f)
        return 0.0f;
    return (r - 0.1f) * 0.9f * _settings->maxHealthDrop;
}

void Evo::DealDamage()
{
    std::vector<MatchingAgent*>& agents = _mgr->agents();
    for (size_t i = 0; i < agents.size(); ++i) {
        MatchingAgent* agent = agents[i];
        agent->health -= CalcDamageForPos(unsigned(i));
        if (agent->health <= 0.0f) {
            _mgr->deleteAgent(agent);
            agents[i] = nullptr;
        }
    }
    _mgr->Compact();
}

void Evo::MergeOffspring()
{
    std::vector<MatchingAgent*>& agents = _mgr->agents();
    agents.reserve(agents.size() + _offspring.size());
    agents.insert(agents.end(), _offspring.begin(), _offspring.end());
    _offspring.clear();
}

void Evo::onUnlink()
{
    MergeOffspring();
}

const MatchingAgent& Evo::scoredDefaultAgent()
{
    std::call_once(_scoredDefaultOnce, [this] {
        _scoredDefault.reset(new MatchingAgent(_data, _data.defaultMappings()));
        _scoredDefault->resetToDefaults();
        _scoredDefault->setSubMappingsScores();
        // At rest from here on: its copies share the blocks of the pairs they leave alone.
        if (_settings->sharePositionScores && !_settings->releasePositionScores)
            _scoredDefault->releaseIndex();
    });
    jobSources().push_back(_scoredDefault.get());
    return *_scoredDefault;
}

unsigned Evo::copyParentAndDrawSubset(MatchingAgent* agent, MTRand& rand, MatchingAgent* parent,
                                       bool tupleScores)
{
    agent->copyFromAgent(*useParent(parent));
    agent->setSubMappingsScores();
    const unsigned S = agent->GetNextSubMappingsIdToSwapIn(rand);
    if (tupleScores)
        agent->SetSpecificSubTuplesIDScores(S);
    return S;
}

void Evo::updateAdaptiveShares()
{
    const std::vector<MatchingAgent*>& agents = _mgr->agents();
    if (_settings->adaptiveShare <= 0 || agents.empty()) {
        _mix.clear();
        return;
    }
    // The fixed mix: local search first, transplant and then difference search of what the
    // ones before leave, the rules of the rest.
    const double search = _moveEvaluator ? _settings->localSearchShare : 0.0;
    const double transplant = _moveEvaluator ? (1.0 - search) * _settings->transplantShare : 0.0;
    const double difference = _moveEvaluator ? (1.0 - search - transplant) * _settings->differenceSearchShare : 0.0;
    std::vector<int> ops = {OP_LOCALSEARCH, OP_TRANSPLANT, OP_DIFFSEARCH};
    std::vector<double> fixed = {search, transplant, difference};
    double below = 0.0;
    for (const OffspringRule& rule : offspringRules) {
        ops.push_back(rule.op);
        fixed.push_back((1.0 - search - transplant - difference) * (rule.drawnBelow - below));
        below = rule.drawnBelow;
    }
    _mix.update(ops, fixed, agents, _settings->adaptiveShare);
}

bool Evo::editsParentCopy(int op)
{
    return op != OP_RANDOM && op != OP_CROSS2 && op != OP_CROSS2B && op != OP_CROSSMU;
}

int Evo::makeOffspringBy(OperatorID rule, MatchingAgent* agent, MTRand& rand, unsigned& changed)
{
    const OperatorContext ctx = context(rand);
    Breeding breeding{*this, *_mgr, ctx, _mgr->GetLambda(0.2, 0.75)};
    for (const OffspringRule& r : offspringRules)
        if (r.op == rule)
            return r.make(breeding, agent, changed);
    return OP_UNDEF;
}

int Evo::drawFirstOperator(MTRand& rand, bool noParents) const
{
    if (!noParents && !_mix.empty())
        return _mix.draw(rand.rand());
    // Each drawn only when its setting is on, so that runs without them draw exactly as before.
    if (!noParents && _moveEvaluator && _settings->localSearchShare > 0 && rand.rand() < _settings->localSearchShare)
        return OP_LOCALSEARCH;
    if (!noParents && _moveEvaluator && _settings->transplantShare > 0 && rand.rand() < _settings->transplantShare)
        return OP_TRANSPLANT;
    if (!noParents && _moveEvaluator && _settings->differenceSearchShare > 0 &&
        rand.rand() < _settings->differenceSearchShare)
        return OP_DIFFSEARCH;
    return ruleFor(noParents ? 0.0 : rand.rand()).op;
}

void Evo::initOffspringAgent(MatchingAgent* agent, MTRand& rand)
{
    // RANDOM needs no parent, so it is the only choice while the population is empty.
    const bool noParents = _mgr->agents().empty();
    const OperatorContext ctx = context(rand);
    Breeding breeding{*this, *_mgr, ctx, noParents ? 0.0 : _mgr->GetLambda(0.2, 0.75)};
    const int before = agent->lastOperator;
    int op = OP_UNDEF;
    unsigned changed = 0;
    auto tried = [this](int counted, bool success) {
        _opAttemptCount[counted].fetch_add(1, std::memory_order_relaxed);
        if (success)
            _opSuccessCount[counted].fetch_add(1, std::memory_order_relaxed);
    };
    auto localSearch = [&] {
        MatchingAgent* parent = useParent(breeding.rankedParent());
        // Drawn only with the setting on, so that runs without it draw as before.
        const double matched = _settings->localSearchMatchingShare;
        changed = matched > 0 && rand.rand() < matched ? matchedLocalSearch(ctx, agent, parent)
                                                       : doLocalSearch(ctx, agent, parent, _settings->localSearchMoves);
        op = OP_LOCALSEARCH;
        tried(op, changed != 0);
    };
    // Transplant and difference search edit a copy of a ranked parent by a second, random one.
    auto fromTwo = [&](int which) {
        MatchingAgent* first = useParent(breeding.rankedParent());
        MatchingAgent* second = useParent(_mgr->GetRandomAgent(rand));
        changed = which == OP_TRANSPLANT
                      ? doRegionTransplant(ctx, agent, first, second, _settings->transplantRegions)
                      : doDifferenceSearch(ctx, agent, first, second, _settings->localSearchMoves);
        op = which;
        tried(op, changed != 0);
    };
    // After a rule that found nothing to change, the mix or the rules draw again.
    for (int drawn = drawFirstOperator(rand, noParents); op == OP_UNDEF;
         drawn = !noParents && !_mix.empty() ? _mix.draw(rand.rand()) : ruleFor(noParents ? 0.0 : rand.rand()).op) {
        if (drawn == OP_LOCALSEARCH) {
            localSearch();
        } else if (drawn == OP_TRANSPLANT || drawn == OP_DIFFSEARCH) {
            fromTwo(drawn);
        } else {
            const OffspringRule& rule = ruleOf(drawn);
            op = rule.make(breeding, agent, changed);
            // A rule that cannot fail is counted by what it made (CROSS2 falls back to RNDMUT2).
            tried(rule.mayFail ? rule.op : op, rule.mayFail && op != OP_UNDEF);
        }
    }
    _opMadeCount[op].fetch_add(1, std::memory_order_relaxed);
    const bool mutation = editsParentCopy(op);
    agent->previousOperator = mutation ? before : 0;
    agent->lastOperator = op;
    AgentEdits::markChanged(_data, agent, changed, mutation);
}
