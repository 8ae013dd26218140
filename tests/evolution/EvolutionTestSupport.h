#pragma once
// Scaffolding of the evolution tests: small networks read through the real readers and
// precalculated by the real data holder, and the checks every operator must pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/UserSettings.h"
#include "evolution/Evolution.h"
#include "input/NetworkReader.h"
#include "input/ProteinHolder.h"
#include "model/AgentMgr.h"
#include "model/MatchingAgent.h"
#include "model/MatchingPair.h"
#include "precalc/DataHolder.h"
#include "support/AgentProbe.h"
#include "support/Console.h"
#include "support/Files.h"
#include "support/Groups.h"
#include "support/ScoringFixture.h"
#include "threads/Threading.h"

namespace korvel_test {

inline std::string fixture(const std::string& name)
{
    return testData("evolution/data/" + name);
}

// A solver linked to its own population; unlinked (offspring merged) at the end.
struct Solver {
    Evo evo;
    AgentMgr mgr;
    explicit Solver(const DataHolder& data, ThreadPool* pool = nullptr) : evo(data, pool), mgr(data)
    {
        evo.Link(mgr);
    }
    ~Solver() { evo.Unlink(); }
    // The first population as a run makes it, without its progress on the console.
    void init()
    {
        QuietStdout quiet;
        evo.Init();
    }
    void populate(unsigned count)
    {
        QuietStdout quiet;
        evo.CreateInitialPopulation(count);
    }
};

inline bool sameMappings(const MatchingAgent& x, const MatchingAgent& y)
{
    for (size_t g = 0; g < x.mappings().size(); ++g)
        if (x.mappings()[g].ids != y.mappings()[g].ids)
            return false;
    return true;
}

// One run of the two-parent operator tests: 2 + run % 4 random networks of 14 nodes, directed
// on odd runs, random tables on every third run and similarity weights on the next; a population
// of 4 agents scored, sorted and ready for an offspring round. `share` turns the operator on.
struct OperatorRun {
    ScoringFixture fx;
    std::unique_ptr<Solver> solver;
    OperatorRun(std::mt19937& rng, unsigned run, double UserSettings::*share)
        : fx(randomNetworks(rng, 2 + run % 4, 14, run % 2 == 1), run % 2 == 0)
    {
        if (!fx.prepared)
            return;
        if (run % 3 == 0)
            fx.randomizeTables(rng);
        if (run % 3 == 1) {
            fx.settings.weightSeqSim = 0.5;
            fx.settings.pairWeightSeqSim = 1.0;
        }
        fx.settings.*share = 1.0;
        fx.settings.maxAgents = 4;
        fx.settings.randomSeed = run + 1;
        solver.reset(new Solver(fx.data));
        solver->init();
        solver->evo.calcScores();
        solver->mgr.Sort();
        solver->evo.beginOffspringRound();
    }

    // What every two-parent offspring keeps: exact caches, a score no worse than its first
    // parent's, group 0 as it was (never in `changed`), and pairs that pass their checks.
    void expectOffspringOfFirst(const MatchingAgent& child, const MatchingAgent& first, unsigned changed,
                                const std::string& where) const
    {
        expectCachesFresh(fx, child, where);
        EXPECT_LE(child.getGlobalScore(), first.getGlobalScore() + 1e-12) << where;
        EXPECT_EQ(child.mappings()[0].ids, first.mappings()[0].ids) << where;
        EXPECT_EQ(changed & 1u, 0u) << where;
        for (const auto& pair : child.pairs())
            ASSERT_TRUE(pair->sanityCheck()) << where;
    }

    // A second parent equal to the first, itself or a copy of it, gives the child nothing: `op`
    // runs the operator on the child with that second parent and returns what it changed.
    template <typename Op>
    void expectNothingFromTheFirstAgain(const MatchingAgent& child, MatchingAgent* first, Op op,
                                        const std::string& where) const
    {
        MatchingAgent* copy = solver->mgr.newAgent();
        copy->copyFromAgent(*first);
        solver->evo.prepareParentScores(copy);
        for (const MatchingAgent* same : {static_cast<const MatchingAgent*>(first), static_cast<const MatchingAgent*>(copy)}) {
            EXPECT_EQ(op(same), 0u) << where;
            EXPECT_TRUE(sameMappings(child, *first)) << where;
        }
        solver->mgr.deleteAgent(copy);
    }
};

// The networks (one edge-list fixture per group), prepared and precalculated.
struct World {
    UserSettings settings;
    std::unique_ptr<ProteinHolder> registry;
    std::unique_ptr<DataHolder> data;

    unsigned groups() const { return settings.groupCount; }
    unsigned length() const { return data->maxNodeCount(); }
    unsigned allGroups() const { return groups() >= 32 ? 0xFFFFFFFFu : (1u << groups()) - 1; }

    // Null (with a test failure) when reading or preparing fails.
    static std::unique_ptr<World> make(const std::vector<std::string>& files,
                                       const std::function<void(UserSettings&)>& tweak = {})
    {
        std::unique_ptr<World> w(new World);
        const unsigned n = unsigned(files.size());
        w->registry.reset(new ProteinHolder(w->settings));
        w->data.reset(new DataHolder(w->settings));
        setupGroups(w->settings, *w->registry, numberedGroups("g", n), w->data.get());
        w->settings.noWorkfiles = 1;
        // Position scores enter the global score too, so every cache level is exercised.
        w->settings.weightPairsum = 1.0;
        if (tweak)
            tweak(w->settings);
        w->settings.CheckAndApply();
        fflush(stdout);
        korvel_test::startCapture();
        bool ok = true;
        for (unsigned g = 0; g < n && ok; ++g)
            ok = NetworkReader::ReadEdgeList(*w->registry, fixture(files[g]), g);
        ok = ok && w->registry->Prepare() && w->data->Precalc();
        fflush(stdout);
        const std::string output = korvel_test::stopCapture();
        if (!ok) {
            ADD_FAILURE() << "reading or preparing the networks failed:\n" << output;
            return nullptr;
        }
        return w;
    }
};

// Worlds shared by the tests that leave their settings alone, built once per file list.
// Greedy initialisation is enabled so that its tables exist. The "dir" fixtures are read
// as directed networks (some edges one way only).
inline const World* sharedWorld(const std::vector<std::string>& files)
{
    static std::map<std::vector<std::string>, std::unique_ptr<World>> worlds;
    std::unique_ptr<World>& slot = worlds[files];
    if (!slot) {
        const bool directed = files[0].compare(0, 3, "dir") == 0;
        slot = World::make(files, [directed](UserSettings& s) {
            s.evo_greedyInitPerRound = 0.01;
            s.forceUndirectedEdges = directed ? 0 : 1;
        });
    }
    return slot.get();
}

inline const std::vector<std::string>& twoGroups()
{
    static const std::vector<std::string> files{"net20.el", "net18.el"};
    return files;
}
inline const std::vector<std::string>& threeGroups()
{
    static const std::vector<std::string> files{"net20.el", "net18.el", "net16.el"};
    return files;
}
inline const std::vector<std::string>& fourGroups()
{
    static const std::vector<std::string> files{"net18.el", "net20.el", "net16.el", "net8a.el"};
    return files;
}

inline const std::vector<std::string>& directedGroups()
{
    static const std::vector<std::string> files{"dir20.el", "dir18.el", "dir16.el"};
    return files;
}

inline std::unique_ptr<MatchingAgent> newAgent(const World& w)
{
    return std::unique_ptr<MatchingAgent>(new MatchingAgent(*w.data, w.data->defaultMappings()));
}

// Fills every cache of the agent: all position scores, pair sums, GED, final and global scores.
inline void scoreFully(MatchingAgent& agent)
{
    for (const auto& pair : agent.pairs()) {
        for (unsigned p = 0; p < pair->positionCount(); ++p)
            pair->getPairScore(p);
        pair->getPairSumScore();
        pair->getGEDScore();
    }
    agent.getGlobalScore();
    agent.getGlobalPairSumScore();
    agent.getGlobalGEDScore();
}

// Structure after an operator: every pair passes its sanity check (each node of each group
// exactly once, index in step), group 0 keeps the default order, every group's index
// matches its mapping, the node counts bound the occupied positions.
inline ::testing::AssertionResult consistent(const World& w, const MatchingAgent& agent)
{
    for (size_t i = 0; i < agent.pairs().size(); ++i)
        if (!agent.pairs()[i]->sanityCheck())
            return ::testing::AssertionFailure() << "sanity check of pair " << i << " failed";
    if (agent.mappings()[0].ids != w.data->defaultMappings()[0].ids)
        return ::testing::AssertionFailure() << "group 0 changed";
    unsigned maxCount = 0;
    for (unsigned g = 0; g < w.groups(); ++g) {
        const NodeMapping& m = agent.mappings()[g];
        unsigned highest = 0;
        for (unsigned p = 0; p < m.size(); ++p) {
            if (!m.ids[p])
                continue;
            highest = p;
            if (agent.index()[g][m.ids[p] - 1] != p)
                return ::testing::AssertionFailure() << "index of group " << g << " out of step at " << p;
        }
        if (agent.nodeCounts()[g] < highest)
            return ::testing::AssertionFailure() << "node count of group " << g << " is " << agent.nodeCounts()[g]
                                                 << " below occupied position " << highest;
        maxCount = std::max(maxCount, agent.nodeCounts()[g]);
    }
    if (agent.maxNodeCount() != maxCount)
        return ::testing::AssertionFailure() << "_maxNodeCount " << agent.maxNodeCount() << " != " << maxCount;
    return ::testing::AssertionSuccess();
}

// Every cached score of the agent equals a computation from scratch on a copy of its
// mappings with every cache stale: no cache survived an edit it should not have.
inline ::testing::AssertionResult cachesFresh(const World& w, MatchingAgent& agent)
{
    std::unique_ptr<MatchingAgent> fresh = newAgent(w);
    for (unsigned g = 0; g < w.groups(); ++g) {
        fresh->mappings()[g].ids = agent.mappings()[g].ids;
        GEDPopulateIndex(fresh->mappings()[g], fresh->index()[g]);
    }
    fresh->nodeCounts() = agent.nodeCounts();
    AgentProbe::maxNodeCount(*fresh) = agent.maxNodeCount();
    for (const auto& pair : fresh->pairs())
        pair->makeDirtyPair();
    fresh->markGlobalDirty();
    for (size_t i = 0; i < agent.pairs().size(); ++i) {
        const MatchingPair& a = *agent.pairs()[i];
        const MatchingPair& f = *fresh->pairs()[i];
        for (unsigned p = 0; p < w.length(); ++p)
            if (a.getPairScore(p) != f.getPairScore(p))
                return ::testing::AssertionFailure() << "pair " << i << " position " << p << ": cached "
                                                     << a.getPairScore(p) << ", fresh " << f.getPairScore(p);
        if (a.getPairSumScore() != f.getPairSumScore())
            return ::testing::AssertionFailure() << "pair " << i << " pair sum differs";
        if (a.getGEDScore() != f.getGEDScore())
            return ::testing::AssertionFailure() << "pair " << i << " GED differs";
    }
    if (agent.getGlobalScore() != fresh->getGlobalScore())
        return ::testing::AssertionFailure() << "global score: cached " << agent.getGlobalScore() << ", fresh "
                                             << fresh->getGlobalScore();
    if (agent.getGlobalPairSumScore() != fresh->getGlobalPairSumScore())
        return ::testing::AssertionFailure() << "global pair sum differs";
    if (agent.getGlobalGEDScore() != fresh->getGlobalGEDScore())
        return ::testing::AssertionFailure() << "global GED differs";
    return ::testing::AssertionSuccess();
}

// Groups whose mapping differs between the two agents, as a mask.
inline unsigned changedGroups(const MatchingAgent& a, const MatchingAgent& b)
{
    unsigned mask = 0;
    for (unsigned g = 0; g < a.mappings().size(); ++g)
        if (a.mappings()[g].ids != b.mappings()[g].ids)
            mask |= 1u << g;
    return mask;
}

} // namespace korvel_test
