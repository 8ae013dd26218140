#include "control/ProgramState.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "evolution/AlgoBase.h"
#include "input/BlastMatrixReader.h"
#include "input/NetworkReader.h"
#include "util/Console.h"
#include "util/tools.h"

// The state command language: its commands, the input they read and the lines they record.

const std::string ProgramState::CommandGRPNUM = "GRPNUM";
const std::string ProgramState::CommandGRPNAMES = "GRPNAMES";
const std::string ProgramState::CommandGRSIGS = "GRSIGS";
const std::string ProgramState::CommandNTW = "NTW";
const std::string ProgramState::CommandNTWEDGELIST = "NTWEDGELIST";
const std::string ProgramState::CommandNTWSIF = "NTWSIF";
const std::string ProgramState::CommandNTWGW = "NTWGW";
const std::string ProgramState::CommandBLASTMTX = "BLASTMTX";
const std::string ProgramState::CommandPREPARE = "PREPARE";
const std::string ProgramState::CommandITERATIONS = "ITERATIONS";
const std::string ProgramState::CommandRUNTIMESECS = "RUNTIMESECS";
const std::string ProgramState::CommandSEQSIM = "SEQSIM";
const std::string ProgramState::CommandBLASTTAB = "BLASTTAB";

const StateCommandEntry internalVars[] = {
    {"GRPNUM", ProgramState::_Cmd_GRPNUM},
    {"GRPNAMES", ProgramState::_Cmd_GRPNAMES},
    {"GRSIGS", ProgramState::_Cmd_GRSIGS},
    {"NTW", ProgramState::_Cmd_NTW},
    {"NTWSIF", ProgramState::_Cmd_NTWSIF},
    {"NTWEDGELIST", ProgramState::_Cmd_NTWEDGELIST},
    {"NTWGW", ProgramState::_Cmd_NTWGW},
    {"BLASTMTX", ProgramState::_Cmd_BLASTMTX},
    {"PREPARE", ProgramState::_Cmd_PREPARE},
    {"V", ProgramState::_Cmd_V},
    {"ITERATIONS", ProgramState::_Cmd_ITERATIONS},
    {"RUNTIMESECS", ProgramState::_Cmd_RUNTIMESECS},
    {"SEQSIM", ProgramState::_Cmd_SEQSIM},
    {"BLASTTAB", ProgramState::_Cmd_BLASTTAB},
    {nullptr, nullptr},
};

namespace {

const unsigned MAX_GROUPS = 32;

long toNumber(const std::string& text)
{
    return strtol(text.c_str(), nullptr, 10);
}

} // namespace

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
    if (_saveOut && !pre) {
        *_saveOut << name << ' ' << args << '\n';
        return;
    }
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
    _registry.SetupGroups(n);
    _dataHolder.SetupGroups(n);
}

bool ProgramState::_InputStillOpen(const char* what) const
{
    // The tables are built from the input once; later changes would leave them inconsistent.
    if (!_dataHolder.ready)
        return true;
    Console::Warning("ProgramState: %s comes after the preparation and is ignored; the data are already prepared\n",
                     what);
    return false;
}

bool ProgramState::_CheckGroup(long group, const char* what) const
{
    if (group >= 0 && group < long(_userSettings.groupCount))
        return true;
    Console::Error("ProgramState: %s: group index %ld is out of range (%u groups)\n", what, group,
                   _userSettings.groupCount);
    return false;
}

bool ProgramState::ReadNetwork(const std::string& file)
{
    if (!_InputStillOpen(CommandNTW.c_str()) || !NetworkReader::ReadNtw(_registry, file))
        return false;
    _AddToManualList(CommandNTW + " " + file);
    return true;
}

bool ProgramState::ReadNetworkSIF(const std::string& file, unsigned group)
{
    if (!_InputStillOpen(CommandNTWSIF.c_str()) || !NetworkReader::ReadSif(_registry, file, group))
        return false;
    _AddToManualList(CommandNTWSIF + " " + std::to_string(group) + " " + file);
    return true;
}

bool ProgramState::ReadNetworkEdgelist(const std::string& file, unsigned group)
{
    if (!_InputStillOpen(CommandNTWEDGELIST.c_str()) || !NetworkReader::ReadEdgeList(_registry, file, group))
        return false;
    _AddToManualList(CommandNTWEDGELIST + " " + std::to_string(group) + " " + file);
    return true;
}

bool ProgramState::ReadNetworkGW(const std::string& file, unsigned group)
{
    if (!_InputStillOpen(CommandNTWGW.c_str()) || !NetworkReader::ReadGw(_registry, file, group))
        return false;
    _AddToManualList(CommandNTWGW + " " + std::to_string(group) + " " + file);
    return true;
}

bool ProgramState::ReadGraphletSigs(const std::string& file, unsigned group)
{
    if (!_InputStillOpen(CommandGRSIGS.c_str()) || !_registry.ReadGraphletSigs(file, group))
        return false;
    _AddToManualList(CommandGRSIGS + " " + std::to_string(group) + " " + file);
    return true;
}

bool ProgramState::ReadBLASTMatrix(unsigned a, unsigned b, const std::string& file)
{
    if (!_InputStillOpen(CommandBLASTMTX.c_str()) || !BlastMatrixReader::Read(_registry, a, b, file, true))
        return false;
    _AddToManualList(CommandBLASTMTX + " " + std::to_string(a) + " " + std::to_string(b) + " " + file);
    return true;
}

bool ProgramState::ReadSeqSimData(unsigned pairIdx, const std::string& file, unsigned firstGroup, unsigned format)
{
    UserSettings& s = _userSettings;
    s.seqSimFiles.resize(s.pairCount);
    s.seqSimFirstGroups.resize(s.pairCount, 0);
    s.seqSimFormats.resize(s.pairCount, UserSettings::SIMILARITY_LIST);
    s.seqSimFiles[pairIdx] = file;
    s.seqSimFirstGroups[pairIdx] = firstGroup;
    s.seqSimFormats[pairIdx] = format;
    return true;
}

bool ProgramState::RegisterSeqSim(unsigned lo, unsigned hi, unsigned firstGroup, const std::string& file,
                                  unsigned format)
{
    const std::string& command = format == UserSettings::BLAST_TABLE ? CommandBLASTTAB : CommandSEQSIM;
    if (!_InputStillOpen(command.c_str()))
        return false;
    ReadSeqSimData(pairIndex(lo, hi, _userSettings.groupCount), file, firstGroup, format);
    _AddToManualList(command + " " + std::to_string(lo) + " " + std::to_string(hi) + " " +
                     std::to_string(firstGroup) + " " + file);
    return true;
}

bool ProgramState::_Cmd_GRPNUM(const std::string& args)
{
    ProgramState& s = *_instance;
    if (!s._InputStillOpen(CommandGRPNUM.c_str()))
        return false;
    const long n = toNumber(args);
    if (n < 2 || n > long(MAX_GROUPS)) {
        Console::Error("ProgramState: GRPNUM: The number of groups must be from 2 to %u, got \"%s\"\n", MAX_GROUPS,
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
            s._registry.SetGroupName(args.substr(pos));
            break;
        }
        const size_t blank = args.find(' ', pos);
        if (blank == std::string::npos)
            return false;
        s._registry.SetGroupName(args.substr(pos, blank - pos));
        pos = blank + 1;
    }
    std::string line = CommandGRPNAMES;
    for (const std::string& name : s._registry.groupNames)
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

bool ProgramState::_Cmd_NTWGW(const std::string& args)
{
    return _instance->_ExecGroupFileCommand(args, CommandNTWGW, &ProgramState::ReadNetworkGW);
}

bool ProgramState::_Cmd_BLASTMTX(const std::string& args)
{
    ProgramState& s = *_instance;
    s._registry.blastMatrices.resize(s._userSettings.pairCount);
    std::vector<std::string> fields;
    std::string file;
    if (!splitFields(args, 2, fields, file))
        return false;
    const long a = toNumber(fields[0]), b = toNumber(fields[1]);
    if (!s._CheckGroup(a, CommandBLASTMTX.c_str()) || !s._CheckGroup(b, CommandBLASTMTX.c_str()))
        return false;
    if (a >= b) {
        Console::Error("ProgramState: BLASTMTX: the first group index must be below the second, got %ld and %ld\n", a,
                       b);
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

bool ProgramState::_ExecPairListCommand(const std::string& args, const std::string& command, unsigned format)
{
    std::vector<std::string> fields;
    std::string file;
    if (!splitFields(args, 3, fields, file))
        return false;
    const long lo = toNumber(fields[0]), hi = toNumber(fields[1]), first = toNumber(fields[2]);
    const char* what = command.c_str();
    if (!_CheckGroup(lo, what) || !_CheckGroup(hi, what) || !_CheckGroup(first, what))
        return false;
    if (lo >= hi) {
        Console::Error("ProgramState: %s: the first group index must be below the second, got %ld and %ld\n", what, lo,
                       hi);
        return false;
    }
    if (first != lo && first != hi) {
        Console::Error("ProgramState: %s: the first-column group %ld is not one of the pair's groups %ld and %ld\n",
                       what, first, lo, hi);
        return false;
    }
    return RegisterSeqSim(unsigned(lo), unsigned(hi), unsigned(first), file, format);
}

bool ProgramState::_Cmd_SEQSIM(const std::string& args)
{
    return _instance->_ExecPairListCommand(args, CommandSEQSIM, UserSettings::SIMILARITY_LIST);
}

bool ProgramState::_Cmd_BLASTTAB(const std::string& args)
{
    return _instance->_ExecPairListCommand(args, CommandBLASTTAB, UserSettings::BLAST_TABLE);
}
