#include "evolution/AlgoBase.h"

#include <ctime>

#include "model/AgentMgr.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"
#include "threads/Threading.h"

namespace {

// Scores one agent and hashes the mappings that changed since their last hash; the
// hashes feed the duplicate removal of the population.
void _CalcAgentScore_MT(MTRand&, void* agentPtr, void*, void*)
{
    MatchingAgent* agent = static_cast<MatchingAgent*>(agentPtr);
    agent->getGlobalScore();
    for (MatchingPair* pair : agent->_pairs)
        pair->_mappingSecond.hashIfInvalid();
}

} // namespace

AlgoBase::AlgoBase(const DataHolder& data, ThreadPool* pool)
    : _pool(pool), _data(data), _settings(&data.settings)
{
    if (!_pool)
        _rand = new MTRand(MTRand::hash(time(nullptr), clock()));
}

AlgoBase::~AlgoBase()
{
    delete _rand;
}

void AlgoBase::serialize(StateWriter& out)
{
    if (_mgr)
        _mgr->serialize(out);
}

bool AlgoBase::unserialize(const std::string& key, const std::string& value, unsigned line)
{
    return _mgr && _mgr->unserialize(key, value, line);
}

MatchingAgent* AlgoBase::getBestAgent() const
{
    return IsEmpty() ? nullptr : _mgr->_agents[0];
}

bool AlgoBase::IsEmpty() const
{
    return !_mgr || _mgr->_agents.empty();
}

void AlgoBase::Unlink()
{
    if (_mgr)
        _OnUnlink();
    _mgr = nullptr;
}

void AlgoBase::_CalcScores()
{
    _mgr->AssertCompacted();
    if (_pool) {
        _pool->lock();
        for (MatchingAgent* agent : _mgr->_agents)
            if (agent && agent->anyGlobalDirty())
                _pool->addJobUnsafe(_CalcAgentScore_MT, agent);
        _pool->unlock();
        _pool->waitUntilEmpty();
    } else {
        for (MatchingAgent* agent : _mgr->_agents)
            if (agent && agent->anyGlobalDirty())
                _CalcAgentScore_MT(*_rand, agent, nullptr, nullptr);
    }
}
