#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "control/RunProgram.h"

class MpiLink;

// A run of K islands (korvel-mpi under mpirun): each a whole population on its own process,
// seeded with the seed plus its number (islandSeed). Every R rounds each island sends copies of
// its M best agents, as state-file agent lines, to the next island of the ring and adds those it
// receives; after every round the islands agree whether to stop, so that all stop after the same
// round.
// At the end island 0 takes the best agent of every island and writes the result files; every
// island saves its own state file, the save name with its number (islandFileName).
class IslandRing : public RunHooks {
public:
    explicit IslandRing(MpiLink& link) : _link(link) {}

    // Takes "--migrate R M" out of the arguments; false, with a message, when it is malformed.
    bool takeOptions(int argc, char** argv, std::vector<char*>& rest);
    // The seed of an island of a seeded run (seed != 0): seed + island, but counted past the
    // largest seed on from 1, so that no island of a ring of fewer than 2^32 - 1 gets 0 (a clock
    // seed) or the seed of another. A seed of 0 stays 0.
    static unsigned islandSeed(unsigned seed, int island);
    // "run.state" -> "run.3.state"; a name without the ".state" ending gets ".3" appended.
    static std::string islandFileName(const std::string& name, int island);
    // An island failed or was killed: the run ended without it.
    bool failed() const { return _failed; }

    void beforeCommandLine(ProgramState& state) override;
    bool afterCommandLine(ProgramState& state) override;
    bool afterStart(ProgramState& state, Evo& evo, AgentMgr& mgr, bool started) override;
    bool endOfRound(uint32_t round, bool stopHere) override;
    void beforeFinalSave() override;
    std::string optionHelp() const override;

private:
    // The best agents first: scores every agent and sorts the population.
    void _rank();
    // The agent lines of the first count agents.
    std::string _agentLines(unsigned count) const;
    // Adds the agents of a text of agent lines; returns how many were added.
    unsigned _addAgents(const std::string& lines, std::string& scores);
    void _migrate();
    // Island 0 says the settings lines that the islands held at their start: once a line that
    // every island has, with the island named a line that only some have. False when an island
    // was lost.
    bool _sayStartLines(const std::vector<std::string>& mine);
    // Reports the island the link lost and marks the run failed.
    void _lost(const char* during);

    MpiLink& _link;
    unsigned _every = 0;
    unsigned _count = 0;
    bool _failed = false;
    ProgramState* _state = nullptr;
    Evo* _evo = nullptr;
    AgentMgr* _mgr = nullptr;
};
