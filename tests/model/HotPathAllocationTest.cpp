// Counts the heap allocations of the calling thread, so that the scoring and editing paths can
// be shown to allocate nothing per call. The replacement only counts; it forwards to malloc.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>

#include "model/AgentMgr.h"
#include "model/MatchingAgent.h"
#include "model/MoveEvaluator.h"
#include "support/ScoringFixture.h"
#include "threads/MTRand.h"

namespace {
thread_local unsigned long threadAllocations = 0;
}

void* operator new(std::size_t size)
{
    ++threadAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
// The library takes its temporary buffers (std::stable_sort) with the nothrow form and gives
// them back with the plain delete: both must come from the same allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++threadAllocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

template <typename Work>
unsigned long allocationsOf(Work work)
{
    const unsigned long before = threadAllocations;
    work();
    return threadAllocations - before;
}

void makeStale(MatchingAgent& agent)
{
    for (const auto& pair : agent.pairs())
        pair->makeDirtyPair();
    agent.markGlobalDirty();
}

TEST(HotPaths, AllocateNothingPerCall)
{
    std::mt19937 rng(31);
    for (const bool directed : {false, true}) {
        ScoringFixture fx(randomNetworks(rng, 4, 12, directed), !directed);
        fx.randomizeTables(rng);
        ScoreWeights w;
        w.pairsum = w.graphlets = w.nodeDist = w.seqSim = 0.5;
        fx.applyWeights(w);
        AgentMgr mgr(fx.data);
        for (unsigned i = 0; i < 4; ++i) {
            MatchingAgent* agent = mgr.newAgent();
            for (unsigned g = 1; g < 4; ++g)
                fx.setMapping(*agent, g, fx.randomIds(rng, g));
            mgr.agents().push_back(agent);
        }
        MatchingAgent& agent = *mgr.agents()[0];
        MatchingAgent& copy = *mgr.agents()[1];
        MTRand rand(3);
        const unsigned positions[4] = {0, 1, 2, 3};
        const unsigned order[4] = {3, 0, 2, 1};
        PairInfo worst[3];
        const std::vector<unsigned> reordered = {1, 3};
        // Scratch grows on first use only (the edit counts must be current to be adjusted).
        // An agent's stale pairs are recounted together, a single pair on its own.
        agent.getGlobalScore();
        copy.pair(0, 1)->getFinalScore();
        agent.subTupleScore(0xB, 1);
        agent.reorderEntries(reordered, positions, order, 4);
        const MoveEvaluator evaluator(fx.data);
        evaluator.swapDelta(agent, 2, 0, 3);

        EXPECT_EQ(allocationsOf([&] { makeStale(agent); agent.getGlobalScore(); }), 0u);
        EXPECT_EQ(allocationsOf([&] { agent.getGlobalPairSumScore(); agent.getGlobalGEDScore(); }), 0u);
        EXPECT_EQ(allocationsOf([&] {
                      agent.getGlobalEdgeCorrectness();
                      agent.getGlobalGraphletSumScore();
                      agent.getGlobalDistanceTo(&copy);
                  }),
                  0u);
        EXPECT_EQ(allocationsOf([&] {
                      for (unsigned k = 0; k < fx.length(); ++k) {
                          agent.pair(1, 3)->markPositionDirty(k);
                          agent.pair(1, 3)->getPairScore(k);
                      }
                  }),
                  0u);
        EXPECT_EQ(allocationsOf([&] { copy.copyFromAgent(agent); }), 0u);
        EXPECT_EQ(allocationsOf([&] {
                      for (unsigned k = 1; k < fx.length(); ++k)
                          evaluator.swapDelta(agent, 1 + k % 3, 0, k);
                  }),
                  0u);
        EXPECT_EQ(allocationsOf([&] {
                      agent.setSubMappingsScores();
                      agent.subTupleScore(0xB, 1);
                      agent.GetNextSubMappingsIdToSwapIn(rand);
                      agent.SetSpecificSubTuplesIDScores(0xB);
                      agent.getWorstSubTuples(worst, 3, &MatchingAgent::GetSpecificSubTupleScore);
                  }),
                  0u);
        EXPECT_EQ(allocationsOf([&] {
                      agent.GreedySwapEntriesForGroup(2, 0, 0);
                      agent.reorderEntries(reordered, positions, order, 4);
                      agent.swapEntries(2, 1, 3);
                      agent.getGlobalScore();
                  }),
                  0u);
        // An agent at rest packs its scores, and a copy made from it is edited and packed in
        // turn: the blocks and buffers come from their stores once these have grown.
        fx.settings.sharePositionScores = 1;
        const MatchingAgent* sources[] = {&agent};
        auto rest = [&] {
            agent.releaseIndex();
            copy.holdIndex();
            copy.holdPositionScores();
            copy.copyFromAgent(agent);
            copy.swapEntries(1, 0, 2);
            copy.getGlobalScore();
            copy.releaseIndex(sources, 1);
            agent.holdIndex();
            agent.holdPositionScores();
            agent.getGlobalScore();
        };
        rest();
        EXPECT_EQ(allocationsOf(rest), 0u);
        EXPECT_TRUE(copy.pairs()[0]->scoresPacked());
        EXPECT_EQ(allocationsOf([&] {
                      mgr.Sort();
                      mgr.SortForDuplicateRemoval();
                      mgr.GetRandomAgent(rand);
                      mgr.GetRandomAgentExp(rand, mgr.GetLambda(0.2, 0.75));
                      mgr.GetRandomAgentWeighted(rand);
                  }),
                  0u);
    }
}

} // namespace
