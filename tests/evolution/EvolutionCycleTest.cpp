/*
 * Exercises the evolution cycle from the first population through offspring, scoring, merging and
 * damage to the choice of operators. A Solver joins an Evo with the agent manager whose population
 * it works on, and each test either runs whole rounds with Update or calls single stages in the
 * order the cycle needs: scores first, then beginOffspringRound, then the making of offspring.
 * Offspring wait in a list of the Evo until they are merged into the population. The operator
 * counters are shared by all offspring of a Solver, so the tests on counts and probabilities read
 * them after the last draw.
 */
#include <gtest/gtest.h>

#include <map>

#include "EvolutionTestSupport.h"
#include "evolution/Evolution.h"
#include "support/Console.h"
#include "threads/MTRand.h"
#include "threads/Threading.h"

using namespace korvel_test;

namespace {

// Gives each caller a world of its own, so its settings can be changed; worlds from sharedWorld
// are handed out as const and serve the tests that leave the settings alone.
std::unique_ptr<World> worldWith(const std::function<void(UserSettings&)>& tweak)
{
    return World::make(threeGroups(), tweak);
}

} // namespace

TEST(EvolutionCycle, DamageGrowsWithRankPastTheBestTenth)
{
    std::unique_ptr<World> w = worldWith([](UserSettings& s) { s.maxHealthDrop = 50.0f; });
    ASSERT_NE(w, nullptr);
    struct Case {
        unsigned population, pos;
        float damage;
    };
    // A population of one has no r to divide for and must come out as 0. The last rank has r = 1
    // whatever the population, hence 0.9 * 0.9 = 0.81 of the maximum for both 2 and 11 agents.
    const Case cases[] = {
        {1, 0, 0.0f},
        {2, 0, 0.0f},
        {2, 1, 0.81f * 50.0f},
        {11, 1, 0.0f}, // r = 0.1 exactly: still undamaged
        {11, 2, (0.2f - 0.1f) * 0.9f * 50.0f},
        {11, 10, 0.81f * 50.0f},
        {21, 3, (0.15f - 0.1f) * 0.9f * 50.0f},
    };
    for (const Case& c : cases) {
        // A new Solver for each case keeps the population at exactly the size the case names.
        Solver run(*w->data);
        run.populate(c.population);
        EXPECT_FLOAT_EQ(run.evo.CalcDamageForPos(c.pos), c.damage) << c.population << " agents, rank " << c.pos;
    }
}

TEST(EvolutionCycle, DamageRetiresAgentsWithoutHealthWhateverTheirRank)
{
    std::unique_ptr<World> w = worldWith({});
    ASSERT_NE(w, nullptr);
    Solver run(*w->data);
    run.populate(5);
    std::vector<MatchingAgent*> agents = run.mgr.agents();
    // The first agent takes no damage at rank 0 but has no health to begin with, and the second
    // falls from 5 to below 0 by 13.5. Both must go, while the other three lose only their rank's
    // damage: 100 - 36 = 64 for the third.
    const float health[] = {0.0f, 5.0f, 100.0f, 100.0f, 100.0f};
    for (unsigned i = 0; i < 5; ++i)
        agents[i]->health = health[i];
    run.evo.DealDamage();
    // Ranks 0..4 of 5 take 0, 13.5, 36, 58.5 and 81.
    ASSERT_EQ(run.mgr.agents(), (std::vector<MatchingAgent*>{agents[2], agents[3], agents[4]}));
    EXPECT_FLOAT_EQ(agents[2]->health, 64.0f);
    EXPECT_FLOAT_EQ(agents[3]->health, 41.5f);
    EXPECT_FLOAT_EQ(agents[4]->health, 19.0f);
}

// Init tops the population up instead of replacing it: one agent is there already, so 3 of the 4
// are made. The second call finds the population full and must neither print nor add anything.
TEST(EvolutionCycle, InitFillsThePopulationUpToMaxAgentsOnce)
{
    std::unique_ptr<World> w = worldWith([](UserSettings& s) { s.maxAgents = 4; });
    ASSERT_NE(w, nullptr);
    Solver run(*w->data);
    run.populate(1);
    korvel_test::startCapture();
    run.evo.Init();
    EXPECT_EQ(korvel_test::stopCapture(), "Creating initial population of 3 agents  (Random) ...Done.\n");
    ASSERT_EQ(run.mgr.agents().size(), 4u);
    // Index 0 is the agent populate made, so the checks on randomly made agents start at 1.
    for (unsigned i = 1; i < 4; ++i) {
        EXPECT_EQ(run.mgr.agents()[i]->lastOperator, OP_RANDOM);
        EXPECT_EQ(run.mgr.agents()[i]->previousOperator, 0);
        EXPECT_TRUE(consistent(*w, *run.mgr.agents()[i]));
    }
    korvel_test::startCapture();
    run.evo.Init();
    EXPECT_EQ(korvel_test::stopCapture(), "");
    EXPECT_EQ(run.mgr.agents().size(), 4u);
}

TEST(EvolutionCycle, OffspringBatchTruncatesTheGreedyShareAndScoresEveryChild)
{
    struct Case {
        double share;
        unsigned greedy;
    };
    // With 20 offspring a share of 0.1 gives 2 greedy ones, while 0.04 gives 0.8, which is cut to
    // 0 and not rounded up to 1.
    for (const Case& c : {Case{0.1, 2}, Case{0.04, 0}}) {
        std::unique_ptr<World> w = worldWith([&](UserSettings& s) { s.evo_greedyInitPerRound = c.share; });
        ASSERT_NE(w, nullptr);
        Solver run(*w->data);
        run.populate(4);
        // The parents are scored before offspring are drawn from them, as in the whole cycle.
        run.evo.calcScores();
        {
            QuietStdout quiet;
            run.evo.CreateOffspring(20);
        }
        ASSERT_EQ(run.evo._offspring.size(), 20u);
        for (unsigned i = 0; i < 20; ++i) {
            MatchingAgent* child = run.evo._offspring[i];
            // The greedy offspring come first in the batch, so the index alone tells which
            // operator is expected.
            EXPECT_EQ(child->lastOperator == OP_GRDINIT, i < c.greedy) << "offspring " << i;
            // Greedy or not, an offspring leaves its job scored and hashed, as a fresh count scores it.
            EXPECT_FALSE(child->globalScoreStale()) << "offspring " << i;
            for (unsigned g = 1; g < w->groups(); ++g)
                EXPECT_TRUE(child->mappings()[g].hashValid) << "offspring " << i << " group " << g;
            EXPECT_TRUE(cachesFresh(*w, *child)) << "offspring " << i;
        }
        // Merging moves all 20 into the population of 4 and leaves the list empty, ready for the
        // next batch.
        run.evo.MergeOffspring();
        EXPECT_EQ(run.mgr.agents().size(), 24u);
        EXPECT_TRUE(run.evo._offspring.empty());
    }
}

// Rounds of the whole cycle, inline and on the pool: the population never loses a node,
// never keeps a stale cache, and every offspring is counted exactly once.
class EvolutionRounds : public ::testing::TestWithParam<unsigned> {};

TEST_P(EvolutionRounds, KeepEveryNodeAndCountEveryOffspring)
{
    // The parameter is the number of worker threads; 0 leaves the pool pointer null and runs
    // everything inline.
    const unsigned workers = GetParam();
    std::unique_ptr<World> w = worldWith([](UserSettings& s) {
        s.maxAgents = 24;
        s.evo_greedyInitPerRound = 0.1;
    });
    ASSERT_NE(w, nullptr);
    QuietStdout quiet; // pool, greedy offspring and Init print progress
    std::unique_ptr<ThreadPool> pool;
    if (workers) {
        pool.reset(new ThreadPool);
        pool->start(workers);
    }
    {
        // The Solver lives in an inner scope and is gone before the pool whose pointer it holds.
        Solver run(*w->data, pool.get());
        // Only the inline run has a generator in the Evo itself; with workers the pointer stays
        // null.
        EXPECT_EQ(run.evo._rand == nullptr, workers > 0);
        run.evo.Init();
        const unsigned rounds = 12; // round 10 removes duplicates
        for (unsigned round = 1; round <= rounds; ++round) {
            run.evo.Update();
            ASSERT_TRUE(run.evo._offspring.empty());
            ASSERT_FALSE(run.mgr.agents().empty());
            // Made and scored, an agent is only read: it keeps no inverse index (the checks
            // below rebuild it).
            if (round == 1) {
                for (MatchingAgent* agent : run.mgr.agents())
                    ASSERT_FALSE(agent->indexHeld());
            }
            for (MatchingAgent* agent : run.mgr.agents())
                ASSERT_TRUE(consistent(*w, *agent)) << "round " << round;
        }
        run.evo.calcScores();
        for (MatchingAgent* agent : run.mgr.agents()) {
            EXPECT_FALSE(agent->globalScoreStale());
            ASSERT_TRUE(cachesFresh(*w, *agent));
        }
        // A failed DIRECTMUT or GRDMUT yields no offspring and the choice is made again, so for
        // these two only successes count. For every other operator an attempt is an offspring, and
        // the sum must reach 12 * 22 = 264.
        unsigned made = run.evo.opSuccessCount(OP_DIRECTMUT) + run.evo.opSuccessCount(OP_GRDMUT);
        for (unsigned op = 0; op < OP_MAX; ++op)
            if (op != OP_DIRECTMUT && op != OP_GRDMUT)
                made += run.evo.opAttemptCount(op);
        // 2 of each round's 24 offspring are greedy and not counted.
        EXPECT_EQ(made, rounds * 22);
        // These operators are never drawn by the choice loop; a nonzero counter here would mean
        // that greedy offspring were counted after all.
        for (unsigned op : {OP_UNDEF, OP_DEFAULT, OP_GRDINIT, OP_SHUFGRD})
            EXPECT_EQ(run.evo.opAttemptCount(op) + run.evo.opSuccessCount(op), 0u) << OperatorShortcuts[op];
    }
}

INSTANTIATE_TEST_SUITE_P(InlineAndPool, EvolutionRounds, ::testing::Values(0u, 4u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             return info.param == 0 ? std::string("Inline") : "Pool" + std::to_string(info.param);
                         });

// With releasePositionScores the agents at rest keep their position scores only once drawn as
// parents; one drawn computes them again, and they are what a computation from scratch gives.
TEST(EvolutionCycle, AgentsAtRestGiveTheirPositionScoresBack)
{
    std::unique_ptr<World> w = worldWith([](UserSettings& s) {
        s.maxAgents = 24;
        s.releasePositionScores = 1;
    });
    ASSERT_NE(w, nullptr);
    QuietStdout quiet;
    ThreadPool pool;
    pool.start(4);
    Solver run(*w->data, &pool);
    run.evo.Init();
    for (unsigned round = 1; round <= 4; ++round)
        run.evo.Update();
    unsigned released = 0;
    for (MatchingAgent* agent : run.mgr.agents()) {
        ASSERT_FALSE(agent->indexHeld());
        // The first pair is used as the sign for the whole agent: once its scores are released,
        // those of every other pair must be released too.
        if (!agent->pairs()[0]->scoresHeld()) {
            ++released;
            for (const auto& pair : agent->pairs())
                ASSERT_FALSE(pair->scoresHeld());
        }
        // useParent is what brings released scores back, so it has to run before the scores are
        // required and compared with a fresh computation.
        run.evo.useParent(agent);
        for (const auto& pair : agent->pairs())
            ASSERT_TRUE(pair->scoresHeld());
        ASSERT_TRUE(cachesFresh(*w, *agent));
    }
    // The last round's offspring were never drawn.
    EXPECT_GE(released, 24u);
}

// Over many draws each operator is attempted with its probability: every pass of the
// choice loop counts one attempt, failed DIRECTMUT and GRDMUT attempts included.
TEST(EvolutionCycle, OperatorChoiceFollowsItsProbabilities)
{
    const World* w = sharedWorld(threeGroups());
    ASSERT_NE(w, nullptr);
    Solver run(*w->data);
    run.populate(4);
    run.evo.calcScores();
    // Starts the round after the scores are known; the draws below then go straight to
    // initOffspringAgent, without a batch around them.
    run.evo.beginOffspringRound();
    MTRand rand(12345);
    for (unsigned i = 0; i < 3000; ++i) {
        MatchingAgent* child = run.mgr.newAgent();
        const int before = child->lastOperator;
        run.evo.initOffspringAgent(child, rand);
        const int op = child->lastOperator;
        // These operators build an agent anew, so there is no earlier operator to remember and
        // previousOperator is 0. The others alter a copy of a parent and keep the operator that
        // parent carried.
        const bool fresh = op == OP_RANDOM || op == OP_CROSS2 || op == OP_CROSS2B || op == OP_CROSSMU;
        ASSERT_EQ(child->previousOperator, fresh ? 0 : before) << OperatorShortcuts[op];
        // The child is deleted without being merged, so the population stays at four agents, on
        // which the quarter expected below depends.
        run.mgr.deleteAgent(child);
    }
    auto attempts = [&](int op) { return double(run.evo.opAttemptCount(op)); };
    // The total is taken from the counters and not from the 3000 offspring, because repeated
    // choices after failures make it larger.
    double draws = 0;
    for (unsigned op = 0; op < OP_MAX; ++op)
        draws += attempts(op);
    struct Share {
        std::vector<int> ops;
        double p;
    };
    // The probabilities add up to 1. Two operators in one entry share a single draw: when both
    // parents turn out to be the same agent, a mutation takes the place of the crossover, so only
    // their sum follows the probability.
    const Share shares[] = {
        {{OP_RANDOM}, 0.10},           {{OP_RNDMUT1}, 0.10},           {{OP_PMXLIKE}, 0.15},
        {{OP_CROSS2, OP_RNDMUT2}, 0.15}, {{OP_CROSS2B, OP_RNDMUT3}, 0.10}, {{OP_DIRECTMUT}, 0.15},
        {{OP_CROSSMU}, 0.15},          {{OP_GRDMUT}, 0.10},
    };
    // The tolerance is wide against chance: for p = 0.15 and 3000 draws the standard deviation is
    // about 0.0065, less than a quarter of 0.03.
    for (const Share& s : shares) {
        double n = 0;
        for (int op : s.ops)
            n += attempts(op);
        EXPECT_NEAR(n / draws, s.p, 0.03) << OperatorShortcuts[s.ops[0]];
    }
    // With four agents both parent draws hit the same agent a quarter of the time.
    EXPECT_NEAR(attempts(OP_RNDMUT2) / (attempts(OP_RNDMUT2) + attempts(OP_CROSS2)), 0.25, 0.1);
    EXPECT_NEAR(attempts(OP_RNDMUT3) / (attempts(OP_RNDMUT3) + attempts(OP_CROSS2B)), 0.25, 0.1);
    EXPECT_GT(run.evo.opSuccessCount(OP_DIRECTMUT), 0u);
    EXPECT_GT(run.evo.opSuccessCount(OP_GRDMUT), 0u);
    EXPECT_LE(run.evo.opSuccessCount(OP_DIRECTMUT), run.evo.opAttemptCount(OP_DIRECTMUT));
}

TEST(EvolutionCycle, UnlinkHandsHeldOffspringToThePopulation)
{
    const World* w = sharedWorld(threeGroups());
    ASSERT_NE(w, nullptr);
    Evo evo(*w->data, nullptr);
    AgentMgr mgr(*w->data);
    evo.Link(mgr);
    MatchingAgent* held = mgr.newAgent();
    // Puts the agent where a batch would hold it, so that Unlink meets offspring not yet merged.
    // They must end up in the population and not be lost with the list.
    evo._offspring.push_back(held);
    evo.Unlink();
    EXPECT_EQ(evo._mgr, nullptr);
    EXPECT_TRUE(evo._offspring.empty());
    EXPECT_EQ(mgr.agents(), std::vector<MatchingAgent*>{held});
}

TEST(EvolutionCycle, AnEmptyPopulationCanOnlyMakeRandomOffspring)
{
    const World* w = sharedWorld(threeGroups());
    ASSERT_NE(w, nullptr);
    Solver run(*w->data);
    // Scoring an empty population has to work too; there is no best agent, and an operator that
    // needs a parent cannot be chosen.
    run.evo.calcScores();
    EXPECT_TRUE(run.evo.IsEmpty());
    EXPECT_EQ(run.evo.getBestAgent(), nullptr);
    MatchingAgent* child = run.mgr.newAgent();
    MTRand rand(3);
    run.evo.initOffspringAgent(child, rand);
    EXPECT_EQ(child->lastOperator, OP_RANDOM);
    EXPECT_TRUE(consistent(*w, *child));
    run.mgr.deleteAgent(child);
}

// The adaptive part of the mix goes to the draws that made last round's offspring (age 1) among
// the best fifth; older agents, agents no draw makes and copies tying an older agent earn
// nothing, and without any credit the fixed mix holds.
TEST(EvolutionCycle, AdaptiveSharesFollowTheBestFifthsNewOffspring)
{
    std::unique_ptr<World> w = worldWith([](UserSettings& s) {
        s.localSearchShare = 0.5;
        s.maxAgents = 10;
        s.randomSeed = 3;
    });
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* name;
        double adaptive;
        unsigned life[2];
        int op[2];
        bool copy; // the second best is a copy of the best
        double search, cross2, random;
    };
    // Without credit, localSearchShare 0.5 halves the fixed mix: CROSS2 gets 0.15 * 0.5 = 0.075.
    // With two new agents each earns half of the adaptive part, and RNDMUT2 counts for the CROSS2
    // draw it came from: 0.5 * 0.075 + 0.5 * 0.5 = 0.2875. A search of -1 means that no shares are
    // expected at all.
    const Case cases[] = {
        {"fixed mix when off", 0.0, {1, 1}, {OP_LOCALSEARCH, OP_LOCALSEARCH}, false, -1, -1, -1},
        {"older agents", 0.5, {2, 3}, {OP_LOCALSEARCH, OP_CROSS2}, false, 0.5, 0.075, 0.05},
        {"seeded agents", 0.5, {1, 1}, {OP_SEEDED, OP_SEEDED}, false, 0.5, 0.075, 0.05},
        {"two new ones", 0.5, {1, 1}, {OP_LOCALSEARCH, OP_RNDMUT2}, false, 0.5, 0.2875, 0.025},
        {"a copy of an older one", 0.5, {2, 1}, {OP_CROSSMU, OP_LOCALSEARCH}, true, 0.5, 0.075, 0.05},
        {"all adaptive", 1.0, {1, 1}, {OP_LOCALSEARCH, OP_LOCALSEARCH}, false, 1.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        w->settings.adaptiveShare = c.adaptive;
        Solver run(*w->data);
        run.init();
        std::vector<MatchingAgent*>& agents = run.mgr.agents();
        ASSERT_EQ(agents.size(), 10u);
        run.evo.calcScores();
        // The ranks must be settled before life and operator are assigned, since indices 0 and 1
        // stand for the best fifth of 10 agents.
        run.mgr.Sort();
        if (c.copy)
            agents[1]->copyFromAgent(*agents[0]);
        // Every agent first becomes an older one that earns nothing; the loop after it then gives
        // the two best the ages and operators of the case.
        for (MatchingAgent* agent : agents) {
            agent->life = 2;
            agent->lastOperator = OP_CROSSMU;
        }
        for (unsigned i = 0; i < 2; ++i) {
            agents[i]->life = c.life[i];
            agents[i]->lastOperator = c.op[i];
        }
        run.evo.updateAdaptiveShares();
        const std::vector<std::pair<int, double>> shares = run.evo._mix.shares();
        if (c.search < 0) {
            EXPECT_TRUE(shares.empty()) << c.name;
            continue;
        }
        std::map<int, double> share;
        double sum = 0.0;
        for (const auto& [op, s] : shares) {
            share[op] = s;
            sum += s;
        }
        // The eight draws of the fixed mix plus LOCALSEARCH, TRANSPLANT and DIFFSEARCH.
        ASSERT_EQ(share.size(), 11u) << c.name;
        EXPECT_NEAR(sum, 1.0, 1e-12) << c.name;
        EXPECT_NEAR(share[OP_LOCALSEARCH], c.search, 1e-12) << c.name;
        EXPECT_EQ(share[OP_TRANSPLANT], 0.0) << c.name;
        EXPECT_EQ(share[OP_DIFFSEARCH], 0.0) << c.name;
        EXPECT_NEAR(share[OP_RANDOM], c.random, 1e-12) << c.name;
        EXPECT_NEAR(share[OP_CROSS2], c.cross2, 1e-12) << c.name;
        // Only with the whole share on one operator can each single draw be predicted; the 200
        // offspring then show that the shares really steer the choice.
        if (c.adaptive < 1.0)
            continue;
        run.evo.beginOffspringRound();
        MTRand rand(5);
        for (unsigned i = 0; i < 200; ++i) {
            MatchingAgent* child = run.mgr.newAgent();
            run.evo.initOffspringAgent(child, rand);
            ASSERT_EQ(child->lastOperator, OP_LOCALSEARCH) << c.name;
            run.mgr.deleteAgent(child);
        }
    }
}
