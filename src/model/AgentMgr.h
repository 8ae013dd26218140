#pragma once
#include <memory>
#include <string>
#include <vector>

#include "config/Serializable.h"
#include "precalc/NodeMapping.h"

class DataHolder;
class MatchingAgent;
class MTRand;

bool MatchingAgentPtrCmp(const MatchingAgent* a, const MatchingAgent* b);
bool MatchingAgentPtrHashCmp(const MatchingAgent* a, const MatchingAgent* b);

// The population: live agents (best first after Sort) and a free list for reuse.
class AgentMgr : public Serializable {
public:
    explicit AgentMgr(const DataHolder& holder);
    virtual ~AgentMgr();
    AgentMgr(const AgentMgr&) = delete;
    AgentMgr& operator=(const AgentMgr&) = delete;

    void serialize(StateWriter& out) override;
    // The AGENT_* lines of a state file; line names the line in the messages of a rejected agent.
    // A mapping line that fails rejects its agent and still returns true; false for a line that
    // no agent command takes or whose value is refused, and for lines out of place.
    bool unserialize(const std::string& name, const std::string& args, unsigned line) override;

    // A recycled agent where one was deleted, else a new one: a new one may be made on any thread
    // while no agent is recycled or deleted.
    MatchingAgent* newAgent();
    bool hasRecycled() const { return !_freeList.empty(); }
    void deleteAgent(MatchingAgent* agent);
    void Compact();
    void AssertCompacted() const {}
    void Sort();
    void SortForDuplicateRemoval();
    void DropDuplicates();
    double GetLambda(double fraction, double probability) const;
    MatchingAgent* GetRandomAgent(MTRand& rand) const;
    MatchingAgent* GetRandomAgent(MTRand& rand, unsigned limit) const;
    MatchingAgent* GetRandomAgentWeighted(MTRand& rand) const;
    MatchingAgent* GetRandomAgentExp(MTRand& rand, double lambda) const;

    // The live agents (owned), best first after Sort; empty places only until Compact.
    std::vector<MatchingAgent*>& agents() { return _agents; }
    const std::vector<MatchingAgent*>& agents() const { return _agents; }

private:
    friend struct AgentProbe;

    std::vector<MatchingAgent*> _agents;
    const DataHolder* _holder;
    std::vector<NodeMapping> _loadedMappings;
    std::unique_ptr<MatchingAgent> _loadedAgent;
    // Agents given back, kept for reuse.
    std::vector<std::unique_ptr<MatchingAgent>> _freeList;

    // One AGENT_MAPPING_k line: fills _loadedMappings[k - 1]; when the line names no group or
    // does not hold a complete mapping of the group, records it as failed, with a message.
    // False only before the data are prepared.
    bool loadMappingLine(long k, const std::string& args, unsigned line);
    // Builds _loadedAgent from the staged mappings, or rejects the agent with one message when
    // some of its mapping lines failed or are missing.
    void finishLoadedAgent();
    void resetLoadedRecord();

    // The mapping lines of the agent being read: which groups arrived, which lines failed.
    std::vector<char> _loadedSeen;
    std::vector<unsigned> _loadedFailedLines;
    // The agent being read was rejected: its remaining attribute lines are skipped silently.
    bool _loadedRejected = false;
};
