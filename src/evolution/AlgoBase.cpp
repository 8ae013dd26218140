#include "evolution/AlgoBase.h"

#include <ctime>

#include "model/AgentMgr.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"
#include "threads/Threading.h"

namespace {

// Whether a scoring job for the agent would change anything: only agents with a stale marker
// are scored, and of those most were scored in an earlier round and only keep the pair-sum or
// edit-score markers, which scoring leaves alone. A job apiece for them costs more than this check.
bool needsScoring(const MatchingAgent* agent)
{
    if (!agent->anyGlobalDirty())
        return false;
    if (agent->globalScoreStale())
        return true;
    for (const auto& pair : agent->pairs())
        if (!pair->mappingSecond().hashValid)
            return true;
    return false;
}

} // namespace

void AlgoBase::scoreAgent(MatchingAgent* agent)
{
    agent->getGlobalScore();
    for (const auto& pair : agent->pairs())
        pair->mappingSecond().hashIfInvalid();
}

AlgoBase::AlgoBase(const DataHolder& data, ThreadPool* pool)
    : _pool(pool), _data(data), _settings(&data.settings())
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
    return IsEmpty() ? nullptr : _mgr->agents()[0];
}

bool AlgoBase::IsEmpty() const
{
    return !_mgr || _mgr->agents().empty();
}

void AlgoBase::Unlink()
{
    if (_mgr)
        onUnlink();
    _mgr = nullptr;
}

void AlgoBase::calcScores()
{
    _mgr->AssertCompacted();
    if (_pool) {
        _pool->lock();
        for (MatchingAgent* agent : _mgr->agents())
            if (agent && needsScoring(agent))
                _pool->addJobUnsafe([agent](MTRand&) {
                    agent->holdPositionScores();
                    scoreAgent(agent);
                    agent->releaseIndex();
                });
        _pool->unlock();
        _pool->waitUntilEmpty();
    } else {
        for (MatchingAgent* agent : _mgr->agents())
            if (agent && needsScoring(agent)) {
                agent->holdPositionScores();
                scoreAgent(agent);
                agent->releaseIndex();
            }
    }
}
