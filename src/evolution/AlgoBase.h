#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "config/Serializable.h"
#include "config/UserSettings.h"

class AgentMgr;
class DataHolder;
class MatchingAgent;
class MTRand;
class ThreadPool;

// What the run controller needs of a solver.
class IProblemSolver : public Serializable {
public:
    virtual MatchingAgent* getBestAgent() const = 0;
    virtual void Init() = 0;
    virtual bool IsEmpty() const = 0;
    // The round the next batches of work belong to (the iteration count); a reproducible run
    // derives its draws from it.
    virtual void setRound(uint32_t) {}
    // The end of the search's time budget (--maxsecs): work of Init that no round boundary
    // divides (the seeded construction and its polish) stops there. No end unless set.
    virtual void setDeadline(std::chrono::steady_clock::time_point) {}

protected:
    ~IProblemSolver() = default;
};

// Shared solver frame: the population link, pool-or-inline execution and parallel re-scoring.
class AlgoBase : public IProblemSolver {
public:
    AlgoBase(const DataHolder& data, ThreadPool* pool);
    AlgoBase(const AlgoBase&) = delete;
    AlgoBase& operator=(const AlgoBase&) = delete;

    void serialize(StateWriter& out) override;
    bool unserialize(const std::string& key, const std::string& value, unsigned line) override;
    MatchingAgent* getBestAgent() const override;
    bool IsEmpty() const override;
    void setRound(uint32_t round) override { _round = round; }
    virtual void Update() = 0;
    virtual void onUnlink() = 0;

    void Link(AgentMgr& mgr) { _mgr = &mgr; }
    void Unlink();
    void calcScores();
    // Scores one agent and hashes the mappings that changed since their last hash; the
    // hashes feed the duplicate removal of the population.
    static void scoreAgent(MatchingAgent* agent);

    AgentMgr* _mgr = nullptr;
    ThreadPool* _pool;
    MTRand* _rand = nullptr;
    const DataHolder& _data;
    const UserSettings* _settings;
    uint32_t _round = 0;

protected:
    ~AlgoBase();
};
