/*
 * Declares the container that hands out agents, takes them back and picks among them at random.
 * Agents are held as raw pointers in two lists, one live and one for reuse, and the state
 * interface lets the population be saved and loaded.
 */
#pragma once
#include <string>
#include <vector>

#include "config/Serializable.h"
#include "shared/NodeMapping.h"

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
    // A copy would hold the same raw agent pointers as the original.
    AgentMgr(const AgentMgr&) = delete;
    AgentMgr& operator=(const AgentMgr&) = delete;

    void serialize(ProgramState& state) override;
    bool unserialize(const std::string& name, const std::string& args) override;

    MatchingAgent* newAgent();
    void deleteAgent(MatchingAgent* agent);
    void Compact();
    void AssertCompacted() const {}
    void Sort();
    void SortForDuplicateRemoval();
    void DropDuplicates();
    double GetLambda(double fraction, double probability) const;
    // The generator comes from the caller, so a pick advances the caller's random stream.
    MatchingAgent* GetRandomAgent(MTRand& rand) const;
    MatchingAgent* GetRandomAgent(MTRand& rand, unsigned limit) const;
    MatchingAgent* GetRandomAgentWeighted(MTRand& rand) const;
    MatchingAgent* GetRandomAgentExp(MTRand& rand, double lambda) const;

    // Sorting reorders this vector, so an index names the same agent only until the next sort.
    std::vector<MatchingAgent*> _agents;
    const DataHolder* _holder;
    std::vector<NodeMapping> _loadedMappings;
    MatchingAgent* _loadedAgent = nullptr;
    std::vector<MatchingAgent*> _freeList;
};
