/*
 * Runs a line of text as a command: execOneLine splits it, execCommand finds the handler by name,
 * and names not in the table go to the solver. The input handlers turn the fields into checked
 * group indices and a file name, then call the public reader methods, which can also be called
 * directly. On success a reader puts an equivalent command line into _manualList, so that running
 * the recorded lines repeats the input. GRPNUM has to come before the commands that name groups,
 * and input and V lines before a successful PREPARE, because inputStillOpen refuses them
 * afterwards.
 */
#include "control/ProgramState.h"

#include <cstdint>
#include <vector>

#include "config/SettingsTable.h"
#include "evolution/AlgoBase.h"
#include "input/BlastMatrixReader.h"
#include "input/NetworkReader.h"
#include "util/Console.h"
#include "util/NumberText.h"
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

// The names here are literals, while the recorded lines are built from the Command constants. The
// two spellings must stay equal: a line recorded under a name that this table lacks would go to
// the solver instead of its handler.
const ProgramState::StateCommand ProgramState::stateCommands[] = {
    {"GRPNUM", &ProgramState::cmdGrpnum},
    {"GRPNAMES", &ProgramState::cmdGrpnames},
    {"GRSIGS", &ProgramState::cmdGrsigs},
    {"NTW", &ProgramState::cmdNtw},
    {"NTWSIF", &ProgramState::cmdNtwsif},
    {"NTWEDGELIST", &ProgramState::cmdNtwedgelist},
    {"NTWGW", &ProgramState::cmdNtwgw},
    {"BLASTMTX", &ProgramState::cmdBlastmtx},
    {"PREPARE", &ProgramState::cmdPrepare},
    {"V", &ProgramState::cmdV},
    {"ITERATIONS", &ProgramState::cmdIterations},
    {"RUNTIMESECS", &ProgramState::cmdRuntimesecs},
    {"SEQSIM", &ProgramState::cmdSeqsim},
    {"BLASTTAB", &ProgramState::cmdBlasttab},
};

namespace {

// A whole number from 0 to max as all of the field; false, with a message naming the command,
// otherwise.
bool wholeField(const std::string& field, const char* what, uint64_t max, uint64_t& out)
{
    // Parsed into a local, so that out keeps its old value when the field is refused.
    uint64_t v = 0;
    if (parseWholeCount(field, v) && v <= max) {
        out = v;
        return true;
    }
    Console::Error("ProgramState: %s: \"%s\" is not a whole number from 0 to %llu\n", what, field.c_str(),
                   (unsigned long long)max);
    return false;
}

} // namespace

// Empty lines and lines starting with '#' count as success. A line that does not split, such as a
// bare PREPARE, is run as a command name with empty arguments.
bool ProgramState::execOneLine(const std::string& line)
{
    if (line.empty() || line[0] == '#')
        return true;
    std::string name, args;
    if (!splitString(line, name, args))
        return execCommand(line, std::string());
    return execCommand(name, args);
}

bool ProgramState::execCommand(const std::string& name, const std::string& args)
{
    // The match is exact, case included, and the table comes before the solver, so a solver line
    // can't use one of the table's names: it would never get there.
    for (const StateCommand& c : stateCommands)
        if (name == c.name)
            return (this->*c.handler)(args);
    // The solver gets the current line number along with the command; it is 0 when the command
    // does not come from Load.
    if (_solver)
        return _solver->unserialize(name, args, _loadLine);
    Console::Error("ProgramState: Unknown state command \"%s\"\n", name.c_str());
    return false;
}

void ProgramState::AddCmd(const std::string& name, const std::string& args, bool pre)
{
    // While a state file is being written, lines that are not pre lines go straight to the stream
    // and are not held in memory. Pre lines are queued even then, and without an open stream both
    // kinds are queued in the order of the calls.
    if (_saveOut && !pre) {
        *_saveOut << name << ' ' << args << '\n';
        return;
    }
    (pre ? _preCommands : _postCommands).push_back(name + " " + args);
}

// Keeps the order of first insertion, which matters because GRPNUM must stand before the lines
// that use group indices. A repeated line is dropped: a resume that gives the same input again
// leaves one copy, not two. Lines are compared as text, so the same file under two spellings of
// its path gives two lines.
void ProgramState::addToManualList(const std::string& line)
{
    for (const std::string& l : _manualList)
        if (l == line)
            return;
    _manualList.push_back(line);
}

bool ProgramState::HandleCommandlineCmd(const std::string& text)
{
    // The split is at the first '=', so "a=b=c" gives the key "a" and the value "b=c". Blanks are
    // refused anywhere in the text because the setting is stored below as "key value", with a
    // blank as the separator.
    const size_t eq = text.find('=');
    if (eq == std::string::npos || text.find(' ') != std::string::npos) {
        Console::Error("Error: option 'config': \"%s\" is refused, a setting is written key=value, without blanks\n",
                       text.c_str());
        return false;
    }
    if (eq == 0) {
        Console::Error("Error: option 'config': \"%s\" is refused, the key before '=' is empty\n", text.c_str());
        return false;
    }
    // Checked now, before any input is read; applied at preparation, after a resumed state file.
    const std::string key = text.substr(0, eq), value = text.substr(eq + 1);
    double number = 0;
    if (!UserSettings::Check(key, value, number))
        return false;
    // Only queued here; _userSettings stays unchanged. Several values for one key are all kept, in
    // command-line order.
    _cmdlineSettings.push_back(key + " " + value);
    return true;
}

// A groupCount of 0 means not set yet. The range of n is not checked here; cmdGrpnum does that
// before it calls. When the count is already n, the setup is skipped, so names and networks read
// so far survive, and addToManualList drops the repeated line.
bool ProgramState::SetupGroupCount(unsigned n, const std::string& what)
{
    if (_userSettings.groupCount != n) {
        // The registry's groups, names and input hang on the count.
        if (_userSettings.groupCount != 0) {
            Console::Error("%s: the group count is set already (%u groups)\n", what.c_str(), _userSettings.groupCount);
            return false;
        }
        // The settings come first: the registry and the data holder keep a reference to them and
        // so see the new count during their own setup.
        _userSettings.SetGroupCount(n);
        _registry.SetupGroups(n);
        _dataHolder.SetupGroups(n);
    }
    addToManualList(CommandGRPNUM + " " + std::to_string(n));
    return true;
}

bool ProgramState::inputStillOpen(const char* what) const
{
    // The tables are built from the input once; later changes would leave them inconsistent.
    if (!_dataHolder.ready())
        return true;
    Console::Error("ProgramState: %s comes after the preparation; the data are already prepared\n", what);
    return false;
}

bool ProgramState::groupIndex(const std::string& field, const char* what, unsigned& group) const
{
    // Two steps give two messages: with 3 groups, "x" is reported as not a number and "7" as out
    // of range. While the group count is 0 every index is refused, which is what forces GRPNUM to
    // come first. The comparison is made in 64 bits, so the later cast to unsigned loses nothing.
    uint64_t g = 0;
    if (!wholeField(field, what, UINT32_MAX, g))
        return false;
    if (g < _userSettings.groupCount) {
        group = unsigned(g);
        return true;
    }
    Console::Error("ProgramState: %s: group index %llu is out of range (%u groups)\n", what, (unsigned long long)g,
                   _userSettings.groupCount);
    return false;
}

bool ProgramState::SetGroupNames(const std::vector<std::string>& names, const std::string& what)
{
    const char* w = what.c_str();
    if (_userSettings.groupCount == 0) {
        Console::Error("%s: the group count is not set yet\n", w);
        return false;
    }
    // Checked first: before any name is set the registry holds empty names, which a line of
    // empty names would otherwise match.
    const std::string fault = GroupLayout::CheckGroupNames(names, _userSettings.groupCount);
    if (!fault.empty()) {
        Console::Error("%s: %s\n", w, fault.c_str());
        return false;
    }
    // Nothing is recorded here, since the GRPNAMES line was added when these names were first set.
    if (names == _registry.groupNames)
        return true;
    // One name that is not empty is enough to show that naming has taken place. Names are
    // therefore set all at once or not at all, and never changed afterwards.
    for (const std::string& name : _registry.groupNames) {
        if (!name.empty()) {
            Console::Error("%s: the groups are named already\n", w);
            return false;
        }
    }
    // Names are joined with single blanks, which can be split again because CheckGroupNames has
    // already accepted each as one word.
    std::string line = CommandGRPNAMES;
    for (const std::string& name : names) {
        _registry.SetGroupName(name);
        line += " " + name;
    }
    addToManualList(line);
    return true;
}

// The order of the two tests counts: the reader fills the registry, so it must not start once the
// data are prepared. The line is recorded only after a successful read; the other network and
// signature readers follow the same pattern. NTW carries no group index, unlike its siblings.
bool ProgramState::ReadNetwork(const std::string& file)
{
    if (!inputStillOpen(CommandNTW.c_str()) || !NetworkReader::ReadNtw(_registry, file))
        return false;
    addToManualList(CommandNTW + " " + file);
    return true;
}

bool ProgramState::ReadNetworkSIF(const std::string& file, unsigned group)
{
    if (!inputStillOpen(CommandNTWSIF.c_str()) || !NetworkReader::ReadSif(_registry, file, group))
        return false;
    // The group stands before the file, as execGroupFileCommand expects: group 1 and net.sif give
    // "NTWSIF 1 net.sif".
    addToManualList(CommandNTWSIF + " " + std::to_string(group) + " " + file);
    return true;
}

bool ProgramState::ReadNetworkEdgelist(const std::string& file, unsigned group)
{
    if (!inputStillOpen(CommandNTWEDGELIST.c_str()) || !NetworkReader::ReadEdgeList(_registry, file, group))
        return false;
    addToManualList(CommandNTWEDGELIST + " " + std::to_string(group) + " " + file);
    return true;
}

bool ProgramState::ReadNetworkGW(const std::string& file, unsigned group)
{
    if (!inputStillOpen(CommandNTWGW.c_str()) || !NetworkReader::ReadGw(_registry, file, group))
        return false;
    addToManualList(CommandNTWGW + " " + std::to_string(group) + " " + file);
    return true;
}

bool ProgramState::ReadGraphletSigs(const std::string& file, unsigned group)
{
    if (!inputStillOpen(CommandGRSIGS.c_str()) || !_registry.ReadGraphletSigs(file, group))
        return false;
    addToManualList(CommandGRSIGS + " " + std::to_string(group) + " " + file);
    return true;
}

// Neither the range nor the order of a and b is checked here; cmdBlastmtx makes sure that both are
// valid and that a is below b.
bool ProgramState::ReadBLASTMatrix(unsigned a, unsigned b, const std::string& file)
{
    if (!inputStillOpen(CommandBLASTMTX.c_str()) || !BlastMatrixReader::Read(_registry, a, b, file, true))
        return false;
    addToManualList(CommandBLASTMTX + " " + std::to_string(a) + " " + std::to_string(b) + " " + file);
    return true;
}

// Does not open the file; it only notes path, first-column group and format in three parallel
// vectors indexed by pair. pairIdx must be below pairCount. An earlier entry is overwritten and no
// line is recorded: RegisterSeqSim does the checks before and the recording after.
bool ProgramState::ReadSeqSimData(unsigned pairIdx, const std::string& file, unsigned firstGroup, unsigned format)
{
    UserSettings& s = _userSettings;
    // Once the vectors have their full size these calls change nothing, so entries of other pairs
    // stay. A pair without a file keeps an empty name, which RegisterSeqSim takes as free.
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
    // The format has no field of its own in the recorded line; the command name carries it, and
    // cmdSeqsim or cmdBlasttab turns it back into the format.
    const std::string& command = format == UserSettings::BLAST_TABLE ? CommandBLASTTAB : CommandSEQSIM;
    if (!inputStillOpen(command.c_str()))
        return false;
    // One similarity file per pair: a second one would replace the first unseen. The same one
    // again (a resume that repeats the command line's input) changes nothing.
    const UserSettings& s = _userSettings;
    const unsigned pair = pairIndex(lo, hi, s.groupCount);
    // The vectors are empty until the first registration, hence the size test before the access.
    if (pair < s.seqSimFiles.size() && !s.seqSimFiles[pair].empty()) {
        // All three values must agree. The same file with the other group in its first column, or
        // in the other format, would be read differently and is refused as a second file.
        if (s.seqSimFiles[pair] == file && s.seqSimFirstGroups[pair] == firstGroup && s.seqSimFormats[pair] == format)
            return true;
        Console::Error("ProgramState: %s: the groups %s and %s have a similarity file already (%s); one is taken per "
                       "pair\n",
                       command.c_str(), _registry.groupNames[lo].c_str(), _registry.groupNames[hi].c_str(),
                       s.seqSimFiles[pair].c_str());
        return false;
    }
    ReadSeqSimData(pair, file, firstGroup, format);
    // For example "SEQSIM 0 2 2 sim.txt": the pair of groups 0 and 2, with proteins of group 2 in
    // the first column.
    addToManualList(command + " " + std::to_string(lo) + " " + std::to_string(hi) + " " +
                     std::to_string(firstGroup) + " " + file);
    return true;
}

bool ProgramState::cmdGrpnum(const std::string& args)
{
    if (!inputStillOpen(CommandGRPNUM.c_str()))
        return false;
    // Held in 64 bits until the range is checked. Narrowed first, 4294967298 would turn into 2 and
    // pass as a valid count.
    uint64_t n = 0;
    if (!parseWholeCount(args, n) || n < GroupLayout::MIN_GROUPS || n > GroupLayout::MAX_GROUPS) {
        Console::Error("ProgramState: GRPNUM: The number of groups must be from 2 to %u, got \"%s\"\n",
                       GroupLayout::MAX_GROUPS, args.c_str());
        return false;
    }
    return SetupGroupCount(unsigned(n), "ProgramState: " + CommandGRPNUM);
}

bool ProgramState::cmdGrpnames(const std::string& args)
{
    if (!inputStillOpen(CommandGRPNAMES.c_str()))
        return false;
    const std::vector<std::string> names = GroupLayout::SplitGroupNames(args);
    return SetGroupNames(names, "ProgramState: " + CommandGRPNAMES);
}

// For "1 net.sif" the one leading field is "1" and the rest is the file. The && makes sure that
// group is filled in and in range before the reader runs.
bool ProgramState::execGroupFileCommand(const std::string& args, const std::string& command,
                                         bool (ProgramState::*reader)(const std::string&, unsigned))
{
    std::vector<std::string> fields;
    std::string file;
    unsigned group = 0;
    if (!splitFields(args, 1, fields, file))
        return false;
    return groupIndex(fields[0], command.c_str(), group) && (this->*reader)(file, group);
}

bool ProgramState::cmdGrsigs(const std::string& args)
{
    return execGroupFileCommand(args, CommandGRSIGS, &ProgramState::ReadGraphletSigs);
}

// The whole argument text is the file name, since there is no group field to split off.
bool ProgramState::cmdNtw(const std::string& args)
{
    return ReadNetwork(args);
}

bool ProgramState::cmdNtwsif(const std::string& args)
{
    return execGroupFileCommand(args, CommandNTWSIF, &ProgramState::ReadNetworkSIF);
}

bool ProgramState::cmdNtwedgelist(const std::string& args)
{
    return execGroupFileCommand(args, CommandNTWEDGELIST, &ProgramState::ReadNetworkEdgelist);
}

bool ProgramState::cmdNtwgw(const std::string& args)
{
    return execGroupFileCommand(args, CommandNTWGW, &ProgramState::ReadNetworkGW);
}

bool ProgramState::cmdBlastmtx(const std::string& args)
{
    // One slot per pair of groups. Repeating the resize for a later BLASTMTX line has no effect on
    // matrices already read.
    _registry.blastMatrices.resize(_userSettings.pairCount);
    std::vector<std::string> fields;
    std::string file;
    if (!splitFields(args, 2, fields, file))
        return false;
    unsigned a = 0, b = 0;
    const char* what = CommandBLASTMTX.c_str();
    if (!groupIndex(fields[0], what, a) || !groupIndex(fields[1], what, b))
        return false;
    // Each pair has one valid order, lower index first; equal indices, a group against itself, are
    // refused too.
    if (a >= b) {
        Console::Error("ProgramState: BLASTMTX: the first group index must be below the second, got %u and %u\n", a, b);
        return false;
    }
    return ReadBLASTMatrix(a, b, file);
}

bool ProgramState::cmdPrepare(const std::string&)
{
    // A first PREPARE and one after a successful preparation both go on to Prepare; only a repeat
    // after a failed attempt stops here.
    if (_prepareTried && !_dataHolder.ready()) {
        Console::Error("ProgramState: PREPARE: the preparation failed before and is not repeated\n");
        return false;
    }
    return Prepare();
}

bool ProgramState::cmdV(const std::string& args)
{
    std::string key, value;
    if (!splitString(args, key, value))
        return false;
    // Settings are read-only once the tables are built from them.
    if (!inputStillOpen(UserSettings::CommandV.c_str()))
        return false;
    // This parse serves the report alone. reportStateValue runs before unserialize, while
    // _userSettings still holds the value from before this line. An unknown key or unreadable
    // value skips the report and is left to unserialize, whose result decides whether the line
    // succeeds.
    double number = 0;
    if (const SettingRow* row = SettingsTable::find(key); row && row->parse(value, number))
        _settingSources.reportStateValue(*row, _userSettings, number);
    return _userSettings.unserialize(key, value);
}

// Replaces the counter rather than adding to it. There is no inputStillOpen test, so the line is
// accepted after PREPARE as well.
bool ProgramState::cmdIterations(const std::string& args)
{
    uint64_t n = 0;
    if (!wholeField(args, CommandITERATIONS.c_str(), UINT32_MAX, n))
        return false;
    _iteration = uint32_t(n);
    return true;
}

bool ProgramState::cmdRuntimesecs(const std::string& args)
{
    uint64_t n = 0;
    if (!wholeField(args, CommandRUNTIMESECS.c_str(), UINT32_MAX, n))
        return false;
    // Earlier running time is kept in its own field, so the start time of the present run is not
    // touched.
    _runtimeSecsBefore = uint32_t(n);
    return true;
}

// Arguments are three group indices and a file. "0 2 2 sim.txt" gives lo 0, hi 2 and first 2 and
// is passed on; "2 0 2 sim.txt" fails the order test, and "0 2 1 sim.txt" fails because group 1 is
// not in the pair.
bool ProgramState::execPairListCommand(const std::string& args, const std::string& command, unsigned format)
{
    std::vector<std::string> fields;
    std::string file;
    if (!splitFields(args, 3, fields, file))
        return false;
    unsigned lo = 0, hi = 0, first = 0;
    const char* what = command.c_str();
    if (!groupIndex(fields[0], what, lo) || !groupIndex(fields[1], what, hi) || !groupIndex(fields[2], what, first))
        return false;
    if (lo >= hi) {
        Console::Error("ProgramState: %s: the first group index must be below the second, got %u and %u\n", what, lo,
                       hi);
        return false;
    }
    if (first != lo && first != hi) {
        Console::Error("ProgramState: %s: the first-column group %u is not one of the pair's groups %u and %u\n", what,
                       first, lo, hi);
        return false;
    }
    // RegisterSeqSim relies on the checks above: it uses lo and hi as indices into the group names
    // and for the pair index without testing them again.
    return RegisterSeqSim(lo, hi, first, file, format);
}

bool ProgramState::cmdSeqsim(const std::string& args)
{
    return execPairListCommand(args, CommandSEQSIM, UserSettings::SIMILARITY_LIST);
}

bool ProgramState::cmdBlasttab(const std::string& args)
{
    return execPairListCommand(args, CommandBLASTTAB, UserSettings::BLAST_TABLE);
}
