/*
 * Checks the walk over arrangements by exchanges, and the greedy mutation that reorders entries at
 * drawn positions, against fixed lists and slower computations made here. The mutation tests that
 * use a population seed two generators alike: `replay` repeats the draw of k and of the positions,
 * while `rand` goes to the mutation itself. The test thus knows which positions the mutation works
 * on, provided the replay draws in the mutation's order. Each trial copies its parent from a small
 * scored population, so no seed builds on the result of another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "EvolutionTestSupport.h"
#include "evolution/AgentEdits.h"
#include "evolution/Evolution.h"
#include "evolution/EvolutionGreedyMutation.h"
#include "threads/MTRand.h"

using namespace korvel_test;

namespace {

// Lists the start and then the state after each successful step. The walk edits `sjt.a` in place,
// so every arrangement has to be copied out before the next call.
std::vector<std::vector<unsigned>> sjtOrder(unsigned k)
{
    SJTPermutation sjt(k);
    // The start is recorded here because `next` has already moved on when the loop body runs;
    // without it the list would be one short of k!.
    std::vector<std::vector<unsigned>> seen{std::vector<unsigned>(sjt.a, sjt.a + k)};
    unsigned x, y;
    while (sjt.next(x, y))
        seen.emplace_back(sjt.a, sjt.a + k);
    return seen;
}

// Sum of the pair scores inside S at the given positions, from a fresh computation.
double freshSum(const World& w, MatchingAgent& agent, unsigned S, const unsigned* positions, unsigned k)
{
    // Dirty pairs have to compute their scores again, so a stale cache cannot hide in the sum. The
    // agent loses its cached pair scores by this.
    for (const auto& pair : agent.pairs())
        pair->makeDirtyPair();
    double sum = 0;
    // With g < h each pair of groups counts once, and only if both are in S: S = 0x3 leaves just
    // the pair (0, 1).
    for (unsigned i = 0; i < k; ++i)
        for (unsigned g = 0; g < w.groups(); ++g)
            for (unsigned h = g + 1; h < w.groups(); ++h)
                if ((S >> g & 1) && (S >> h & 1))
                    sum += agent.pairs()[w.data->pairIdx(g, h)]->getPairScore(positions[i]);
    return sum;
}

// Three agents of the greedy initialisation, scored.
struct ScoredPopulation {
    Evo evo;
    AgentMgr mgr;
    explicit ScoredPopulation(const World& w) : evo(*w.data, nullptr), mgr(*w.data)
    {
        // Linking comes before the population is created, since the tests take the agents from
        // `mgr`.
        evo.Link(mgr);
        {
            QuietStdout quiet;
            evo.CreateInitialPopulation(3);
        }
        evo.calcScores();
    }
    // The destructor body runs while both members still exist. `mgr` is destroyed before `evo`,
    // being declared later, so the link has to be cut here.
    ~ScoredPopulation() { evo.Unlink(); }
};

} // namespace

TEST(SteinhausJohnsonTrotter, OrderForThreeAndFour)
{
    typedef std::vector<std::vector<unsigned>> Order;
    // The 2 walks left through 0 1 until it is in front, then 0 and 1 change places, giving 2 1 0,
    // and the 2 walks back to the right, ending at 1 0 2.
    EXPECT_EQ(sjtOrder(3), (Order{{0, 1, 2}, {0, 2, 1}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}, {1, 0, 2}}));
    EXPECT_EQ(sjtOrder(4),
              (Order{{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 3, 1, 2}, {3, 0, 1, 2}, {3, 0, 2, 1}, {0, 3, 2, 1},
                     {0, 2, 3, 1}, {0, 2, 1, 3}, {2, 0, 1, 3}, {2, 0, 3, 1}, {2, 3, 0, 1}, {3, 2, 0, 1},
                     {3, 2, 1, 0}, {2, 3, 1, 0}, {2, 1, 3, 0}, {2, 1, 0, 3}, {1, 2, 0, 3}, {1, 2, 3, 0},
                     {1, 3, 2, 0}, {3, 1, 2, 0}, {3, 1, 0, 2}, {1, 3, 0, 2}, {1, 0, 3, 2}, {1, 0, 2, 3}}));
}

TEST(SteinhausJohnsonTrotter, VisitsEveryArrangementOnceByAdjacentExchanges)
{
    unsigned factorial = 1;
    for (unsigned k = 1; k <= 7; ++k) {
        factorial *= k;
        const std::vector<std::vector<unsigned>> order = sjtOrder(k);
        EXPECT_EQ(order.size(), factorial) << k;
        // The set drops duplicates, so the same size as the list means that no arrangement came
        // twice.
        EXPECT_EQ(std::set<std::vector<unsigned>>(order.begin(), order.end()).size(), factorial) << k;
        for (size_t s = 1; s < order.size(); ++s) {
            unsigned differ = 0;
            for (unsigned i = 0; i < k; ++i)
                differ += order[s][i] != order[s - 1][i];
            ASSERT_EQ(differ, 2u) << "k " << k << " step " << s;
        }
        // For k = 1 the start is the only arrangement and there is no second position to exchange.
        if (k >= 2) {
            // One exchange of the first two positions away from the start.
            std::vector<unsigned> last(k);
            for (unsigned i = 0; i < k; ++i)
                last[i] = i;
            std::swap(last[0], last[1]);
            // This end state is what allows a caller to get back to the start with a single
            // exchange instead of a saved copy.
            EXPECT_EQ(order.back(), last) << k;
        }
    }
}

// The mutation succeeds only with a better sum over its positions, and a failed call leaves
// the agent as it was. It ranks the arrangements by the cached float scores, so where two
// arrangements tie exactly the rounding of the cache may pick the other: computed afresh, the
// two sums then agree up to their rounding (the last bit, seen once in about a thousand runs).
TEST(GreedyMutation, NeverWorsensItsPositionsAndFailsWithoutChange)
{
    const World* w = sharedWorld(threeGroups());
    ASSERT_NE(w, nullptr);
    ScoredPopulation pop(*w);
    unsigned successes = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        MatchingAgent* parent = pop.mgr.agents()[seed % 3];
        std::unique_ptr<MatchingAgent> child = newAgent(*w);
        child->copyFromAgent(*parent);
        // Even seeds leave out the groups above 1, which gives the check against `~S` something to
        // catch.
        const unsigned S = seed % 2 ? w->allGroups() : 0x3;
        MTRand rand(seed), replay(seed);
        unsigned positions[8];
        const unsigned k = 4 + replay.randInt(3);
        mutationGreedyDetermineSubset(pop.evo.context(replay), positions, k);
        const double before = freshSum(*w, *child, S, positions, k);
        // The fresh sum dirtied the child's pairs, so it is copied again and the mutation starts
        // from the parent's own state.
        child->copyFromAgent(*parent);
        if (doMutationGreedyMulti(pop.evo.context(rand), child.get(), S)) {
            ++successes;
            // After a success the caller has to report the groups of S as changed before the
            // caches are compared. After a failure nothing is reported, and the caches must be
            // exact as they are.
            AgentEdits::markChanged(pop.evo._data, child.get(), S, true);
            EXPECT_TRUE(cachesFresh(*w, *child));
            EXPECT_TRUE(consistent(*w, *child));
            EXPECT_NE(changedGroups(*child, *parent), 0u);
            EXPECT_EQ(changedGroups(*child, *parent) & ~S, 0u);
            const double after = freshSum(*w, *child, S, positions, k);
            EXPECT_LE(after, before + 1e-6 * std::abs(before)) << std::hexfloat << after << " " << before;
        } else {
            EXPECT_EQ(changedGroups(*child, *parent), 0u);
            EXPECT_TRUE(cachesFresh(*w, *child));
        }
    }
    // If every call failed, the checks on improved children would never run and the test would
    // pass without them.
    EXPECT_GT(successes, 0u);
}

// Whether the arrangements are summed from a table of tuple sums (no edges between the nodes at
// the positions) or made one by one, the mutation keeps one that no arrangement beats.
TEST(GreedyMutation, KeepsTheBestArrangementWithAndWithoutEdgesBetweenThePositions)
{
    // Two sparse rings, so that the drawn positions often hold no two neighbours.
    const World* w = sharedWorld({"ring40a.el", "ring40b.el"});
    ASSERT_NE(w, nullptr);
    ScoredPopulation pop(*w);
    unsigned byTable = 0, byMaking = 0;
    std::unique_ptr<MatchingAgent> trial = newAgent(*w);
    for (unsigned seed = 1; seed <= 80; ++seed) {
        MatchingAgent* parent = pop.mgr.agents()[seed % 3];
        const unsigned S = w->allGroups();
        MTRand rand(seed), replay(seed);
        unsigned positions[8];
        const unsigned k = 4 + replay.randInt(3);
        mutationGreedyDetermineSubset(pop.evo.context(replay), positions, k);
        ++(arrangementsInteract(pop.evo.context(replay), parent, S, positions, k) ? byMaking : byTable);

        std::vector<unsigned> order(k);
        std::iota(order.begin(), order.end(), 0u);
        double bestFresh = 1e300, before = 0.0;
        // The order starts sorted, so `next_permutation` goes through all k! orders, 24 for k = 4,
        // and the first of them is the unchanged arrangement that sets `before`.
        do {
            // Each order is meant relative to the parent, so the trial is reset rather than
            // reordered on top of the previous one.
            trial->copyFromAgent(*parent);
            // Group 0 stays in place and the other groups all take the same order, so their
            // entries move together against it.
            for (unsigned g = 1; g < w->groups(); ++g)
                if (S >> g & 1)
                    trial->reorderMappingEntryForGroup(g, positions, order.data(), k);
            const double sum = freshSum(*w, *trial, S, positions, k);
            bestFresh = std::min(bestFresh, sum);
            if (std::is_sorted(order.begin(), order.end()))
                before = sum;
        } while (std::next_permutation(order.begin(), order.end()));

        std::unique_ptr<MatchingAgent> child = newAgent(*w);
        child->copyFromAgent(*parent);
        if (doMutationGreedyMulti(pop.evo.context(rand), child.get(), S))
            EXPECT_NEAR(freshSum(*w, *child, S, positions, k), bestFresh, 1e-9) << "seed " << seed;
        else
            EXPECT_LE(before, bestFresh + 1e-9) << "seed " << seed;
    }
    // Both counters must have risen, or one of the two ways of scoring was not exercised.
    EXPECT_GT(byTable, 0u);
    EXPECT_GT(byMaking, 0u);
}

// Where the tuples interact, undirected arrangements are scored from counts without being made:
// the choice (the first arrangement of the walk with a strictly lower sum, to the bit) and the
// node counts are those of the walk that makes every arrangement, as on directed networks.
TEST(GreedyMutation, CountedArrangementsChooseAsTheMadeOnes)
{
    unsigned counted = 0;
    for (const std::vector<std::string>& files : {std::vector<std::string>{"ring40a.el", "ring40b.el"}, threeGroups(),
                                                   std::vector<std::string>{"net20.el", "net8a.el", "net8b.el"}}) {
        const World* w = sharedWorld(files);
        ASSERT_NE(w, nullptr);
        ASSERT_FALSE(w->data->directed());
        ScoredPopulation pop(*w);
        SubsetPairs sp;
        std::unique_ptr<MatchingAgent> made = newAgent(*w);
        for (unsigned seed = 1; seed <= 60; ++seed) {
            const MatchingAgent* parent = pop.mgr.agents()[seed % 3];
            // Every third seed leaves out group 0, turning 0x7 into 0x6. With two groups that
            // would leave a single group and no pair to score, so they keep the full set.
            const unsigned S = seed % 3 == 0 && w->groups() > 2 ? w->allGroups() & ~1u : w->allGroups();
            MTRand rand(seed), replay(seed);
            unsigned positions[8];
            const unsigned k = 4 + replay.randInt(3);
            mutationGreedyDetermineSubset(pop.evo.context(replay), positions, k);
            if (!arrangementsInteract(pop.evo.context(replay), parent, S, positions, k))
                continue;
            ++counted;

            made->copyFromAgent(*parent);
            AgentEdits::collectSubsetPairs(*w->data, S, sp);
            auto sum = [&] {
                double total = 0.0;
                for (unsigned i = 0; i < k; ++i)
                    total += AgentEdits::sumPairScores(made.get(), sp, positions[i]);
                return total;
            };
            // `best` stays empty until some arrangement beats the start, so it also tells whether
            // the mutation should report a change.
            std::vector<unsigned> current(k), best;
            std::iota(current.begin(), current.end(), 0u);
            double lowest = sum();
            SJTPermutation sjt(k);
            unsigned x, y;
            while (sjt.next(x, y)) {
                // The exchanges add up in `made`, and `current` repeats each one to record which
                // arrangement the sum belongs to.
                AgentEdits::trialSwapTuples(made.get(), sp, positions[x], positions[y]);
                std::swap(current[x], current[y]);
                // The strict comparison keeps the earliest of several equal arrangements, which
                // the exact comparison of the mappings below depends on.
                if (sum() < lowest) {
                    lowest = sum();
                    best = current;
                }
            }
            // The walk ends one exchange of the first two positions from the start. Undoing it
            // matters because `best` is expressed relative to the start, not to the last
            // arrangement.
            AgentEdits::trialSwapTuples(made.get(), sp, positions[0], positions[1]);

            std::unique_ptr<MatchingAgent> child = newAgent(*w);
            child->copyFromAgent(*parent);
            const bool changed = doMutationGreedyMulti(pop.evo.context(rand), child.get(), S);
            ASSERT_EQ(changed, !best.empty()) << "seed " << seed;
            if (changed) {
                made->reorderEntries(sp.groups, positions, best.data(), k);
                AgentEdits::recomputeNodeCounts(made.get());
            }
            for (unsigned g = 0; g < w->groups(); ++g)
                ASSERT_EQ(child->mappings()[g].ids, made->mappings()[g].ids) << "seed " << seed << ", group " << g;
            ASSERT_EQ(child->nodeCounts(), made->nodeCounts()) << "seed " << seed;
        }
    }
    // Seeds whose tuples do not interact are skipped, so this makes sure that enough were really
    // compared.
    EXPECT_GT(counted, 20u);
}

// Three positions are too few for this mutation, so it must return false and leave the agent equal
// to a second new one. No population is needed, as the agent is built directly.
TEST(GreedyMutation, FailsWithoutChangeOnFewerThanFourPositions)
{
    const World* w = sharedWorld({"net3a.el", "net3b.el"});
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->length(), 3u);
    Evo evo(*w->data, nullptr);
    std::unique_ptr<MatchingAgent> agent = newAgent(*w);
    std::unique_ptr<MatchingAgent> start = newAgent(*w);
    MTRand rand(1);
    EXPECT_FALSE(doMutationGreedyMulti(evo.context(rand), agent.get(), w->allGroups()));
    EXPECT_EQ(changedGroups(*agent, *start), 0u);
}
