#pragma once
#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "config/StateWriter.h"
#include "config/UserSettings.h"
#include "control/Logger.h"
#include "control/SettingSources.h"
#include "input/ProteinHolder.h"
#include "precalc/DataHolder.h"

class IProblemSolver;
struct RunResults;
class ThreadPool;

// The one object that holds a run together: registry, precalculated data, settings,
// progress counters, state-command lists and the statistics log.
class ProgramState : public StateWriter {
public:
    explicit ProgramState(ThreadPool* pool);

    bool Init(IProblemSolver& solver);
    bool Prepare();
    bool NextIteration();
    // Saves results and state when the autosave interval has passed. Called after a round, so
    // that the file holds the population of the rounds its ITERATIONS line counts.
    void AutosaveIfDue();
    bool IsDone() const;
    uint32_t GetRunningTime() const;
    // Wall seconds since the search began (the clock of --maxsecs, finer).
    double GetSearchSeconds() const;
    // Closes the log and writes the final results and state; false when a file could not be written.
    bool Shutdown();
    static void HookSignals();
    static void onInterrupt(int signal);

    // Persistence.
    // Writes the result files and the state; false when one of them could not be written.
    bool SaveData();
    bool SaveState(const std::string& file);
    bool Load(const std::string& file);

    // State command language.
    bool execOneLine(const std::string& line);
    bool execCommand(const std::string& name, const std::string& args);
    void AddCmd(const std::string& name, const std::string& args, bool pre) override;
    void addToManualList(const std::string& line);
    bool HandleCommandlineCmd(const std::string& text);
    // Whether the settings give the final score a term: a weight above 0, weightSeqSim only with
    // a similarity list (lists). False, with the message, otherwise.
    static bool HasFinalWeight(const AlgorithmSettings& s, bool lists);
    // HasFinalWeight of the settings that preparation will apply: the -c values over the
    // options' and the defaults. For a new run, whose settings no state file changes.
    bool CheckCommandLineWeights(bool lists) const;
    // Applies the command line's -c values of the keys that decide how networks are read
    // (forceUndirectedEdges), before the command line's readers run; every -c value is applied
    // again at preparation.
    void ApplyCommandLineReadSettings();
    // Group-count setup shared by --grnum and GRPNUM. The count is set once: the same count
    // again (a resume that repeats the command line's input) changes nothing, another one is
    // refused with a message that starts with what. Records the GRPNUM line.
    bool SetupGroupCount(unsigned n, const std::string& what);
    // Names the groups (--groups, GRPNAMES): as many names as groups, each one word of printable
    // characters and unique; the same names again change nothing. False, with a message that
    // starts with what, otherwise.
    bool SetGroupNames(const std::vector<std::string>& names, const std::string& what);

    // The registry's readers, refused once the data are prepared; each records its
    // state-command line on success.
    bool ReadNetwork(const std::string& file);
    bool ReadNetworkSIF(const std::string& file, unsigned group);
    bool ReadNetworkEdgelist(const std::string& file, unsigned group);
    bool ReadNetworkGW(const std::string& file, unsigned group);
    bool ReadGraphletSigs(const std::string& file, unsigned group);
    bool ReadBLASTMatrix(unsigned a, unsigned b, const std::string& file);
    bool ReadSeqSimData(unsigned pairIdx, const std::string& file, unsigned firstGroup,
                        unsigned format = UserSettings::SIMILARITY_LIST);
    // Registers the similarity file of the pair (lo, hi), lo < hi, whose first column holds
    // proteins of firstGroup, and records its "SEQSIM lo hi first file" line ("BLASTTAB ..." for a
    // BLAST tabular report).
    bool RegisterSeqSim(unsigned lo, unsigned hi, unsigned firstGroup, const std::string& file,
                        unsigned format = UserSettings::SIMILARITY_LIST);

    static const std::string CommandGRPNUM, CommandGRPNAMES, CommandGRSIGS, CommandNTW, CommandNTWEDGELIST,
        CommandNTWSIF, CommandNTWGW, CommandBLASTMTX, CommandPREPARE, CommandITERATIONS, CommandRUNTIMESECS,
        CommandSEQSIM, CommandBLASTTAB;

    // Declared in this order: the registry and the data holder keep a reference to the settings.
    UserSettings _userSettings;
    ProteinHolder _registry;
    DataHolder _dataHolder;
    uint32_t _iteration = 0;
    int64_t _startTime = 0;
    // The construction of the state (before any input is read) and the start of the search.
    std::chrono::steady_clock::time_point _created = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point _searchStart = _created;
    uint64_t _sameCount = 0;
    double _bestScore = 9999999.0;
    uint32_t _iterationAtStart = 0;
    uint32_t _runtimeSecsBefore = 0;
    uint32_t _lastAutosaveSecs = 0;
    // 1-based number of the state-file line that Load is executing, 0 outside Load; passed to
    // the solver, which names the lines of an agent it rejects.
    uint32_t _loadLine = 0;
    IProblemSolver* _solver = nullptr;
    std::list<std::string> _postCommands;
    std::list<std::string> _preCommands;
    std::ostream* _saveOut = nullptr;  // the state file being written, for the solver's lines
    std::list<std::string> _manualList;
    std::list<std::string> _cmdlineSettings;
    SettingSources _settingSources;
    Logger _logger;
    ThreadPool* _pool;
    // A process that is one of several writes no result files, and may keep its state in a
    // file of its own instead of the save name.
    bool _writesResults = true;
    std::string _stateFileName;

    static volatile sig_atomic_t _mustQuit;
    static volatile sig_atomic_t _isSaving;

private:
    // Applies one -c setting ("key value") to settings, or nothing when onlyKey names another
    // key; false for a key or value that unserialize refuses.
    static bool applySetting(UserSettings& settings, const std::string& text, const char* onlyKey = nullptr);
    using StateCommandHandler = bool (ProgramState::*)(const std::string& args);
    struct StateCommand {
        const char* name;
        StateCommandHandler handler;
    };
    static const StateCommand stateCommands[];

    bool cmdGrpnum(const std::string& args);
    bool cmdGrpnames(const std::string& args);
    bool cmdGrsigs(const std::string& args);
    bool cmdNtw(const std::string& args);
    bool cmdNtwsif(const std::string& args);
    bool cmdNtwedgelist(const std::string& args);
    bool cmdNtwgw(const std::string& args);
    bool cmdBlastmtx(const std::string& args);
    bool cmdPrepare(const std::string& args);
    bool cmdV(const std::string& args);
    bool cmdIterations(const std::string& args);
    bool cmdRuntimesecs(const std::string& args);
    bool cmdSeqsim(const std::string& args);
    bool cmdBlasttab(const std::string& args);

    bool _prepareTried = false;

    // Writes one result file through a temporary that replaces the old file only when complete.
    bool writeResultFile(const std::string& name, const char* message, const RunResults& run,
                          const std::function<void(const RunResults&, std::ostream&)>& writer);
    // False, with a message, once the data are prepared: input and settings are frozen then.
    bool inputStillOpen(const char* what) const;
    // The group index of a state command: the whole field a number below groupCount. False,
    // with a message, otherwise.
    bool groupIndex(const std::string& field, const char* what, unsigned& group) const;
    // "group file" commands (GRSIGS, NTWSIF, NTWEDGELIST, NTWGW).
    bool execGroupFileCommand(const std::string& args, const std::string& command,
                               bool (ProgramState::*reader)(const std::string&, unsigned));
    // "lo hi first file" commands (SEQSIM, BLASTTAB).
    bool execPairListCommand(const std::string& args, const std::string& command, unsigned format);
};
