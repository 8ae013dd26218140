#pragma once
#include <cstddef>
#include <vector>

#include "model/AgentMgr.h"
#include "model/MatchingAgent.h"
#include "model/MatchingPair.h"
#include "precalc/DataHolder.h"

// The tests' way into the caches and stale markers that the agent and its pairs keep private,
// and into the population's free list: to set up a state directly, or to check one that no
// accessor shows.
struct AgentProbe {
    static std::vector<MatchingAgent*> freeList(const AgentMgr& mgr)
    {
        std::vector<MatchingAgent*> out;
        for (const auto& agent : mgr._freeList)
            out.push_back(agent.get());
        return out;
    }
    static const MatchingAgent* loadedAgent(const AgentMgr& mgr) { return mgr._loadedAgent.get(); }

    static double& globalScore(MatchingAgent& agent) { return agent._globalScore; }
    static double globalScore(const MatchingAgent& agent) { return agent._globalScore; }
    static bool& globalScoreDirty(MatchingAgent& agent) { return agent._dirtyGlobalScore; }
    static std::vector<SubMappingScore>& subMappings(MatchingAgent& agent) { return agent._subMappings; }
    static const std::vector<SubMappingScore>& subMappings(const MatchingAgent& agent) { return agent._subMappings; }
    static unsigned subMappingCount(const MatchingAgent& agent) { return agent._subMappingCount; }
    // The calling thread's tuple scores, at least as long as the agent's mappings.
    static std::vector<double>& tupleScores(MatchingAgent& agent)
    {
        std::vector<double>& scores = MatchingAgent::tupleScratch();
        if (scores.size() < agent._holder->maxNodeCount())
            scores.resize(agent._holder->maxNodeCount());
        return scores;
    }
    static unsigned& maxNodeCount(MatchingAgent& agent) { return agent._maxNodeCount; }

    static GEDInfo& gedInfo(const MatchingPair& pair) { return pair._gedInfo; }
    static bool& gedInfoDirty(const MatchingPair& pair) { return pair._dirtyGEDInfo; }
    static bool& gedScoreDirty(const MatchingPair& pair) { return pair._dirtyGEDScore; }
    static double gedScore(const MatchingPair& pair) { return pair._gedScore; }
    static double finalScore(const MatchingPair& pair) { return pair._finalScore; }
    // Marks every whole-pair cache stale and leaves the position scores alone.
    static void markWholePairDirty(const MatchingPair& pair)
    {
        pair._dirtyFinal = pair._dirtyGEDScore = pair._dirtyPairSum = pair._dirtyGEDInfo = true;
    }
    static size_t positionScoreBytes(const MatchingPair& pair)
    {
        return pair._narrowScore.capacity() * sizeof(float) + pair._wideScore.capacity() * sizeof(double) +
               pair._compactScore.capacity() * sizeof(uint16_t);
    }
    // The blocks of a packed pair's position scores.
    static const std::vector<const char*>& scoreBlocks(const MatchingPair& pair) { return pair._blocks; }
    static NodeMapping& mappingFirst(MatchingPair& pair) { return pair._mappingFirst; }
    static std::vector<unsigned>& indexFirst(MatchingPair& pair) { return pair._indexFirst; }
};
