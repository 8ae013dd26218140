/*
 * Tests how the population of agents is kept, drawn from and loaded. One fixture fills it by hand
 * with agents of fixed score and hash, then checks sorting, dropping duplicates, compaction,
 * recycling and the random selections. The other feeds state-file lines to unserialize one at a
 * time and checks the messages, the result of each line and the agents that arrive. Agents move
 * between the population, the free list that newAgent draws from and the one agent still being
 * loaded; AgentProbe gives the tests a view of the last two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/AgentMgr.h"
#include "model/MatchingAgent.h"
#include "support/AgentProbe.h"
#include "support/Console.h"
#include "support/ScoringFixture.h"
#include "support/StateLines.h"
#include "threads/MTRand.h"

namespace {

class Population : public testing::Test {
protected:
    Population() : fx({TestNetwork{4, {{0, 1}, {1, 2}}}, TestNetwork{4, {{0, 2}, {2, 3}}}}, true), mgr(fx.data) {}

    // A live agent whose global score is cached as given and whose mappings carry the hash.
    MatchingAgent* add(double score, uint64_t hash)
    {
        // newAgent does not put the agent into the population; the push_back below does, so the
        // order of calls is the order of positions.
        MatchingAgent* agent = mgr.newAgent();
        AgentProbe::globalScore(*agent) = score;
        // With the flag cleared, getGlobalScore returns the value given here instead of scoring
        // the mappings.
        AgentProbe::globalScoreDirty(*agent) = false;
        for (NodeMapping& m : agent->mappings()) {
            m.hash[0] = hash;
            m.hash[1] = 0;
        }
        mgr.agents().push_back(agent);
        return agent;
    }

    // Declared before mgr because members are built in this order and mgr is constructed from
    // fx.data; destruction runs the other way round.
    ScoringFixture fx;
    AgentMgr mgr;
};

TEST_F(Population, DropDuplicatesComparesEachRunWithItsBase)
{
    struct Case {
        const char* name;
        std::vector<double> scores;
        std::vector<uint64_t> hashes;
        std::vector<unsigned> kept;
    } cases[] = {
        {"X = Y != Z", {1, 1, 1}, {7, 7, 8}, {0, 2}},
        {"X != Y = Z: each is compared with X only", {1, 1, 1}, {7, 8, 8}, {0, 1, 2}},
        {"equal hashes, different scores", {1, 2}, {7, 7}, {0, 1}},
        {"two runs", {1, 1, 2, 2, 2}, {5, 5, 5, 6, 5}, {0, 2, 3}},
        {"a single agent", {3}, {1}, {0}},
    };
    for (const Case& c : cases) {
        std::vector<MatchingAgent*> made;
        for (size_t i = 0; i < c.scores.size(); ++i)
            made.push_back(add(c.scores[i], c.hashes[i]));
        // Agents of equal score form a run, and its first agent is the base for the rest. In "two
        // runs" agent 1 equals base 0 and goes. Score 2 starts a new run at agent 2, which stays
        // although its hash is also 5. Agent 3 differs from it and stays; agent 4 equals it and
        // goes, though agent 3 stands between them.
        mgr.DropDuplicates();
        std::vector<MatchingAgent*> expected;
        for (unsigned i : c.kept)
            expected.push_back(made[i]);
        EXPECT_EQ(mgr.agents(), expected) << c.name;
        // Survivors are retired and the vector is emptied, so that the next case starts at
        // position 0.
        for (MatchingAgent* agent : mgr.agents())
            mgr.deleteAgent(agent);
        mgr.agents().clear();
    }
}

TEST_F(Population, DroppedAgentsAreRetiredAndOneIsReleased)
{
    add(1, 7);
    MatchingAgent* y = add(1, 7);
    add(1, 7);
    // This spare is retired first and takes slot 0 of the free list. The dropped agents follow in
    // slots 1 and 2, and the last of them is released, which leaves the spare and y.
    mgr.deleteAgent(mgr.newAgent());
    mgr.DropDuplicates();
    EXPECT_EQ(mgr.agents().size(), 1u);
    // Two duplicates joined the spare on the free list; the compaction released one of them.
    ASSERT_EQ(AgentProbe::freeList(mgr).size(), 2u);
    EXPECT_EQ(AgentProbe::freeList(mgr)[1], y);
}

TEST_F(Population, SortsBestFirstAndByHashBytes)
{
    MatchingAgent* worst = add(3.0, 1);
    // NaN compares false with every number, so a plain less-than gives no consistent order; the
    // sort has to place it behind the worst score.
    MatchingAgent* undefined = add(std::numeric_limits<double>::quiet_NaN(), 1);
    // As bytes in memory order 0x0100 comes before 0x0001, unlike their numeric order.
    MatchingAgent* highBytes = add(1.0, 0x0001);
    // On a little-endian machine 0x0100 is stored as 00 01 and 0x0001 as 01 00.
    MatchingAgent* lowBytes = add(1.0, 0x0100);
    mgr.Sort();
    // Two agents tie at 1.0 and the test fixes no order between them here, so the front is checked
    // by score, not by pointer.
    EXPECT_EQ(mgr.agents().front()->getGlobalScore(), 1.0);
    EXPECT_EQ(mgr.agents()[2], worst);
    EXPECT_EQ(mgr.agents()[3], undefined);
    mgr.SortForDuplicateRemoval();
    EXPECT_EQ(mgr.agents(), (std::vector<MatchingAgent*>{lowBytes, highBytes, worst, undefined}));
}

TEST_F(Population, CompactKeepsOrderAndReleasesOneRetiredAgent)
{
    MatchingAgent* a = add(1, 1);
    MatchingAgent* b = add(2, 1);
    MatchingAgent* c = add(3, 1);
    // Retired before b, so b is last on the free list and goes at the first Compact. The spare
    // goes at the second: one retired agent is released per call.
    MatchingAgent* spare = mgr.newAgent();
    mgr.deleteAgent(spare);
    mgr.deleteAgent(b);
    mgr.agents()[1] = nullptr;
    mgr.Compact();
    EXPECT_EQ(mgr.agents(), (std::vector<MatchingAgent*>{a, c}));
    EXPECT_EQ(AgentProbe::freeList(mgr), (std::vector<MatchingAgent*>{spare}));
    mgr.Compact();
    EXPECT_EQ(mgr.agents().size(), 2u);
    EXPECT_TRUE(AgentProbe::freeList(mgr).empty());
}

TEST_F(Population, NewAgentRecyclesTheLastRetiredOne)
{
    MatchingAgent* built = mgr.newAgent();
    EXPECT_EQ(built->lastOperator, 1);
    EXPECT_EQ(built->mappings()[1].ids, fx.data.defaultMappings()[1].ids);
    // Both fields are changed to see what recycling resets: life returns to 0, while health keeps
    // -3.
    built->life = 9;
    built->health = -3.0f;
    mgr.deleteAgent(built);
    MatchingAgent* recycled = mgr.newAgent();
    EXPECT_EQ(recycled, built);
    EXPECT_EQ(recycled->life, 0u);
    EXPECT_EQ(recycled->health, -3.0f);
    // Without this the agent would be in neither the population nor the free list when the test
    // ends.
    mgr.agents().push_back(recycled);
}

TEST_F(Population, LambdaAndRandomSelections)
{
    // Score equals position, which lets the counters below be indexed by the score of the drawn
    // agent.
    for (unsigned i = 0; i < 10; ++i)
        add(double(i), i);
    // The rate puts 0.9 of the distribution within the first half of the 10 agents: 1 -
    // exp(-lambda * 5) = 0.9 gives lambda = ln(10) / 5 = 0.4605.
    EXPECT_NEAR(mgr.GetLambda(0.5, 0.9), 0.4605, 1e-4);

    MTRand rand(2024);
    std::vector<unsigned> uniform(10), exponential(10);
    const double lambda = 0.5;
    const unsigned draws = 50000;
    for (unsigned i = 0; i < draws; ++i) {
        // The second argument is the highest position that may be drawn, itself included: 0 leaves
        // the first agent, and 2 further down leaves scores 0 to 2.
        EXPECT_EQ(mgr.GetRandomAgent(rand, 0), mgr.agents()[0]);
        ++uniform[AgentProbe::globalScore(*mgr.GetRandomAgent(rand))];
        ++exponential[AgentProbe::globalScore(*mgr.GetRandomAgentExp(rand, lambda))];
    }
    // The distribution ends after ten agents, so each weight is divided by their sum. Agent 0 is
    // expected in about 0.396 of the draws.
    double sum = 0.0;
    for (unsigned i = 0; i < 10; ++i)
        sum += lambda * std::exp(-lambda * i);
    for (unsigned i = 0; i < 10; ++i) {
        EXPECT_NEAR(uniform[i] / double(draws), 0.1, 0.01);
        EXPECT_NEAR(exponential[i] / double(draws), lambda * std::exp(-lambda * i) / sum, 0.01);
    }
    for (unsigned i = 0; i < 100; ++i)
        EXPECT_LE(AgentProbe::globalScore(*mgr.GetRandomAgent(rand, 2)), 2.0);
}

TEST_F(Population, WeightedSelectionFavoursFewerEdgeDifferences)
{
    MatchingAgent* few = add(1, 1);
    MatchingAgent* many = add(2, 2);
    AgentProbe::gedInfo(*few->pairs()[0])[3] = 2;   // one edge in one group only
    AgentProbe::gedInfo(*many->pairs()[0])[12] = 6;  // three
    MTRand rand(7);
    unsigned fewDrawn = 0;
    const unsigned draws = 40000;
    for (unsigned i = 0; i < draws; ++i)
        fewDrawn += mgr.GetRandomAgentWeighted(rand) == few;
    // The chances are inverse to the differences, 1 and 3: 1 / (1 + 1/3) = 0.75.
    EXPECT_NEAR(fewDrawn / double(draws), 0.75, 0.01);
}

TEST_F(Population, SelectionsOnAnEmptyPopulationGiveNoAgent)
{
    MTRand rand(1);
    EXPECT_EQ(mgr.GetRandomAgent(rand), nullptr);
    EXPECT_EQ(mgr.GetRandomAgent(rand, 3), nullptr);
    EXPECT_EQ(mgr.GetRandomAgentExp(rand, 0.5), nullptr);
    EXPECT_EQ(mgr.GetRandomAgentWeighted(rand), nullptr);
}

// State-file lines as Load hands them over: the name up to the first blank, the rest.
class Loading : public testing::Test {
protected:
    // The mapping length is 4, the size of the largest network; mappings of the smaller ones are
    // filled up with 0.
    Loading() : fx({TestNetwork{3, {{0, 1}}}, TestNetwork{4, {{1, 2}}}, TestNetwork{2, {{0, 1}}}}, true) {}

    // Executes the lines in order, numbering them from 1, and returns what was printed.
    std::string run(AgentMgr& mgr, const std::vector<std::string>& lines, std::vector<bool>* results = nullptr)
    {
        korvel_test::startCapture();
        for (size_t i = 0; i < lines.size(); ++i) {
            // The cut is at the first blank, so a mapping line keeps two of its three blanks at
            // the start of the value. Without a blank, npos makes the whole line the name.
            const size_t blank = lines[i].find(' ');
            const bool ok = mgr.unserialize(lines[i].substr(0, blank),
                                            blank == std::string::npos ? "" : lines[i].substr(blank + 1), unsigned(i + 1));
            if (results)
                results->push_back(ok);
        }
        return korvel_test::stopCapture();
    }

    ScoringFixture fx;
};

TEST_F(Loading, SavedAgentsLoadBackInOrder)
{
    AgentMgr saved(fx.data);
    std::mt19937 rng(17);
    for (unsigned i = 0; i < 3; ++i) {
        MatchingAgent* agent = saved.newAgent();
        // Group 0 keeps its default mapping, the reference that the loaded agent is checked for
        // below.
        for (unsigned g = 1; g < 3; ++g)
            fx.setMapping(*agent, g, fx.randomIds(rng, g));
        agent->life = 10 + i;
        // Multiples of 0.125 are exact in binary and short in decimal, so health can be compared
        // for equality after going through text.
        agent->health = 0.125f * float(i + 1);
        agent->lastOperator = int(4 + i);
        saved.agents().push_back(agent);
    }
    korvel_test::StateLines state;
    saved.serialize(state);
    const std::vector<std::string>& lines = state.post;
    // Each agent takes six lines: three mappings, then life, health and last operator.
    ASSERT_EQ(lines.size(), 3u * 6);

    AgentMgr loaded(fx.data);
    std::vector<bool> results;
    EXPECT_EQ(run(loaded, lines, &results), "");
    EXPECT_EQ(results, std::vector<bool>(lines.size(), true));
    ASSERT_EQ(loaded.agents().size(), 3u);
    EXPECT_EQ(AgentProbe::loadedAgent(loaded), nullptr);
    for (unsigned i = 0; i < 3; ++i) {
        const MatchingAgent& a = *loaded.agents()[i];
        const MatchingAgent& b = *saved.agents()[i];
        for (unsigned g = 0; g < 3; ++g) {
            EXPECT_EQ(a.mappings()[g].ids, b.mappings()[g].ids);
            EXPECT_EQ(a.mappings()[g].nodeById, b.mappings()[g].nodeById);
            EXPECT_EQ(a.index()[g], b.index()[g]);
        }
        EXPECT_TRUE(a.mappings()[0].isReference);
        EXPECT_EQ(a.life, b.life);
        EXPECT_EQ(a.health, b.health);
        // Operators 4 to 6 were saved but do not come back; a loaded agent starts with 0 in both
        // fields.
        EXPECT_EQ(a.lastOperator, 0);
        EXPECT_EQ(a.previousOperator, 0);
        for (const auto& pair : a.pairs())
            EXPECT_TRUE(pair->sanityCheck());
    }
}

TEST_F(Loading, AgentWithAFailedMappingLineIsReportedOnceAndLeftOut)
{
    // L = 4; group 2 (AGENT_MAPPING_3) has 2 nodes.
    const std::string good1 = "AGENT_MAPPING_1   1 2 3 0 ";
    const std::string good2 = "AGENT_MAPPING_2   4 3 2 1 ";
    // Every node of the group must stand exactly once. The remaining positions hold 0, which is no
    // node and may repeat.
    const std::string good3 = "AGENT_MAPPING_3   0 2 0 1 ";
    const std::vector<std::string> attributes = {"AGENT_LIFE 3", "AGENT_HEALTH 50", "AGENT_LASTOPERATOR 7"};
    struct Case {
        const char* name;
        std::string line;     // replaces AGENT_MAPPING_2 of the first agent
        std::string message;  // what the line itself prints
    } cases[] = {
        {"too few entries", "AGENT_MAPPING_2   4 3 2 ", "AgentMgr: AGENT_MAPPING_2: 3 entries, expected 4\n"},
        {"too many entries", "AGENT_MAPPING_2   4 3 2 1 0 ", "AgentMgr: AGENT_MAPPING_2: 5 entries, expected 4\n"},
        {"node twice", "AGENT_MAPPING_2   4 3 3 1 ", "AgentMgr: AGENT_MAPPING_2: node 3 stands twice\n"},
        {"node missing", "AGENT_MAPPING_2   4 0 2 1 ", "AgentMgr: AGENT_MAPPING_2: node 3 is missing\n"},
        {"not a number", "AGENT_MAPPING_2   4 x 2 1 ", "AgentMgr: AGENT_MAPPING_2: 'x 2 1 ' is not a node number\n"},
        {"negative", "AGENT_MAPPING_2   4 -3 2 1 ", "AgentMgr: AGENT_MAPPING_2: '-3 2 1 ' is not a node number\n"},
        {"beyond the length", "AGENT_MAPPING_2   4 3 2 5 ",
         "AgentMgr: AGENT_MAPPING_2: node number 5 exceeds the mapping length 4\n"},
        {"no such group", "AGENT_MAPPING_4   4 3 2 1 ", "AgentMgr: AGENT_MAPPING_4 names no group (there are 3)\n"},
        {"group 0", "AGENT_MAPPING_0   4 3 2 1 ", "AgentMgr: AGENT_MAPPING_0 names no group (there are 3)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = {good1, c.line, good3};
        lines.insert(lines.end(), attributes.begin(), attributes.end());
        lines.insert(lines.end(), {good1, good2, good3});
        lines.insert(lines.end(), attributes.begin(), attributes.end());
        AgentMgr mgr(fx.data);
        std::vector<bool> results;
        const std::string printed = run(mgr, lines, &results);
        EXPECT_EQ(printed, c.message + "AgentMgr: Agent not added to the population, its mapping lines failed "
                                       "(lines 2)\n")
            << c.name;
        // The failed line costs its agent only: every line is taken, so that the load goes on.
        EXPECT_EQ(results, std::vector<bool>(lines.size(), true)) << c.name;
        ASSERT_EQ(mgr.agents().size(), 1u) << c.name;
        EXPECT_EQ(mgr.agents()[0]->mappings()[1].ids, (std::vector<uint32_t>{4, 3, 2, 1}));
    }
}

// An agent without attribute lines is pending when a rejected one follows: the rejected
// agent's attribute lines must not complete it.
TEST_F(Loading, RejectedAgentsAttributesNeverReachAnEarlierAgent)
{
    AgentMgr mgr(fx.data);
    std::vector<bool> results;
    run(mgr, {"AGENT_MAPPING_1   1 2 3 0 ", "AGENT_MAPPING_2   1 2 3 4 ", "AGENT_MAPPING_3   1 2 0 0 ",
              "AGENT_MAPPING_1   1 2 3 0 ", "AGENT_MAPPING_2   1 2 3 ", "AGENT_MAPPING_3   1 2 0 0 ", "AGENT_LIFE 5",
              "AGENT_HEALTH 1", "AGENT_LASTOPERATOR 1"},
        &results);
    EXPECT_EQ(results, std::vector<bool>(9, true));
    EXPECT_TRUE(mgr.agents().empty());
    EXPECT_EQ(AgentProbe::loadedAgent(mgr), nullptr);
}

TEST_F(Loading, AttributeLinesNeedAnAgent)
{
    AgentMgr mgr(fx.data);
    std::vector<bool> results;
    EXPECT_EQ(run(mgr, {"AGENT_LIFE 3", "AGENT_HEALTH 1", "AGENT_LASTOPERATOR 2", "SOMETHING else"}, &results),
              "AgentMgr: AGENT_LIFE comes before the mapping lines of its agent\n"
              "AgentMgr: AGENT_HEALTH comes before the mapping lines of its agent\n"
              "AgentMgr: AGENT_LASTOPERATOR comes before the mapping lines of its agent\n"
              "AgentMgr: Unknown state command \"SOMETHING\"\n");
    // A faulty mapping line returns true and costs its agent; these lines have no agent to be
    // charged to and return false.
    EXPECT_EQ(results, std::vector<bool>(4, false));
    EXPECT_TRUE(mgr.agents().empty());
}

// An attribute value is refused unless it is wholly a value of its kind; the operator number
// indexes tables of 16 operators.
TEST_F(Loading, AttributeValuesAreWholeAndInRange)
{
    const std::vector<std::string> mappings = {"AGENT_MAPPING_1   1 2 3 0 ", "AGENT_MAPPING_2   4 3 2 1 ",
                                               "AGENT_MAPPING_3   0 2 0 1 "};
    // Several of these would slip through a loose conversion: -1 wraps to 4294967295 in unsigned
    // 32 bits, 18446744073709551617 is 2^64 + 1 and wraps to 1 in 64 bits, 1.5 and 5x begin with a
    // valid number, and 1e999 becomes infinity in a double.
    struct Case {
        std::string line;
        std::string message;  // empty: accepted
    } cases[] = {
        {"AGENT_LASTOPERATOR 16", ""},
        {"AGENT_LASTOPERATOR 18", "\"18\" is not an operator number from 0 to 17"},
        {"AGENT_LASTOPERATOR 40", "\"40\" is not an operator number from 0 to 17"},
        {"AGENT_LASTOPERATOR -1", "\"-1\" is not an operator number from 0 to 17"},
        {"AGENT_LASTOPERATOR 18446744073709551617", "\"18446744073709551617\" is not an operator number from 0 to 17"},
        {"AGENT_LIFE -1", "\"-1\" is not a whole number from 0 to 4294967295"},
        {"AGENT_LIFE 1.5", "\"1.5\" is not a whole number from 0 to 4294967295"},
        {"AGENT_HEALTH 0.5", ""},
        {"AGENT_HEALTH nan", "\"nan\" is not a finite number"},
        {"AGENT_HEALTH 1e999", "\"1e999\" is not a finite number"},
        {"AGENT_HEALTH 5x", "\"5x\" is not a finite number"},
    };
    for (const Case& c : cases) {
        AgentMgr mgr(fx.data);
        std::vector<bool> results;
        std::vector<std::string> lines = mappings;
        lines.push_back(c.line);
        const std::string printed = run(mgr, lines, &results);
        const std::string name = c.line.substr(0, c.line.find(' '));
        EXPECT_EQ(printed, c.message.empty() ? "" : "AgentMgr: " + name + ": " + c.message + "\n") << c.line;
        // The last result is that of the attribute line, as the mapping lines come first.
        EXPECT_EQ(results.back(), c.message.empty()) << c.line;
    }
}

// Mapping lines of an agent that never got its last one: the next agent reports it.
TEST_F(Loading, IncompleteAgentIsReportedWhenTheNextBegins)
{
    AgentMgr mgr(fx.data);
    // The second AGENT_MAPPING_1 begins a new agent and closes the first, which has one line. Its
    // mappings 2 and 3 are both missing, but the report names the first gap alone. The second
    // agent is complete and loads.
    const std::string printed = run(mgr, {"AGENT_MAPPING_1   1 2 3 0 ", "AGENT_MAPPING_1   1 2 3 0 ",
                                          "AGENT_MAPPING_2   1 2 3 4 ", "AGENT_MAPPING_3   1 2 0 0 ",
                                          "AGENT_LIFE 0", "AGENT_HEALTH 1", "AGENT_LASTOPERATOR 1"});
    EXPECT_EQ(printed, "AgentMgr: Agent not added to the population, its AGENT_MAPPING_2 line is missing\n");
    EXPECT_EQ(mgr.agents().size(), 1u);
}

TEST(AgentMgrLoading, MappingBeforePreparationFails)
{
    UserSettings settings;
    // Without prepared networks there is no mapping length to check entries against, so the line
    // returns false, unlike a faulty one after preparation.
    DataHolder unprepared(settings);
    AgentMgr mgr(unprepared);
    korvel_test::startCapture();
    EXPECT_FALSE(mgr.unserialize("AGENT_MAPPING_1", "  1 2 ", 1));
    EXPECT_EQ(korvel_test::stopCapture(),
              "AgentMgr: AGENT_MAPPING_1 comes before the data are prepared\n");
}

} // namespace
