#include "control/ProgramState.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "control/ResultPrinter.h"
#include "control/SafeFileWriter.h"
#include "util/tools.h"
#include "evolution/AlgoBase.h"
#include "model/MatchingAgent.h"
#include "precalc/MemoryEstimate.h"
#include "threads/PlatformSpecific.h"
#include "threads/Threading.h"

const std::string ProgramState::CommandGRPNUM = "GRPNUM";
const std::string ProgramState::CommandGRPNAMES = "GRPNAMES";
const std::string ProgramState::CommandGRSIGS = "GRSIGS";
const std::string ProgramState::CommandNTW = "NTW";
const std::string ProgramState::CommandNTWEDGELIST = "NTWEDGELIST";
const std::string ProgramState::CommandNTWSIF = "NTWSIF";
const std::string ProgramState::CommandBLASTMTX = "BLASTMTX";
const std::string ProgramState::CommandPREPARE = "PREPARE";
const std::string ProgramState::CommandITERATIONS = "ITERATIONS";
const std::string ProgramState::CommandRUNTIMESECS = "RUNTIMESECS";
const std::string ProgramState::CommandSEQSIM = "SEQSIM";

ProgramState* ProgramState::_instance = nullptr;
volatile sig_atomic_t ProgramState::_mustQuit = 0;
volatile sig_atomic_t ProgramState::_isSaving = 0;

const StateCommandEntry internalVars[] = {
    {"GRPNUM", ProgramState::_Cmd_GRPNUM},
    {"GRPNAMES", ProgramState::_Cmd_GRPNAMES},
    {"GRSIGS", ProgramState::_Cmd_GRSIGS},
    {"NTW", ProgramState::_Cmd_NTW},
    {"NTWSIF", ProgramState::_Cmd_NTWSIF},
    {"NTWEDGELIST", ProgramState::_Cmd_NTWEDGELIST},
    {"BLASTMTX", ProgramState::_Cmd_BLASTMTX},
    {"PREPARE", ProgramState::_Cmd_PREPARE},
    {"V", ProgramState::_Cmd_V},
    {"ITERATIONS", ProgramState::_Cmd_ITERATIONS},
    {"RUNTIMESECS", ProgramState::_Cmd_RUNTIMESECS},
    {"SEQSIM", ProgramState::_Cmd_SEQSIM},
    {nullptr, nullptr},
};

namespace {

const unsigned MAX_GROUPS = 32;

long toNumber(const std::string& text)
{
    return strtol(text.c_str(), nullptr, 10);
}

void writeSignalSafe(const char* text)
{
    size_t n = strlen(text);
    while (n > 0) {
        const ssize_t w = write(STDOUT_FILENO, text, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text += w;
        n -= size_t(w);
    }
}

} // namespace

// The registry and the data holder keep a reference to the settings, which are constructed
// after them; only the reference is taken here.
const UserSettings& ProgramState::_SettingsRef(ProgramState* self)
{
    return self->_userSettings;
}

ProgramState::ProgramState(ThreadPool* pool)
    : ProteinHolder(_SettingsRef(this)), _dataHolder(_SettingsRef(this)), _userSettings(),
      _pool(pool)
{
    _instance = this;
    _dataHolder.pool = pool;
}

ProgramState::~ProgramState()
{
    _instance = nullptr;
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
                printf("Error: Empty state (use --accept-empty to load it anyway if this is intended)\n");
                return false;
            }
            printf("=== Loaded state ===\n");
        } else if (_userSettings.createState) {
            // --create starts afresh only for a file that is not there: one that exists but
            // could not be read would otherwise be overwritten by the new run.
            struct stat st;
            if (stat(resume.c_str(), &st) == 0) {
                printf("Error: State file '%s' exists but could not be loaded; not replacing it with a new "
                       "state\n",
                       resume.c_str());
                return false;
            }
            printf("=== Creating new state ===\n");
        } else {
            printf("Error: --resume specified, but failed to load state (use --create to override)\n");
            return false;
        }
    }

    if (!_dataHolder.ready) {
        if (!Prepare()) {
            printf("ERROR: ProgramState::Prepare() failed!\n");
            return false;
        }
        printf("State prepared and ready to go!\n");
    }

    if (_userSettings.logInterval == 0 || _userSettings.logFile.empty()) {
        printf("Logging disabled.\n");
    } else if (_logger.open(_userSettings.logFile, true, _userSettings.groupCount, _userSettings.logInterval)) {
        printf("Opened log file '%s', logging every %u iterations.\n", _userSettings.logFile.c_str(),
               _userSettings.logInterval);
    } else {
        printf("WARNING: Failed to open log file '%s'\n", _userSettings.logFile.c_str());
    }

    _startTime = int64_t(time(nullptr));
    _iterationAtStart = _iteration;
    _solver->Init();
    return true;
}

bool ProgramState::Prepare()
{
    // A state file may carry a second PREPARE line; the tables are built only once.
    if (_dataHolder.ready)
        return true;
    // A failed attempt may leave the registry half-numbered; it is never repeated.
    if (_prepareTried)
        return false;
    _prepareTried = true;
    if (_userSettings.groupCount == 0) {
        printf("ProgramState: No groups to align; set them with --grnum and --groups (or resume a state file "
               "that does)\n");
        return false;
    }
    for (const std::string& text : _cmdlineSettings) {
        std::string key, value;
        splitString(text, key, value);
        if (!_userSettings.unserialize(key, value)) {
            printf("ProgramState: Unknown command-line setting: \"%s\"\n", text.c_str());
            return false;
        }
    }
    if (!_userSettings.CheckAndApply()) {
        printf("!! Settings check failed, settings are not sane and will cause problems.\n");
        return false;
    }
    const UserSettings& s = _userSettings;
    // The final pair score is the mean of the terms whose weight is above 0: with none it is 0/0.
    if (!(s.weightPairsum > 0 || s.weightGED > 0 || s.weightGraphlets > 0 || s.weightNodeDist > 0 ||
          s.weightSeqSim > 0)) {
        printf("ProgramState: All final-score weights (weightPairsum, weightGED, weightGraphlets, weightNodeDist, "
               "weightSeqSim) are 0; at least one must be above 0 (weightSeqSim counts only with a --seqsim "
               "list)\n");
        return false;
    }
    if (s.maxAgents == 0) {
        printf("ProgramState: maxAgents is 0; the population needs at least one agent\n");
        return false;
    }
    _dataHolder.holder = this;
    // Only said when it matters, so that the console of every other run reads as before.
    const MemoryEstimate need = MemoryEstimate::Of(*this, _userSettings);
    const double available = GetAvailableMemoryBytes();
    if (available > 0 && need.total() > available)
        printf("ProgramState: WARNING: this run needs about %.1f GiB (tables %.1f GiB, %.0f agents of %.1f MiB), "
               "%.1f GiB are available\n",
               need.total() / GIB, need.tables / GIB, need.agents, need.perAgent / MIB, available / GIB);
    if (!ProteinHolder::Prepare() || !_dataHolder.Precalc())
        return false;
    _AddToManualList(CommandPREPARE);
    return true;
}

bool ProgramState::NextIteration()
{
    if (_logger.due(_iteration) && _solver && !_solver->IsEmpty())
        _logger.log(_iteration, _runtimeSecsBefore + GetRunningTime(), *_solver->getBestAgent());
    ++_iteration;
    bool same = true;
    if (_solver && !_solver->IsEmpty()) {
        const double s = _solver->getBestAgent()->getGlobalScore();
        if (s < _bestScore) {
            _bestScore = s;
            _sameCount = 0;
            same = false;
        }
    }
    if (same)
        ++_sameCount;
    if (_userSettings.autosaveSeconds != 0) {
        const uint32_t e = GetRunningTime();
        if (e - _lastAutosaveSecs >= uint32_t(_userSettings.autosaveSeconds)) {
            SaveData();
            _lastAutosaveSecs = e;
        }
    }
    return same;
}

bool ProgramState::IsDone() const
{
    const UserSettings& s = _userSettings;
    if (s.maxSeconds != 0 && GetRunningTime() > uint32_t(s.maxSeconds))
        return true;
    if (s.maxIterations != 0 && _iteration - _iterationAtStart >= uint32_t(s.maxIterations))
        return true;
    if (s.maxSameIterations != 0 && _solver && _sameCount >= uint64_t(uint32_t(s.maxSameIterations)))
        return true;
    return false;
}

uint32_t ProgramState::GetRunningTime() const
{
    return uint32_t(time(nullptr)) - uint32_t(_startTime);
}

void ProgramState::Shutdown()
{
    printf("ProgramState: Shutdown...\n");
    _logger.close();
    SaveData();
    printf("ProgramState: Shutdown complete.\n");
}

void ProgramState::HookSignals()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = _OnSignal;
    sigemptyset(&sa.sa_mask);
    // Restart interrupted reads and writes: a save in progress must not fail on EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}

void ProgramState::_OnSignal(int signal)
{
    if (signal != SIGINT)
        return;
    if (!_mustQuit || _isSaving) {
        _mustQuit = 1;
        writeSignalSafe("Caught exit signal... going to save state.\n");
        return;
    }
    writeSignalSafe("Exit forced, state not saved, bye!\n");
    raise(SIGTERM);
    _exit(2);
}

// ---- Persistence ----

void ProgramState::SaveData()
{
    const UserSettings& s = _userSettings;
    const std::string base = s.saveFile.empty() ? s.resultPrefix + generateTimestampStr() : s.saveFile;
    if (_solver && !_solver->IsEmpty()) {
        _WriteResultFile(base + ".mmapping", "Writing resulting mapping to '%s' ...\n", ResultPrinter::AsList);
        _WriteResultFile(base + ".edges", "Writing aligned edges results to '%s' ...\n", ResultPrinter::AlignedEdges);
    }
    SaveState(s.saveFile.empty() ? base + ".state" : base);
}

void ProgramState::_WriteResultFile(const std::string& name, const char* message,
                                    void (*writer)(const RunResults&, std::ostream&))
{
    SafeFileWriter file(name);
    if (!file.open()) {
        printf("Failed to open '%s' for writing!\n", name.c_str());
        return;
    }
    printf(message, name.c_str());
    const RunResults run{*_solver->getBestAgent(), *this, _dataHolder, _userSettings, _iteration,
                         _runtimeSecsBefore + GetRunningTime()};
    writer(run, file.out());
    if (!file.commit())
        printf("ERROR: Failed to write '%s' (%s); the previous file, if any, is kept.\n", name.c_str(),
               file.error().c_str());
}

bool ProgramState::SaveState(const std::string& file)
{
    if (_userSettings.noSave)
        return false;
    if (file.empty()) {
        printf("ProgramState::Save() ERROR: No file name set!\n");
        return false;
    }
    _isSaving = 1;
    printf("ProgramState: Saving state to '%s' ...\n", file.c_str());
    _preCommands.clear();
    _postCommands.clear();
    _userSettings.serialize(*this);
    if (_solver)
        _solver->serialize(*this);

    SafeFileWriter writer(file);
    if (!writer.open()) {
        printf("ProgramState: FAILED to open file for writing: %s\n", file.c_str());
        _isSaving = 0;
        return false;
    }
    std::ostream& out = writer.out();
    out << CommandITERATIONS << ' ' << _iteration << '\n';
    out << CommandRUNTIMESECS << ' ' << uint32_t(_runtimeSecsBefore + GetRunningTime()) << '\n';
    for (const std::list<std::string>* section : {&_preCommands, &_manualList, &_postCommands})
        for (const std::string& line : *section)
            out << line << '\n';
    const bool ok = writer.commit();
    _isSaving = 0;
    if (!ok) {
        printf("ProgramState: FAILED to write state file '%s' (%s); the previous state file, if any, is kept.\n",
               file.c_str(), writer.error().c_str());
        return false;
    }
    printf("State saved.\n");
    return true;
}

bool ProgramState::Load(const std::string& file)
{
    if (file.empty()) {
        printf("ProgrmState: No state file specified, starting fresh.\n");
        return false;
    }
    FILE* in = fopen(file.c_str(), "rb");
    if (!in) {
        if (errno == ENOENT)
            printf("ProgramState: State file not found: %s\n", file.c_str());
        else
            printf("ProgramState: Cannot open state file %s: %s\n", file.c_str(), strerror(errno));
        return false;
    }
    printf("ProgramState: Loading state '%s'\n", file.c_str());
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t len;
    unsigned lineNo = 0;
    while ((len = getline(&buf, &cap, in)) >= 0) {
        std::string line(buf, size_t(len));
        chompNewline(line);
        _loadLine = ++lineNo;
        if (!_ExecOneLine(line))
            printf("ProgramState: Failed to exec \"%s\" (line %u)\n", line.c_str(), lineNo);
    }
    _loadLine = 0;
    const bool readError = ferror(in) != 0;
    const int readErrno = errno;
    free(buf);
    fclose(in);
    // A state read only in part must not be resumed (and later saved over the complete file).
    if (readError) {
        printf("ProgramState: Read error in state file %s after line %u: %s\n", file.c_str(), lineNo,
               strerror(readErrno));
        return false;
    }
    return true;
}

// ---- State command language ----

bool ProgramState::_ExecOneLine(const std::string& line)
{
    if (line.empty() || line[0] == '#')
        return true;
    std::string name, args;
    if (!splitString(line, name, args))
        return _ExecCommand(line, std::string());
    return _ExecCommand(name, args);
}

bool ProgramState::_ExecCommand(const std::string& name, const std::string& args)
{
    for (const StateCommandEntry* e = internalVars; e->name; ++e)
        if (name == e->name)
            return e->handler(args);
    return _solver ? _solver->unserialize(name, args, _loadLine) : false;
}

void ProgramState::AddCmd(const std::string& name, const std::string& args, bool pre)
{
    (pre ? _preCommands : _postCommands).push_back(name + " " + args);
}

void ProgramState::_AddToManualList(const std::string& line)
{
    for (const std::string& l : _manualList)
        if (l == line)
            return;
    _manualList.push_back(line);
}

bool ProgramState::HandleCommandlineCmd(const std::string& text)
{
    const size_t eq = text.find('=');
    if (eq == std::string::npos || text.find(' ') != std::string::npos)
        return false;
    _cmdlineSettings.push_back(text.substr(0, eq) + " " + text.substr(eq + 1));
    return true;
}

void ProgramState::SetupGroupCount(unsigned n)
{
    _userSettings.groupCount = n;
    _userSettings.pairCount = n * (n - 1) / 2;
    _userSettings.subsetCount = 1u << ((n - 1) % 32);
    SetupGroups(n);
    _dataHolder.SetupGroups(n);
}

bool ProgramState::_InputStillOpen(const char* what) const
{
    // The tables are built from the input once; later changes would leave them inconsistent.
    if (!_dataHolder.ready)
        return true;
    printf("ProgramState: %s comes after the preparation and is ignored; the data are already prepared\n", what);
    return false;
}

bool ProgramState::_CheckGroup(long group, const char* what) const
{
    if (group >= 0 && group < long(_userSettings.groupCount))
        return true;
    printf("ProgramState: %s: group index %ld is out of range (%u groups)\n", what, group,
           _userSettings.groupCount);
    return false;
}

bool ProgramState::ReadNetwork(const std::string& file)
{
    if (!_InputStillOpen(CommandNTW.c_str()) || !ProteinHolder::ReadNetwork(file))
        return false;
    _AddToManualList(CommandNTW + " " + file);
    return true;
}

bool ProgramState::ReadNetworkSIF(const std::string& file, unsigned group)
{
    if (!_InputStillOpen(CommandNTWSIF.c_str()) || !ProteinHolder::ReadNetworkSIF(file, group))
        return false;
    _AddToManualList(CommandNTWSIF + " " + std::to_string(group) + " " + file);
    return true;
}

bool ProgramState::ReadNetworkEdgelist(const std::string& file, unsigned group)
{
    if (!_InputStillOpen(CommandNTWEDGELIST.c_str()) || !ProteinHolder::ReadNetworkEdgelist(file, group))
        return false;
    _AddToManualList(CommandNTWEDGELIST + " " + std::to_string(group) + " " + file);
    return true;
}

bool ProgramState::ReadGraphletSigs(const std::string& file, unsigned group)
{
    if (!_InputStillOpen(CommandGRSIGS.c_str()) || !ProteinHolder::ReadGraphletSigs(file, group))
        return false;
    _AddToManualList(CommandGRSIGS + " " + std::to_string(group) + " " + file);
    return true;
}

bool ProgramState::ReadBLASTMatrix(unsigned a, unsigned b, const std::string& file)
{
    if (!_InputStillOpen(CommandBLASTMTX.c_str()) || !ProteinHolder::ReadBLASTMatrix(a, b, file, true))
        return false;
    _AddToManualList(CommandBLASTMTX + " " + std::to_string(a) + " " + std::to_string(b) + " " + file);
    return true;
}

bool ProgramState::ReadSeqSimData(unsigned pairIdx, const std::string& file, unsigned firstGroup)
{
    UserSettings& s = _userSettings;
    s.seqSimFiles.resize(s.pairCount);
    s.seqSimFirstGroups.resize(s.pairCount, 0);
    s.seqSimFiles[pairIdx] = file;
    s.seqSimFirstGroups[pairIdx] = firstGroup;
    return true;
}

bool ProgramState::RegisterSeqSim(unsigned lo, unsigned hi, unsigned firstGroup, const std::string& file)
{
    if (!_InputStillOpen(CommandSEQSIM.c_str()))
        return false;
    ReadSeqSimData(pairIndex(lo, hi, _userSettings.groupCount), file, firstGroup);
    _AddToManualList(CommandSEQSIM + " " + std::to_string(lo) + " " + std::to_string(hi) + " " +
                     std::to_string(firstGroup) + " " + file);
    return true;
}

// ---- State command handlers ----

bool ProgramState::_Cmd_GRPNUM(const std::string& args)
{
    ProgramState& s = *_instance;
    if (!s._InputStillOpen(CommandGRPNUM.c_str()))
        return false;
    const long n = toNumber(args);
    if (n < 2 || n > long(MAX_GROUPS)) {
        printf("ProgramState: GRPNUM: The number of groups must be from 2 to %u, got \"%s\"\n", MAX_GROUPS,
               args.c_str());
        return false;
    }
    s.SetupGroupCount(unsigned(n));
    s._AddToManualList(CommandGRPNUM + " " + args);
    return true;
}

bool ProgramState::_Cmd_GRPNAMES(const std::string& args)
{
    ProgramState& s = *_instance;
    if (!s._InputStillOpen(CommandGRPNAMES.c_str()))
        return false;
    const unsigned n = s._userSettings.groupCount;
    size_t pos = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (i + 1 == n) {
            s.SetGroupName(args.substr(pos));
            break;
        }
        const size_t blank = args.find(' ', pos);
        if (blank == std::string::npos)
            return false;
        s.SetGroupName(args.substr(pos, blank - pos));
        pos = blank + 1;
    }
    std::string line = CommandGRPNAMES;
    for (const std::string& name : s.groupNames)
        line += " " + name;
    s._AddToManualList(line);
    return true;
}

bool ProgramState::_ExecGroupFileCommand(const std::string& args, const std::string& command,
                                         bool (ProgramState::*reader)(const std::string&, unsigned))
{
    std::vector<std::string> fields;
    std::string file;
    if (!splitFields(args, 1, fields, file))
        return false;
    const long group = toNumber(fields[0]);
    return _CheckGroup(group, command.c_str()) && (this->*reader)(file, unsigned(group));
}

bool ProgramState::_Cmd_GRSIGS(const std::string& args)
{
    return _instance->_ExecGroupFileCommand(args, CommandGRSIGS, &ProgramState::ReadGraphletSigs);
}

bool ProgramState::_Cmd_NTW(const std::string& args)
{
    return _instance->ReadNetwork(args);
}

bool ProgramState::_Cmd_NTWSIF(const std::string& args)
{
    return _instance->_ExecGroupFileCommand(args, CommandNTWSIF, &ProgramState::ReadNetworkSIF);
}

bool ProgramState::_Cmd_NTWEDGELIST(const std::string& args)
{
    return _instance->_ExecGroupFileCommand(args, CommandNTWEDGELIST, &ProgramState::ReadNetworkEdgelist);
}

bool ProgramState::_Cmd_BLASTMTX(const std::string& args)
{
    ProgramState& s = *_instance;
    s.blastMatrices.resize(s._userSettings.pairCount);
    std::vector<std::string> fields;
    std::string file;
    if (!splitFields(args, 2, fields, file))
        return false;
    const long a = toNumber(fields[0]), b = toNumber(fields[1]);
    if (!s._CheckGroup(a, CommandBLASTMTX.c_str()) || !s._CheckGroup(b, CommandBLASTMTX.c_str()))
        return false;
    if (a >= b) {
        printf("ProgramState: BLASTMTX: the first group index must be below the second, got %ld and %ld\n", a, b);
        return false;
    }
    return s.ReadBLASTMatrix(unsigned(a), unsigned(b), file);
}

bool ProgramState::_Cmd_PREPARE(const std::string&)
{
    return _instance->Prepare();
}

bool ProgramState::_Cmd_V(const std::string& args)
{
    ProgramState& s = *_instance;
    std::string key, value;
    if (!splitString(args, key, value))
        return false;
    // Settings are read-only once the tables are built from them.
    if (!s._InputStillOpen(UserSettings::CommandV.c_str()))
        return false;
    return s._userSettings.unserialize(key, value);
}

bool ProgramState::_Cmd_ITERATIONS(const std::string& args)
{
    _instance->_iteration = uint32_t(toNumber(args));
    return true;
}

bool ProgramState::_Cmd_RUNTIMESECS(const std::string& args)
{
    _instance->_runtimeSecsBefore = uint32_t(toNumber(args));
    return true;
}

bool ProgramState::_Cmd_SEQSIM(const std::string& args)
{
    ProgramState& s = *_instance;
    std::vector<std::string> fields;
    std::string file;
    if (!splitFields(args, 3, fields, file))
        return false;
    const long lo = toNumber(fields[0]), hi = toNumber(fields[1]), first = toNumber(fields[2]);
    const char* what = CommandSEQSIM.c_str();
    if (!s._CheckGroup(lo, what) || !s._CheckGroup(hi, what) || !s._CheckGroup(first, what))
        return false;
    if (lo >= hi) {
        printf("ProgramState: SEQSIM: the first group index must be below the second, got %ld and %ld\n", lo, hi);
        return false;
    }
    if (first != lo && first != hi) {
        printf("ProgramState: SEQSIM: the first-column group %ld is not one of the pair's groups %ld and %ld\n",
               first, lo, hi);
        return false;
    }
    return s.RegisterSeqSim(unsigned(lo), unsigned(hi), unsigned(first), file);
}
