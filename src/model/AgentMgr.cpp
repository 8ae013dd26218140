/*
 * Keeps the population: reads and writes its agents, sorts it, recycles agents and draws them at
 * random. Reading goes line by line: unserialize passes mapping lines to loadMappingLine, which
 * checks and stages one group each; the last group's line calls finishLoadedAgent, which builds
 * the pending agent or rejects it; attribute lines then fill that agent, and AGENT_LASTOPERATOR
 * moves it into the population. _agents and _freeList both own what they hold, so an agent may
 * stand in only one of them. Sorting dereferences every entry, so emptied places must be compacted
 * first.
 */
#include "model/AgentMgr.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "model/AgentCommand.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "threads/MTRand.h"
#include "util/Console.h"
#include "util/NumberText.h"

namespace {

// Orders scores ascending with NaN after every number, so that the sorts keep a strict weak
// order even when some score is not finite.
int compareScores(double a, double b)
{
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    // One NaN against a number gives 1 or -1, and two NaN give 0. A plain < would make NaN look
    // equal to every number and break the order.
    if (nanA || nanB)
        return int(nanA) - int(nanB);
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareHashes(const MatchingAgent* a, const MatchingAgent* b)
{
    for (size_t g = 0; g < a->mappings().size(); ++g) {
        const int c = std::memcmp(a->mappings()[g].hash, b->mappings()[g].hash, sizeof(a->mappings()[g].hash));
        if (c != 0)
            return c;
    }
    return 0;
}

// Draws index i with probability weight(i) / sum of all weights: one draw, then a walk over
// the running sum; the last agent takes whatever rounding leaves.
template <typename Weight>
MatchingAgent* rouletteSelect(const std::vector<MatchingAgent*>& agents, MTRand& rand, Weight weight)
{
    const size_t count = agents.size();
    if (count == 0)
        return nullptr;
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += weight(i);
    // The draw comes before the test for a single agent, so each call on a non-empty list uses up
    // one random number. With weights 1 and 3 and rand() giving 0.5, r is 2: the sum after index 0
    // is only 1, so index 1 is taken.
    const double r = rand.rand() * sum;
    if (count == 1)
        return agents[0];
    double running = 0.0;
    for (size_t i = 0; i + 1 < count; ++i) {
        running += weight(i);
        if (r < running)
            return agents[i];
    }
    return agents[count - 1];
}

} // namespace

bool MatchingAgentPtrCmp(const MatchingAgent* a, const MatchingAgent* b)
{
    return compareScores(a->getGlobalScore(), b->getGlobalScore()) < 0;
}

bool MatchingAgentPtrHashCmp(const MatchingAgent* a, const MatchingAgent* b)
{
    const int byScore = compareScores(a->getGlobalScore(), b->getGlobalScore());
    if (byScore != 0)
        return byScore < 0;
    return compareHashes(a, b) < 0;
}

AgentMgr::AgentMgr(const DataHolder& holder) : _holder(&holder) {}

AgentMgr::~AgentMgr()
{
    for (MatchingAgent* agent : _agents)
        delete agent;
}

void AgentMgr::serialize(StateWriter& out)
{
    for (MatchingAgent* agent : _agents)
        if (agent)
            agent->serialize(out);
}

// Attribute lines are recognised by their prefix, as the state files have always been read.
bool AgentMgr::unserialize(const std::string& name, const std::string& args, unsigned line)
{
    const std::string& mappingCmd = AgentCommand::MAPPING;
    if (name.size() > mappingCmd.size() && name.compare(0, mappingCmd.size(), mappingCmd) == 0 &&
        name[mappingCmd.size()] == '_') {
        // A suffix that is no number leaves k at 0, which names no group.
        int64_t k = 0;
        parseWholeInteger(std::string_view(name).substr(mappingCmd.size() + 1), k);
        return loadMappingLine(long(k), args, line);
    }

    const bool life = name.compare(0, AgentCommand::LIFE.size(), AgentCommand::LIFE) == 0;
    const bool healthLine = name.compare(0, AgentCommand::HEALTH.size(), AgentCommand::HEALTH) == 0;
    const bool lastOp = name.compare(0, AgentCommand::LAST_OPERATOR.size(), AgentCommand::LAST_OPERATOR) == 0;
    if (!life && !healthLine && !lastOp) {
        Console::Error("AgentMgr: Unknown state command \"%s\"\n", name.c_str());
        return false;
    }
    if (_loadedRejected) {
        // The attribute lines of a rejected agent were reported with its mapping lines.
        if (lastOp)
            _loadedRejected = false;
        return true;
    }
    // Once AGENT_LASTOPERATOR has moved the agent on, _loadedAgent is empty, so a further
    // attribute line needs new mapping lines first.
    if (!_loadedAgent) {
        Console::Error("AgentMgr: %s comes before the mapping lines of its agent\n", name.c_str());
        return false;
    }
    if (life) {
        uint64_t n = 0;
        if (!parseWholeCount(args, n) || n > UINT32_MAX) {
            Console::Error("AgentMgr: %s: \"%s\" is not a whole number from 0 to 4294967295\n", name.c_str(),
                           args.c_str());
            return false;
        }
        _loadedAgent->life = uint32_t(n);
    } else if (healthLine) {
        float h = 0;
        if (!parseFiniteReal(args, h)) {
            Console::Error("AgentMgr: %s: \"%s\" is not a finite number\n", name.c_str(), args.c_str());
            return false;
        }
        _loadedAgent->health = h;
    } else {
        // The operator indexes the tables of the round report: one it does not have is refused.
        uint64_t op = 0;
        if (!parseWholeCount(args, op) || op >= AgentCommand::OPERATOR_COUNT) {
            Console::Error("AgentMgr: %s: \"%s\" is not an operator number from 0 to %u\n", name.c_str(),
                           args.c_str(), AgentCommand::OPERATOR_COUNT - 1);
            return false;
        }
        // A reproducible run keeps the operator, so that its next state file reads as if it had
        // never stopped.
        _loadedAgent->lastOperator = _holder->settings().randomSeed ? int(op) : 0;
        _loadedAgent->previousOperator = 0;
        _agents.push_back(_loadedAgent.release());
    }
    return true;
}

bool AgentMgr::loadMappingLine(long k, const std::string& args, unsigned line)
{
    const unsigned groups = _holder->groupCount();
    if (!_holder->ready()) {
        Console::Error("AgentMgr: AGENT_MAPPING_%ld comes before the data are prepared\n", k);
        return false;
    }
    if (_loadedMappings.size() != groups) {
        _loadedMappings.resize(groups);
        resetLoadedRecord();
    }
    if (k == 1) {
        const bool open = !_loadedFailedLines.empty() ||
                          std::find(_loadedSeen.begin(), _loadedSeen.end(), 1) != _loadedSeen.end();
        if (open)
            finishLoadedAgent();
        resetLoadedRecord();
        _loadedRejected = false;
    }
    if (k < 1 || k > long(groups)) {
        Console::Error("AgentMgr: AGENT_MAPPING_%ld names no group (there are %u)\n", k, groups);
        _loadedFailedLines.push_back(line);
        return true;
    }

    const unsigned g = unsigned(k - 1);
    const unsigned length = _holder->maxNodeCount();
    const unsigned nodes = _holder->nodeCount(g);
    const NodeMapping& defaults = _holder->defaultMappings()[g];
    NodeMapping& mapping = _loadedMappings[g];
    mapping.ids.clear();
    mapping.nodeById = defaults.nodeById;
    mapping.hashValid = false;

    std::vector<char> present(size_t(nodes) + 1, 0);
    const char* text = args.c_str();
    bool ok = true;
    for (;;) {
        while (*text == ' ' || *text == '\t')
            ++text;
        if (*text == '\0')
            break;
        char* end = nullptr;
        // strtoul sets errno only on overflow, hence the reset. It would also take a sign, so the
        // text must start with a digit; otherwise end stays null and the test below refuses it.
        errno = 0;
        const unsigned long v = *text >= '0' && *text <= '9' ? std::strtoul(text, &end, 10) : 0;
        if (!end || end == text || errno == ERANGE || (*end != '\0' && *end != ' ' && *end != '\t')) {
            Console::Error("AgentMgr: AGENT_MAPPING_%ld: '%.20s' is not a node number\n", k, text);
            ok = false;
            break;
        }
        text = end;
        if (v > length) {
            Console::Error("AgentMgr: AGENT_MAPPING_%ld: node number %lu exceeds the mapping length %u\n", k, v,
                           length);
            ok = false;
            break;
        }
        // A number in the file is a place in the default mapping counted from 1, not a node
        // identifier; 0 is an empty slot and may repeat, while a node may stand only once.
        const uint32_t nodeId = v == 0 ? 0u : defaults.ids[v - 1];
        if (nodeId != 0 && present[nodeId]) {
            Console::Error("AgentMgr: AGENT_MAPPING_%ld: node %u stands twice\n", k, unsigned(nodeId));
            ok = false;
            break;
        }
        present[nodeId] = 1;
        mapping.ids.push_back(nodeId);
    }
    if (ok && mapping.ids.size() != length) {
        Console::Error("AgentMgr: AGENT_MAPPING_%ld: %u entries, expected %u\n", k, unsigned(mapping.ids.size()),
                       length);
        ok = false;
    }
    // With 3 nodes, length 5 and node v at default place v, "2 0 1 3 0" passes, while "2 0 1 0 0"
    // has the right length but lacks node 3. Clearing ok ends the loop at the first missing node.
    for (unsigned id = 1; ok && id <= nodes; ++id) {
        if (!present[id]) {
            Console::Error("AgentMgr: AGENT_MAPPING_%ld: node %u is missing\n", k, id);
            ok = false;
        }
    }

    if (ok)
        _loadedSeen[g] = 1;
    else
        _loadedFailedLines.push_back(line);
    if (g + 1 == groups)
        finishLoadedAgent();
    // A failed mapping costs its agent, not the rest of the state: the line is taken, the agent
    // is reported with all its failed lines once complete.
    return true;
}

void AgentMgr::finishLoadedAgent()
{
    const unsigned groups = unsigned(_loadedSeen.size());
    unsigned missing = 0;
    while (missing < groups && _loadedSeen[missing])
        ++missing;

    if (_loadedFailedLines.empty() && missing == groups) {
        _loadedMappings[0].isReference = true;
        // This replaces an agent still pending, so one whose AGENT_LASTOPERATOR line never came is
        // dropped here.
        _loadedAgent = std::make_unique<MatchingAgent>(*_holder, _loadedMappings);
        _loadedRejected = false;
    } else {
        if (!_loadedFailedLines.empty()) {
            std::string lines;
            for (unsigned line : _loadedFailedLines)
                lines += (lines.empty() ? "" : ", ") + std::to_string(line);
            Console::Error("AgentMgr: Agent not added to the population, its mapping lines failed (lines %s)\n",
                           lines.c_str());
        } else {
            Console::Error("AgentMgr: Agent not added to the population, its AGENT_MAPPING_%u line is missing\n",
                           missing + 1);
        }
        // A pending agent still waiting for its attribute lines would take the rejected one's.
        _loadedAgent.reset();
        _loadedRejected = true;
    }
    resetLoadedRecord();
}

void AgentMgr::resetLoadedRecord()
{
    _loadedSeen.assign(_holder->groupCount(), 0);
    _loadedFailedLines.clear();
}

MatchingAgent* AgentMgr::newAgent()
{
    if (_freeList.empty())
        return new MatchingAgent(*_holder, _holder->defaultMappings());
    MatchingAgent* agent = _freeList.back().release();
    _freeList.pop_back();
    // Only life is reset here; the caller must set whatever else should not carry over from the
    // agent's earlier use. The caller owns the agent until it stands in _agents or goes back
    // through deleteAgent.
    agent->life = 0;
    return agent;
}

void AgentMgr::deleteAgent(MatchingAgent* agent)
{
    // The free list owns the agent from here; a pointer left in _agents would have it deleted
    // twice.
    _freeList.emplace_back(agent);
}

void AgentMgr::Compact()
{
    _agents.erase(std::remove(_agents.begin(), _agents.end(), nullptr), _agents.end());
    // Each call also destroys at most one spare agent, so the free list shrinks step by step.
    if (!_freeList.empty())
        _freeList.pop_back();
}

void AgentMgr::Sort()
{
    std::sort(_agents.begin(), _agents.end(), MatchingAgentPtrCmp);
}

void AgentMgr::SortForDuplicateRemoval()
{
    std::sort(_agents.begin(), _agents.end(), MatchingAgentPtrHashCmp);
}

void AgentMgr::DropDuplicates()
{
    if (_agents.size() < 2)
        return;
    bool dropped = false;
    MatchingAgent* base = _agents[0];
    for (size_t i = 1; i < _agents.size(); ++i) {
        MatchingAgent* agent = _agents[i];
        // Relies on the order of SortForDuplicateRemoval: base is the first agent of a run of
        // equal scores. NaN differs from itself, so agents with a NaN score are kept.
        if (agent->getGlobalScore() != base->getGlobalScore()) {
            base = agent;
            continue;
        }
        if (compareHashes(agent, base) == 0) {
            _freeList.emplace_back(agent);
            _agents[i] = nullptr;
            dropped = true;
        }
    }
    if (dropped)
        Compact();
}

double AgentMgr::GetLambda(double fraction, double probability) const
{
    // Solves 1 - exp(-lambda * n * fraction) = probability, so that GetRandomAgentExp picks among
    // about the first n * fraction agents with that probability. 100 agents, fraction 0.1 and
    // probability 0.5 give 0.693 / 10 = 0.0693. The population must not be empty and probability
    // must stay below 1.
    return -std::log(1.0 - probability) / (double(_agents.size()) * fraction);
}

MatchingAgent* AgentMgr::GetRandomAgent(MTRand& rand) const
{
    if (_agents.empty())
        return nullptr;
    return _agents[rand.randInt(uint32_t(_agents.size() - 1))];
}

MatchingAgent* AgentMgr::GetRandomAgent(MTRand& rand, unsigned limit) const
{
    if (_agents.empty())
        return nullptr;
    // limit is an index bound, not a count, and is capped at the last index: 10 agents and limit
    // 50 give 9.
    return _agents[rand.randInt(std::min(uint32_t(_agents.size() - 1), uint32_t(limit)))];
}

MatchingAgent* AgentMgr::GetRandomAgentWeighted(MTRand& rand) const
{
    // A lower value weighs more: 10 and 30 give 1/10 and 1/30, so the first is drawn in 3 of 4
    // cases.
    return rouletteSelect(_agents, rand,
                          [this](size_t i) { return 1.0 / double(_agents[i]->getGlobalGEDRawFull()); });
}

MatchingAgent* AgentMgr::GetRandomAgentExp(MTRand& rand, double lambda) const
{
    // The weight depends on the place alone, so the list must be sorted for better agents to be
    // favoured. With lambda 0.693 each place weighs half the one before: three agents get about
    // 4/7, 2/7 and 1/7.
    return rouletteSelect(_agents, rand, [lambda](size_t i) { return lambda * std::exp(-lambda * double(i)); });
}
