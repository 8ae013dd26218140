/*
 * Runs a state from start to end. Init resumes a state file or prepares a fresh run, opens the log
 * and hands the solver its round and deadline. Then NextIteration logs and counts a round,
 * AutosaveIfDue saves at intervals and IsDone tests the limits, all from the same round counter,
 * start times and best score; Shutdown closes the log and saves. Prepare must have succeeded
 * before the solver is initialised, which Init ensures through the data holder's ready state. An
 * interrupt merely sets a flag at first, so that the run can still be saved.
 */
#include "control/ProgramState.h"

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "config/SettingsTable.h"
#include "evolution/AlgoBase.h"
#include "model/MatchingAgent.h"
#include "precalc/MemoryEstimate.h"
#include "threads/PlatformSpecific.h"
#include "threads/Threading.h"
#include "util/Console.h"
#include "util/tools.h"

// The run's lifecycle: construction, start (resume or fresh preparation), rounds, end and the
// interrupt signal. The state file is ProgramStateFile.cpp, the command language
// ProgramStateCommands.cpp.

volatile sig_atomic_t ProgramState::_mustQuit = 0;
// While this is nonzero, onInterrupt does not force the exit, so a repeated Ctrl-C cannot cut a
// save short.
volatile sig_atomic_t ProgramState::_isSaving = 0;

ProgramState::ProgramState(ThreadPool* pool)
    : _userSettings(), _registry(_userSettings), _dataHolder(_userSettings), _pool(pool)
{
    _dataHolder.setPool(pool);
}

bool ProgramState::Init(IProblemSolver& solver)
{
    _solver = &solver;
    HookSignals();
    if (_pool)
        _pool->start(uint64_t(_userSettings.threadCount));

    const std::string& resume = _userSettings.resumeFile;
    if (!resume.empty()) {
        if (Load(resume)) {
            if (!_userSettings.acceptEmpty && _solver->IsEmpty()) {
                Console::Error("Error: Empty state (use --accept-empty to load it anyway if this is intended)\n");
                return false;
            }
            Console::Info("=== Loaded state ===\n");
        } else {
            // --create starts afresh only for a file that is not there: one that exists but
            // could not be read would otherwise be overwritten by the new run.
            struct stat st;
            // Loading has failed at this point; whether the file exists separates a damaged or
            // unsuitable state, which is kept, from a missing one, which --create may replace by a
            // new run.
            const bool exists = stat(resume.c_str(), &st) == 0;
            if (exists && _userSettings.createState) {
                Console::Error("Error: State file '%s' exists but could not be loaded; not replacing it with a new "
                               "state\n",
                               resume.c_str());
                return false;
            }
            if (exists) {
                Console::Error("Error: --resume specified, but state file '%s' could not be resumed; it is left as it "
                               "is: mend what the lines above name and run again\n",
                               resume.c_str());
                return false;
            }
            if (!_userSettings.createState) {
                Console::Error("Error: --resume specified, but failed to load state (use --create to override)\n");
                return false;
            }
            Console::Info("=== Creating new state ===\n");
        }
    }

    // Loading a state can already have built the tables; then the preparation is skipped.
    if (!_dataHolder.ready()) {
        if (!Prepare()) {
            Console::Error("ERROR: ProgramState::Prepare() failed!\n");
            return false;
        }
        Console::Info("State prepared and ready to go!\n");
    }

    if (_userSettings.logInterval == 0 || _userSettings.logFile.empty()) {
        Console::Info("Logging disabled.\n");
    } else if (_logger.open(_userSettings.logFile, true, _userSettings.groupCount, _userSettings.logInterval)) {
        Console::Info("Opened log file '%s', logging every %u iterations.\n", _userSettings.logFile.c_str(),
                      _userSettings.logInterval);
    } else {
        Console::Warning("WARNING: Failed to open log file '%s'\n", _userSettings.logFile.c_str());
    }

    // Taken after the preparation so that its time is not charged to --maxsecs. The steady clock
    // keeps the deadline unaffected when the system time is changed.
    _searchStart = std::chrono::steady_clock::now();
    Console::Info("Preparation took %.1f s; the search starts now (--maxsecs counts from here).\n",
                  std::chrono::duration<double>(_searchStart - _created).count());
    _startTime = int64_t(time(nullptr));
    // The limit of --maxiter counts from here: a run resumed at round 500 with --maxiter 100 ends
    // at round 600.
    _iterationAtStart = _iteration;
    _solver->setRound(_iteration);
    if (_userSettings.maxSeconds != 0)
        _solver->setDeadline(_searchStart + std::chrono::seconds(_userSettings.maxSeconds));
    _solver->Init();
    return true;
}

bool ProgramState::applySetting(UserSettings& settings, const std::string& text, const char* onlyKey)
{
    std::string key, value;
    splitString(text, key, value);
    // A setting other than onlyKey is skipped and reported as success, so that the caller's loop
    // goes on; a null onlyKey lets all of them through.
    if (onlyKey && key != onlyKey)
        return true;
    return settings.unserialize(key, value);
}

bool ProgramState::Prepare()
{
    // A state file may carry a second PREPARE line; the tables are built only once.
    if (_dataHolder.ready())
        return true;
    // A failed attempt may leave the registry half-numbered; it is never repeated.
    if (_prepareTried)
        return false;
    // Set before any work, so that each way of failing below also blocks a second attempt.
    _prepareTried = true;
    if (_userSettings.groupCount == 0) {
        Console::Error("ProgramState: No groups to align; set them with --grnum and --groups (or resume a state file "
                       "that does)\n");
        return false;
    }
    // Applied after a state file was loaded and before CheckAndApply, so the command line wins
    // over the saved values and the result is checked as a whole.
    for (const std::string& text : _cmdlineSettings)
        if (!applySetting(_userSettings, text)) {
            Console::Error("ProgramState: Unknown command-line setting: \"%s\"\n", text.c_str());
            return false;
        }
    std::string warnings;
    const bool sane = _userSettings.CheckAndApply(&warnings);
    if (!warnings.empty())
        _settingSources.sayFromStart(warnings);
    if (!sane) {
        Console::Error("!! Settings check failed, settings are not sane and will cause problems.\n");
        return false;
    }
    for (const char* key : {"weightSeqSim", "pairWeightSeqSim"})
        _settingSources.reportUnused(*SettingsTable::find(key), _userSettings,
                                     "there is no similarity list (--seqsim or --blast-tab)");
    _settingSources.reportUnused(*SettingsTable::find("sharePositionScores"), _userSettings,
                                 "releasePositionScores=1 gives the position scores back instead");
    // Without a similarity list, weightSeqSim is 0 by now.
    if (!HasFinalWeight(_userSettings, true)) {
        // A resumed run takes its weights from the state file, with the -c settings over them.
        if (_loadLine != 0)
            Console::Error("ProgramState: on a resume the -c settings apply over the state file's weights; give one "
                           "of them a value above 0 with -c (for example -c weightGED=1)\n");
        return false;
    }
    _dataHolder.setHolder(&_registry);
    // Only said when it matters, so that the console of every other run reads as before.
    const MemoryEstimate need = MemoryEstimate::Of(_registry, _userSettings);
    const double available = GetAvailableMemoryBytes();
    // A result of 0 or less is taken as unknown and gives no warning. The warning does not stop
    // the run.
    if (available > 0 && need.total() > available)
        Console::Warning(
            "ProgramState: WARNING: this run needs about %.1f GiB (tables %.1f GiB, %.0f agents of %.1f MiB), "
            "%.1f GiB are available\n",
            need.total() / GIB, need.tables / GIB, need.agents, need.perAgent / MIB, available / GIB);
    // The registry comes first, and the tables are not calculated if it fails.
    if (!_registry.Prepare() || !_dataHolder.Precalc())
        return false;
    // Recorded after success alone, so a failed preparation leaves no PREPARE entry.
    addToManualList(CommandPREPARE);
    return true;
}

bool ProgramState::HasFinalWeight(const AlgorithmSettings& s, bool lists)
{
    // The final pair score is the mean of the terms whose weight is above 0: with none it is 0/0.
    if (s.weightPairsum > 0 || s.weightGED > 0 || s.weightGraphlets > 0 || s.weightNodeDist > 0 ||
        (lists && s.weightSeqSim > 0))
        return true;
    Console::Error("ProgramState: All final-score weights (weightPairsum, weightGED, weightGraphlets, weightNodeDist, "
                   "weightSeqSim) are 0; at least one must be above 0 (weightSeqSim counts only with a similarity "
                   "list: --seqsim or --blast-tab)\n");
    return false;
}

bool ProgramState::CheckCommandLineWeights(bool lists) const
{
    // The values were checked when the command line was taken.
    UserSettings s = _userSettings;
    // Works on a copy: the settings are tried early for the weight check, while the real ones stay
    // untouched until Prepare applies them.
    for (const std::string& text : _cmdlineSettings)
        applySetting(s, text);
    return HasFinalWeight(s, lists);
}

void ProgramState::ApplyCommandLineReadSettings()
{
    for (const std::string& text : _cmdlineSettings)
        applySetting(_userSettings, text, "forceUndirectedEdges");
}

bool ProgramState::NextIteration()
{
    // Logged before the counter moves, so the line carries the number of the round just finished.
    if (_logger.due(_iteration) && _solver && !_solver->IsEmpty())
        _logger.log(_iteration, _runtimeSecsBefore + GetRunningTime(), *_solver->getBestAgent());
    ++_iteration;
    if (_solver)
        _solver->setRound(_iteration);
    bool same = true;
    if (_solver && !_solver->IsEmpty()) {
        const double s = _solver->getBestAgent()->getGlobalScore();
        // Lower scores are better, and an equal one is no improvement: after 0.50, a round with
        // 0.50 raises _sameCount, one with 0.49 resets it to 0.
        if (s < _bestScore) {
            _bestScore = s;
            _sameCount = 0;
            same = false;
        }
    }
    if (same)
        ++_sameCount;
    return same;
}

void ProgramState::AutosaveIfDue()
{
    if (_userSettings.autosaveSeconds == 0)
        return;
    const uint32_t e = GetRunningTime();
    // With 300 seconds and the last save at 0, 299 is too early; a check at 305 saves, and the
    // next is due from 605. The time e was read before saving, so a slow save counts towards the
    // next interval.
    if (e - _lastAutosaveSecs >= uint32_t(_userSettings.autosaveSeconds)) {
        SaveData();
        _lastAutosaveSecs = e;
    }
}

bool ProgramState::IsDone() const
{
    const UserSettings& s = _userSettings;
    // A limit of 0 means none. Whole seconds are compared with "greater than", so --maxsecs 60 is
    // met here at 61; the solver has the exact deadline from Init.
    if (s.maxSeconds != 0 && GetRunningTime() > uint32_t(s.maxSeconds))
        return true;
    if (s.maxIterations != 0 && _iteration - _iterationAtStart >= uint32_t(s.maxIterations))
        return true;
    if (s.maxSameIterations != 0 && _solver && _sameCount >= uint64_t(uint32_t(s.maxSameIterations)))
        return true;
    return false;
}

double ProgramState::GetSearchSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - _searchStart).count();
}

uint32_t ProgramState::GetRunningTime() const
{
    // Wall-clock seconds since Init, subtracted as unsigned 32-bit numbers, so the difference
    // stays right across a wrap of the truncated time.
    return uint32_t(time(nullptr)) - uint32_t(_startTime);
}

bool ProgramState::Shutdown()
{
    Console::Info("ProgramState: Shutdown...\n");
    _logger.close();
    // The outcome of the save is kept and returned, so the caller can tell that the state was not
    // written.
    const bool saved = SaveData();
    Console::Info("ProgramState: Shutdown complete.\n");
    return saved;
}

void ProgramState::HookSignals()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    // Restart interrupted reads and writes: a save in progress must not fail on EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}

void ProgramState::onInterrupt(int signal)
{
    if (signal != SIGINT)
        return;
    // The first interrupt asks for an orderly end by setting the flag. A second one goes on to the
    // forced exit below, unless a save is running, when it just repeats the message.
    if (!_mustQuit || _isSaving) {
        _mustQuit = 1;
        Console::WriteFromSignal(Console::Level::Info, "Caught exit signal... going to save state.\n");
        return;
    }
    Console::WriteFromSignal(Console::Level::Info, "Exit forced, state not saved, bye!\n");
    raise(SIGTERM);
    // Reached if SIGTERM is ignored or handled and so did not end the process; _exit leaves
    // without running exit handlers or flushing stdio buffers.
    _exit(2);
}
