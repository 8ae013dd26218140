#pragma once
#include <cstdint>
#include <string>

class AgentMgr;
class Evo;
class ProgramState;

// What a run of several cooperating processes adds to the run of one: each call comes at a fixed
// point of runProgram, and a plain run has none.
class RunHooks {
public:
    // Before the command line is taken.
    virtual void beforeCommandLine(ProgramState& state) = 0;
    // After the command line; false ends the program with status 2.
    virtual bool afterCommandLine(ProgramState& state) = 0;
    // After the start (resume or preparation and the initial population); started says whether
    // it succeeded here. False ends the program with status 1, before any round.
    virtual bool afterStart(ProgramState& state, Evo& evo, AgentMgr& mgr, bool started) = 0;
    // After each round (1 for the first of this start) with whether this process would stop now;
    // true ends the rounds.
    virtual bool endOfRound(uint32_t round, bool stopHere) = 0;
    // After the last round, before the final save.
    virtual void beforeFinalSave() = 0;
    // The --help lines of the options that the hooks take themselves.
    virtual std::string optionHelp() const = 0;

protected:
    ~RunHooks() = default;
};

// The whole program behind main: parses the command line, starts or resumes the run, makes its
// rounds and saves; returns the exit status.
int runProgram(int argc, char** argv, RunHooks* hooks);
