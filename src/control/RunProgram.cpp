#include "control/RunProgram.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "control/CmdHelp.h"
#include "control/CmdlineParser.h"
#include "control/ProgramState.h"
#include "control/RunReport.h"
#include "evolution/Evolution.h"
#include "model/AgentMgr.h"
#include "precalc/MemoryEstimate.h"
#include "threads/PlatformSpecific.h"
#include "threads/Threading.h"
#include "util/Console.h"

namespace {

// Exit status of a run that ended but could not write a result file or its state file.
constexpr int EXIT_UNSAVED = 3;

// Arithmetic faults cannot be resumed from; report and end with the signal number.
void onSignal(int signal)
{
    char text[32];
    snprintf(text, sizeof(text), "Caught signal %d\n", signal);
    Console::WriteFromSignal(Console::Level::Error, text);
    _exit(signal);
}

// Initialises the run and makes its rounds; the exit status. `rounds` is set once the rounds begin.
int run(ProgramState& state, Evo& evo, AgentMgr& mgr, RunReport& report, bool& rounds, RunHooks* hooks)
{
    const bool started = state.Init(evo);
    if (!started)
        Console::Error("Something isn't right, exiting. Re-check your settings.\n");
    if (hooks ? !hooks->afterStart(state, evo, mgr, started) : !started)
        return 1;
    const std::vector<MatchingAgent*>& agents = mgr.agents();
    Console::Info("Doing some evolution...\n");
    rounds = true;
    // Alone, the run stops before a round once interrupted; with hooks they decide after each round.
    for (uint32_t round = 1; hooks || !ProgramState::_mustQuit; ++round) {
        report.CountRound(!state.NextIteration(), agents);
        evo.Update();
        state.AutosaveIfDue();
        const double elapsed = state.GetSearchSeconds();
        RunReport::PreparePairSums(agents, state._pool);
        report.PrintRound(state._iteration, agents, elapsed,
                          RunReport::TimeLeft(state._userSettings, state._iteration - state._iterationAtStart, elapsed));
        if (state._iteration % 10 == 0)
            report.PrintStatistics(state._iteration, RunReport::RanksFor(agents.size()), evo);
        const bool done = state.IsDone();
        if (done)
            Console::Info("Done, abort criterion reached after %u iterations.\n", state._iteration);
        if (hooks ? hooks->endOfRound(round, done || ProgramState::_mustQuit) : done)
            break;
    }
    if (state._iteration % 10 != 0)
        report.PrintStatistics(state._iteration, RunReport::RanksFor(agents.size()), evo);
    if (hooks)
        hooks->beforeFinalSave();
    // The run is over either way; a result or state file that could not be written is no success.
    return state.Shutdown() ? 0 : EXIT_UNSAVED;
}

} // namespace

int runProgram(int argc, char** argv, RunHooks* hooks)
{
    CmdlineParser parser(argc, argv);
    const std::string program = basename(argv[0]);
    switch (parser.Wanted()) {
    case CmdlineParser::Request::Help:
        Console::Write(Console::Level::Info, CmdHelp::Full(program, hooks ? hooks->optionHelp() : ""));
        return 0;
    case CmdlineParser::Request::Version:
        Console::Write(Console::Level::Info, CmdHelp::Version(program));
        return 0;
    case CmdlineParser::Request::Run:
        break;
    }
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd))) {
        // A directory removed under the run: relative file names would lead nowhere. The exit
        // status is the system's error number, as it has always been; the line says why.
        const int error = errno;
        Console::Error("Error: the current working directory cannot be read (%s)\n", strerror(error));
        return error;
    }
    // Whole lines reach a pipe or file even when the run is killed; the interrupt handler
    // writes past stdio, so buffered lines would otherwise appear after its message.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    Console::Info("The current working directory is %s \n", cwd);
    if (argc < 2) {
        Console::Info("%s -- Builtin help:", KORVEL_NAME);
        CmdHelp::Print();
        return 0;
    }
    signal(SIGFPE, onSignal);
    ReserveEmergencyAddressSpace();
    RunReport report;

    ThreadPool pool;
    ProgramState state(&pool);
    if (hooks)
        hooks->beforeCommandLine(state);
    if (!parser.Apply(state) || (hooks && !hooks->afterCommandLine(state))) {
        Console::Error("Run the program with no parameters for a quick help.\n\n");
        return 2;
    }

    int status = 0;
    Evo evo(state._dataHolder, &pool);
    AgentMgr mgr(state._dataHolder);
    evo.Link(mgr);
    bool rounds = false;
    try {
        status = run(state, evo, mgr, report, rounds, hooks);
    } catch (const std::bad_alloc&) {
        ReleaseEmergencyAddressSpace();
        // Nothing is saved now: a save needs memory too, and the files of the last save stay.
        const char* what = rounds                      ? "making a round"
                           : !state._dataHolder.ready() ? "preparing the tables"
                                                      : "building the initial population";
        const MemoryEstimate need = MemoryEstimate::Of(state._registry, state._userSettings);
        Console::Error("KORVEL: ERROR: out of memory while %s. This run needs about %.1f GiB (tables %.1f GiB, "
                       "%.0f agents of %.1f MiB); %.1f GiB are available. The files of the last save are kept.\n",
                       what, need.total() / GIB, need.tables / GIB, need.agents, need.perAgent / MIB,
                       GetAvailableMemoryBytes() / GIB);
        status = 1;
    }
    evo.Unlink();
    return status;
}
