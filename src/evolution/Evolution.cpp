#include "evolution/Evolution.h"

#include <algorithm>
#include <cstdio>
#include <functional>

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
                                               "LOCALSRCH"};

namespace {

} // namespace

Evo::Evo(const DataHolder& data, ThreadPool* pool) : AlgoBase(data, pool)
{
    for (unsigned op = 0; op < OP_MAX; ++op) {
        _opSuccessCount[op].store(0);
        _opAttemptCount[op].store(0);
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

Evo::Scratch& Evo::_scratch()
{
    static thread_local Scratch scratch;
    return scratch;
}

unsigned Evo::allGroups() const
{
    const unsigned n = _data.groupCount();
    return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
}

void Evo::Init()
{
    if (!_tablesBuilt)
        buildTables();
    const bool seeded = _settings->seededInit != 0;
    const bool localSearch = _settings->localSearchShare > 0;
    if ((seeded || localSearch) && !_candidates) {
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
        initMappingRandom(agent, rand, 0xFFFFFFFFu);
        agent->lastOperator = OP_RANDOM;
        agent->previousOperator = 0;
        // A recycled object still carries the caches of its former content.
        markChanged(agent, allGroups());
    }, STREAM_INITIAL);
}

void Evo::createSeededPopulation(unsigned count)
{
    // A whole construction costs seconds, so each worker builds two, with its own group order
    // and tie-breaks; the rest of the population are copies of them with a perturbed share.
    // A reproducible run builds as many as eight workers would, whatever the thread count.
    const unsigned workers = _settings->randomSeed ? 8u : _pool ? std::max(1u, unsigned(_pool->workerCount())) : 1u;
    const unsigned built = std::min(count, 2 * workers);
    const size_t first = _mgr->agents().size();
    // The constructions take nearly all the time: the bar counts their steps, and one per copy.
    ProgressBar bar(built * (_seeded->Steps(SeededConstruction::sweeps) + polishSteps()) + (count - built));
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
    // Afterwards the copies and sub-tuple sums of this parent only read its caches.
    parent->setSubMappingsScores();
    for (const auto& pair : parent->pairs())
        for (unsigned p = 0; p <= parent->maxNodeCount(); ++p)
            pair->getPairScore(p);
}

MatchingAgent* Evo::useParent(MatchingAgent* parent)
{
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
    makeAgents(_offspring, count, unsigned(double(count) * share), [this](MatchingAgent* agent, MTRand& rand) {
        initOffspringAgent(agent, rand);
        // Offspring are scored while their mappings are still in this core's cache, and without a
        // batch of their own: the next round's re-scoring then finds nothing left to count.
        scoreAgent(agent);
    }, STREAM_OFFSPRING);
}

void Evo::makeAgents(std::vector<MatchingAgent*>& into, unsigned count, unsigned greedyCount, const AgentJob& otherJob,
                      RandomStream stream)
{
    const AgentJob greedyJob = [this](MatchingAgent* agent, MTRand& rand) {
        initMappingGreedyMulti(agent, rand);
        scoreAgent(agent);
    };
    const uint32_t seed = _settings->randomSeed;
    if (seed) {
        if (_jobRands.size() < count)
            _jobRands.resize(count);
        for (unsigned i = 0; i < count; ++i)
            _jobRands[i].seed(MTRand::derive(seed, _round, i, stream));
    }
    // The agents are made before the pool is locked: an allocation that fails then leaves the
    // pool usable.
    const size_t first = into.size();
    into.reserve(first + count);
    if (_pool) {
        for (unsigned i = 0; i < count; ++i)
            into.push_back(_mgr->newAgent());
        _pool->lock();
    }
    for (unsigned i = 0; i < count; ++i) {
        const AgentJob& job = i < greedyCount ? greedyJob : otherJob;
        MTRand* rand = seed ? &_jobRands[i] : nullptr;
        if (_pool) {
            MatchingAgent* agent = into[first + i];
            _pool->addJobUnsafe([&job, agent](MTRand& r) { job(agent, r); }, rand);
        } else {
            into.push_back(_mgr->newAgent());
            job(into.back(), rand ? *rand : *_rand);
        }
    }
    if (_pool) {
        _pool->unlock();
        _pool->waitUntilEmpty();
    }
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

void Evo::drawDirectedMutationSizes(MTRand& rand, unsigned T, unsigned& a, unsigned& b)
{
    if (T <= 9) {
        a = T;
        b = 1 + rand.randInt(T);
    } else {
        const unsigned k = rand.randInt(T - 9);
        a = k + 9;
        b = 10 + rand.randInt(unsigned(k * 0.004));
    }
}

void Evo::markChanged(MatchingAgent* agent, unsigned groups, bool cachesExact) const
{
    const unsigned n = _data.groupCount();
    agent->markGlobalDirty();
    std::fill(agent->pairFlags().begin(), agent->pairFlags().end(), true);
    for (unsigned k = 1; k < n; ++k) {
        if (!((groups >> (k & 31)) & 1))
            continue;
        MatchingPair* first = agent->pairs()[k - 1].get();
        if (!cachesExact)
            first->makeDirtyPair();
        GEDPopulateIndex(agent->mappings()[k], first->indexSecond());
        agent->mappings()[k].hashValid = false;
        for (unsigned l = 1; l < n; ++l) {
            if (l == k)
                continue;
            const unsigned idx = _data.pairIdx(std::min(k, l), std::max(k, l));
            if (agent->pairFlags()[idx]) {
                if (!cachesExact)
                    agent->pairs()[idx]->makeDirtyPair();
                agent->pairFlags()[idx] = false;
            }
        }
    }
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

void Evo::initOffspringAgent(MatchingAgent* agent, MTRand& rand)
{
    // RANDOM needs no parent, so it is the only choice while the population is empty.
    const bool noParents = _mgr->agents().empty();
    const double lambda = noParents ? 0.0 : _mgr->GetLambda(0.2, 0.75);
    const int before = agent->lastOperator;
    int op = OP_UNDEF;
    unsigned changed = 0;
    // Drawn only when the setting is on, so that runs without it draw exactly as before.
    if (!noParents && _moveEvaluator && _settings->localSearchShare > 0 && rand.rand() < _settings->localSearchShare) {
        changed = doLocalSearch(agent, rand, _mgr->GetRandomAgentExp(rand, lambda), _settings->localSearchMoves);
        op = OP_LOCALSEARCH;
        _opAttemptCount[op].fetch_add(1, std::memory_order_relaxed);
        if (changed)
            _opSuccessCount[op].fetch_add(1, std::memory_order_relaxed);
    }
    while (op == OP_UNDEF) {
        const double u = noParents ? 0.0 : rand.rand();
        if (u < 0.1) {
            // The object may be recycled; a reproducible run cannot let its former content, which
            // a resumed run never had, choose the subset or stand in the groups left alone.
            if (_settings->randomSeed)
                agent->resetToDefaults();
            agent->setSubMappingsScores();
            changed = agent->GetNextSubMappingsIdToSwapIn(rand);
            initMappingRandom(agent, rand, changed);
            op = OP_RANDOM;
        } else if (u < 0.2) {
            changed = copyParentAndDrawSubset(agent, rand, _mgr->GetRandomAgentExp(rand, lambda), true);
            const double u1 = rand.rand();
            doPMXMutationMulti(agent, rand, changed, u1 + 0.5, 1.0);
            op = OP_RNDMUT1;
        } else if (u < 0.35) {
            changed = copyParentAndDrawSubset(agent, rand, _mgr->GetRandomAgentExp(rand, lambda), true);
            const double u1 = rand.rand();
            doPMXMutationMulti(agent, rand, changed, 0.95 * u1 + 0.8, 0.0);
            op = OP_PMXLIKE;
        } else if (u < 0.6) {
            // Two parents; when both draws hit the same agent it is mutated instead.
            const bool ranked = u >= 0.5;
            MatchingAgent* a = ranked ? _mgr->GetRandomAgentExp(rand, lambda) : _mgr->GetRandomAgent(rand);
            MatchingAgent* b = _mgr->GetRandomAgent(rand);
            if (a != b) {
                doPMXCrossover2Multi(agent, rand, useParent(a), useParent(b));
                changed = allGroups();
                op = ranked ? OP_CROSS2B : OP_CROSS2;
            } else {
                changed = copyParentAndDrawSubset(agent, rand, a, true);
                const double u1 = rand.rand();
                const double y = ranked ? 1.0 - 0.5 * rand.rand() : 1.0;
                doPMXMutationMulti(agent, rand, changed, 0.2 * u1 + 0.23, y);
                op = ranked ? OP_RNDMUT3 : OP_RNDMUT2;
            }
        } else if (u < 0.75) {
            MatchingAgent* parent = _mgr->GetRandomAgentExp(rand, lambda);
            changed = copyParentAndDrawSubset(agent, rand, parent, true);
            unsigned a, b;
            drawDirectedMutationSizes(rand, parent->maxNodeCount(), a, b);
            _opAttemptCount[OP_DIRECTMUT].fetch_add(1, std::memory_order_relaxed);
            if (doDirectedMutationMulti(agent, rand, changed, a, b)) {
                _opSuccessCount[OP_DIRECTMUT].fetch_add(1, std::memory_order_relaxed);
                op = OP_DIRECTMUT;
            }
            continue;
        } else if (u < 0.9) {
            unsigned m;
            do
                m = rand.randInt(7);
            while (m > 5);
            const MatchingAgent* parents[8];
            parents[0] = useParent(_mgr->GetRandomAgentExp(rand, lambda));
            for (unsigned i = 1; i < m + 3; ++i)
                parents[i] = useParent(_mgr->GetRandomAgent(rand));
            doOctopusCrossoverMulti(agent, rand, parents, m + 3);
            changed = allGroups();
            op = OP_CROSSMU;
        } else {
            changed = copyParentAndDrawSubset(agent, rand, _mgr->GetRandomAgentExp(rand, lambda), false);
            _opAttemptCount[OP_GRDMUT].fetch_add(1, std::memory_order_relaxed);
            if (doMutationGreedyMulti(agent, rand, changed)) {
                _opSuccessCount[OP_GRDMUT].fetch_add(1, std::memory_order_relaxed);
                op = OP_GRDMUT;
            }
            continue;
        }
        _opAttemptCount[op].fetch_add(1, std::memory_order_relaxed);
    }
    // The mutations edit a copy of their parent in place and keep its caches exact; RANDOM
    // and the crossovers rebuild whole groups.
    const bool mutation = op != OP_RANDOM && op != OP_CROSS2 && op != OP_CROSS2B && op != OP_CROSSMU;
    agent->previousOperator = mutation ? before : 0;
    agent->lastOperator = op;
    markChanged(agent, changed, mutation);
}

void Evo::recomputeMaxNodeCount(MatchingAgent* agent)
{
    agent->recomputeMaxNodeCount();
}

void Evo::recomputeNodeCounts(MatchingAgent* agent)
{
    for (size_t g = 1; g < agent->mappings().size(); ++g) {
        const std::vector<uint32_t>& ids = agent->mappings()[g].ids;
        for (size_t q = ids.size(); q-- > 1;) {
            if (ids[q]) {
                agent->nodeCounts()[g] = unsigned(q);
                break;
            }
        }
    }
    recomputeMaxNodeCount(agent);
}

void Evo::collectSubsetPairs(unsigned S, SubsetPairs& out) const
{
    const unsigned n = _data.groupCount();
    out.all.clear();
    out.groups.clear();
    for (unsigned g = 0; g < n; ++g) {
        if (!((S >> g) & 1))
            continue;
        if (g > 0)
            out.groups.push_back(g);
        for (unsigned h = g + 1; h < n; ++h)
            if ((S >> h) & 1)
                out.all.push_back(_data.pairIdx(g, h));
    }
}

double Evo::sumPairScores(const MatchingAgent* agent, const SubsetPairs& sp, unsigned pos)
{
    double sum = 0.0;
    for (unsigned idx : sp.all)
        sum += agent->pairs()[idx]->getPairScore(pos);
    return sum;
}

void Evo::swapTuples(MatchingAgent* agent, const SubsetPairs& sp, unsigned p, unsigned q)
{
    // The callers read scores between exchanges, so every cache stays exact.
    for (unsigned g : sp.groups)
        swapPositionsExact(agent, g, p, q);
}
