#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

// Arithmetic faults cannot be resumed from; report and end with the signal number.
static void onSignal(int signal)
{
    fprintf(stderr, "Caught signal %d\n", signal);
    fflush(stdout);
    _exit(signal);
}

// Initialises the run and makes its rounds; the exit status. `rounds` is set once the rounds begin.
static int run(ProgramState& state, Evo& evo, AgentMgr& mgr, RunReport& report, bool& rounds)
{
    if (!state.Init(evo)) {
        puts("Something isn't right, exiting. Re-check your settings.");
        return 1;
    }
    const std::vector<MatchingAgent*>& agents = mgr._agents;
    puts("Doing some evolution...");
    rounds = true;
    while (!ProgramState::_mustQuit) {
        if (!state.NextIteration())
            report.CountImprovement(agents);
        evo.Update();
        report.PrintRound(state._iteration, agents);
        if (state._iteration % 10 == 0)
            report.PrintStatistics(state._iteration, RunReport::RanksFor(agents.size()), evo);
        if (state.IsDone()) {
            printf("Done, abort criterion reached after %u iterations.\n", state._iteration);
            break;
        }
    }
    if (state._iteration % 10 != 0)
        report.PrintStatistics(state._iteration, RunReport::RanksFor(agents.size()), evo);
    state.Shutdown();
    return 0;
}

int main(int argc, char** argv)
{
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return errno;
    // Whole lines reach a pipe or file even when the run is killed; the interrupt handler
    // writes past stdio, so buffered lines would otherwise appear after its message.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    printf("The current working directory is %s \n", cwd);
    if (argc < 2) {
        printf("%s -- Builtin help:", KORVEL_NAME);
        CmdHelp::Print();
        return 0;
    }
    signal(SIGFPE, onSignal);
    RunReport report;

    ThreadPool pool;
    ProgramState state(&pool);
    CmdlineParser parser(argc, argv);
    if (!parser.Apply(state)) {
        puts("Run the program with no parameters for a quick help.\n");
        return 2;
    }

    int status = 0;
    Evo evo(state._dataHolder, &pool);
    AgentMgr mgr(state._dataHolder);
    evo.Link(mgr);
    bool rounds = false;
    try {
        status = run(state, evo, mgr, report, rounds);
    } catch (const std::bad_alloc&) {
        // Nothing is saved now: a save needs memory too, and the files of the last save stay.
        const char* what = rounds                      ? "making a round"
                           : !state._dataHolder.ready ? "preparing the tables"
                                                      : "building the initial population";
        const MemoryEstimate need = MemoryEstimate::Of(state._registry, state._userSettings);
        printf("KORVEL: ERROR: out of memory while %s. This run needs about %.1f GiB (tables %.1f GiB, "
               "%.0f agents of %.1f MiB); %.1f GiB are available. The files of the last save are kept.\n",
               what, need.total() / GIB, need.tables / GIB, need.agents, need.perAgent / MIB,
               GetAvailableMemoryBytes() / GIB);
        status = 1;
    }
    evo.Unlink();
    return status;
}
