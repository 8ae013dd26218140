/*
 * Turns the command line into settings and input of a ProgramState, driven by the table cmdtab.
 * Apply walks the line twice through applyPass: pass 0 runs the options that set what the run
 * does, pass 1 those that feed the input side, which can rely on the group names and settings of
 * the first walk. For an entry, handleEntry finds the table row, counts the parameters, calls the
 * handler and lets recordSettings note what was set. A negative result from a handler stops the
 * walk and makes Apply return false; otherwise the table's parameter count leads to the next
 * option.
 */
#include "control/CmdlineParser.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/SettingsTable.h"
#include "control/ProgramState.h"
#include "input/SimilarityTransform.h"
#include "util/Console.h"
#include "util/NumberText.h"

namespace {

// What GetGroupIdx is compared with to detect a name that belongs to no group; knownGroup turns it
// into an error message.
const unsigned NO_GROUP = 0xFFFFFFFFu;

// 2^31 - 1, the largest signed 32-bit integer; the upper limit of the round, second and interval
// options.
const int64_t MAX_COUNT = 2147483647;
// Upper limit of --threads: 4096 is taken, 4097 refused.
const int64_t MAX_THREADS = 4096;

// The option's one number: the whole parameter, from min to max; otherwise false with a message
// that names the option, the value and the range.
bool wholeParam(const char* option, const char* text, int64_t min, int64_t max, int64_t& out)
{
    int64_t v = 0;
    // The null test comes first so that a missing text never reaches the parser. out is written on
    // success alone, so after a refusal the caller's variable keeps the value it had.
    if (text && parseWholeInteger(text, v) && v >= min && v <= max) {
        out = v;
        return true;
    }
    // The casts to long long match %lld on platforms where int64_t is another type, and a null
    // text is printed as an empty one.
    Console::Error("Error: option '%s': \"%s\" is refused, the value must be a whole number from %lld to %lld\n",
                   option, text ? text : "", (long long)min, (long long)max);
    return false;
}

// Sets a configuration key for the option being applied, which counts as giving it also where
// the value is the one the key had.
void setKey(ProgramState& state, const char* key, double value)
{
    // key must name a row of the settings table, since the found row is used directly; the
    // handlers pass literals for this reason.
    SettingsTable::find(key)->store(state._userSettings, value);
    state._settingSources.assigns(key);
}

// The option's one whole number within the range of the configuration key that it sets, into
// the key; otherwise false with wholeParam's message.
bool keyParam(ProgramState& state, const char* option, const char* text, const char* key)
{
    // Taking the limits from the table row keeps the option and the key in step: a range changed
    // in the table changes what the option accepts and what its error message says.
    const SettingRow& row = *SettingsTable::find(key);
    int64_t n = 0;
    if (!wholeParam(option, text, int64_t(row.min), int64_t(row.max), n))
        return false;
    // The value travels as a double, which holds whole numbers up to 2^53 exactly, so even
    // 4294967295 arrives unrounded.
    setKey(state, key, double(n));
    return true;
}

// A numeric run option: its one whole parameter, from 0 to max, into the member.
template <typename T>
int setRunCount(ProgramState& state, char** params, const char* option, int64_t max, T RunOptions::*member)
{
    int64_t n = 0;
    if (!wholeParam(option, params[0], 0, max, n))
        return -1;
    // The member pointer lets one function serve run options of different types; the range check
    // above has to keep n within what T can hold before this cast.
    state._userSettings.*member = T(n);
    return 1;
}

// Null and "" count alike as empty, so the handlers need a single test for both.
bool isEmpty(const char* text)
{
    return text == nullptr || *text == '\0';
}

// False, with a message naming the option and what is missing, when the text is empty.
bool given(const char* option, const char* text, const char* what)
{
    if (!isEmpty(text))
        return true;
    Console::Error("Error: option '%s': the %s is empty\n", option, what);
    return false;
}

UserSettings& settings(ProgramState& state)
{
    return state._userSettings;
}

// The index of a group named on the command line; false, with a message, for an empty or unknown name.
bool knownGroup(ProgramState& state, const char* option, const char* name, unsigned& group)
{
    // The name is checked for being empty before the lookup, so that an empty parameter gets its
    // own message and not the one for an unknown group.
    if (!given(option, name, "group name"))
        return false;
    // group is overwritten even when the lookup fails and then holds NO_GROUP, so callers must not
    // use it after a false result.
    group = state._registry.GetGroupIdx(name);
    if (group != NO_GROUP)
        return true;
    Console::Error("Error: option '%s': Unknown group \"%s\"\n", option, name);
    return false;
}

// Reads a group-and-file option through one of the registry readers; 2 on success.
int readIntoGroup(ProgramState& state, char** params, const char* option,
                  bool (ProgramState::*reader)(const std::string&, unsigned))
{
    unsigned group = 0;
    // Both parameters are checked before the reader runs, so a wrong group name or an empty file
    // name leaves the registry as it was. The groups must have their names by now, which holds
    // because --groups belongs to pass 0 and the readers to pass 1.
    if (!knownGroup(state, option, params[0], group) || !given(option, params[1], "file name"))
        return -1;
    return (state.*reader)(params[1], group) ? 2 : -1;
}

// Looks up the two group names of a pair option; false, with a message, when a name is empty or
// unknown or both are equal.
bool lookupPair(ProgramState& state, char** params, const char* option, unsigned& lo, unsigned& hi)
{
    if (!knownGroup(state, option, params[0], lo) || !knownGroup(state, option, params[1], hi))
        return false;
    // Indices are compared, not texts, after both names were resolved.
    if (lo == hi) {
        Console::Error("Error: option '%s': The two groups must differ, got \"%s\" twice\n", option, params[0]);
        return false;
    }
    // Callers get the pair in ascending order whichever way it was typed: with A as group 0 and B
    // as group 1, both "A B" and "B A" give lo 0 and hi 1. The typed order is lost here, so an
    // option that depends on it must ask for it separately, as registerPairList does.
    if (lo > hi)
        std::swap(lo, hi);
    return true;
}

} // namespace

int CmdlineParser::cmdGrnum(ProgramState& state, char** params)
{
    int64_t n = 0;
    if (!wholeParam("grnum", params[0], GroupLayout::MIN_GROUPS, GroupLayout::MAX_GROUPS, n))
        return -1;
    // The text handed over names the option, for the messages of SetupGroupCount. The count it
    // sets up is what handleEntry later uses to tell how many names --groups takes.
    return state.SetupGroupCount(unsigned(n), "Error: option 'grnum'") ? 1 : -1;
}

int CmdlineParser::cmdGroups(ProgramState& state, char** params)
{
    // The parser hands over exactly groupCount parameters, none beginning with '-'.
    const unsigned n = settings(state).groupCount;
    // handleEntry read the same groupCount to check the line, so the range stays within the
    // parameters present: with 3 groups it copies params[0] to params[2].
    const std::vector<std::string> names(params, params + n);
    return state.SetGroupNames(names, "Error: option 'groups'") ? int(n) : -1;
}

int CmdlineParser::cmdBlast(ProgramState& state, char** params)
{
    // One slot per pair of groups must exist before a matrix is read into it. Pass 1 runs after
    // --grnum has settled the pair count, so a repeated --blast resizes to the same size and keeps
    // the matrices read before.
    state._registry.blastMatrices.resize(settings(state).pairCount);
    unsigned lo, hi;
    if (!lookupPair(state, params, "blast", lo, hi) || !given("blast", params[2], "file name"))
        return -1;
    // The 1 means success and no more, although the option has three parameters; handleEntry steps
    // on by the count in the table.
    return state.ReadBLASTMatrix(lo, hi, params[2]) ? 1 : -1;
}

namespace {

// A similarity file of one pair: "G1 G2 Gf file", Gf being the group of its first column.
int registerPairList(ProgramState& state, char** params, const char* option, unsigned format)
{
    unsigned lo, hi, first;
    // Three names are resolved before the file name is looked at, so the first wrong parameter
    // from the left is the one reported.
    if (!lookupPair(state, params, option, lo, hi) || !knownGroup(state, option, params[2], first) ||
        !given(option, params[3], "file name"))
        return -1;
    // lo and hi are sorted, so the column order has to come from the third name. For "B A B file"
    // with A as 0 and B as 1, lo is 0, hi is 1 and first is 1: the first column holds nodes of B.
    if (first != lo && first != hi) {
        Console::Error("Error: option '%s': The first-column group \"%s\" is neither \"%s\" nor \"%s\"\n", option,
                       params[2], params[0], params[1]);
        return -1;
    }
    // Success is 0 here, which handleEntry treats like any other result that is not negative.
    return state.RegisterSeqSim(lo, hi, first, params[3], format) ? 0 : -1;
}

} // namespace

int CmdlineParser::cmdSeqSim(ProgramState& state, char** params)
{
    // --seqsim and --blast-tab differ in the format constant and the option name alone; the checks
    // of the pair are shared.
    return registerPairList(state, params, "seqsim", UserSettings::SIMILARITY_LIST);
}

int CmdlineParser::cmdBlastTab(ProgramState& state, char** params)
{
    return registerPairList(state, params, "blast-tab", UserSettings::BLAST_TABLE);
}

int CmdlineParser::cmdNoWorkfiles(ProgramState& state, char**)
{
    settings(state).noWorkfiles = 1;
    return 0;
}

int CmdlineParser::cmdNoSave(ProgramState& state, char**)
{
    settings(state).noSave = 1;
    return 0;
}

int CmdlineParser::cmdAcceptEmpty(ProgramState& state, char**)
{
    settings(state).acceptEmpty = 1;
    return 0;
}

int CmdlineParser::cmdCreate(ProgramState& state, char**)
{
    // Init looks at this flag after loading the --resume file has failed, and starts a new run
    // only if that file does not exist.
    settings(state).createState = 1;
    return 0;
}

int CmdlineParser::cmdMaxiter(ProgramState& state, char** params)
{
    // 0 is accepted and means no limit, as IsDone skips a limit that is 0; the same holds for
    // --maxsecs and --maxsame.
    return setRunCount(state, params, "maxiter", MAX_COUNT, &RunOptions::maxIterations);
}

int CmdlineParser::cmdMaxsecs(ProgramState& state, char** params)
{
    return setRunCount(state, params, "maxsecs", MAX_COUNT, &RunOptions::maxSeconds);
}

int CmdlineParser::cmdMaxsame(ProgramState& state, char** params)
{
    return setRunCount(state, params, "maxsame", MAX_COUNT, &RunOptions::maxSameIterations);
}

int CmdlineParser::cmdLogfile(ProgramState& state, char** params)
{
    if (!given("logfile", params[0], "file name"))
        return -1;
    settings(state).logFile = params[0];
    return 1;
}

int CmdlineParser::cmdLogiter(ProgramState& state, char** params)
{
    // 0 is accepted and switches the log off: Init opens no log file for an interval of 0.
    return setRunCount(state, params, "logiter", MAX_COUNT, &RunOptions::logInterval);
}

int CmdlineParser::cmdThreads(ProgramState& state, char** params)
{
    return setRunCount(state, params, "threads", MAX_THREADS, &RunOptions::threadCount);
}

int CmdlineParser::cmdConfig(ProgramState& state, char** params)
{
    // The setting stays one text, key and value together. recordSettings splits it again after
    // success and relies on its having been accepted here.
    if (!given("config", params[0], "setting") || !state.HandleCommandlineCmd(params[0]))
        return -1;
    return 1;
}

int CmdlineParser::cmdAutosave(ProgramState& state, char** params)
{
    // 0 turns autosaving off, since AutosaveIfDue returns at once for it.
    return setRunCount(state, params, "autosave", MAX_COUNT, &RunOptions::autosaveSeconds);
}

int CmdlineParser::cmdPrefix(ProgramState& state, char** params)
{
    if (!given("prefix", params[0], "text"))
        return -1;
    settings(state).resultPrefix = params[0];
    return 1;
}

int CmdlineParser::cmdSave(ProgramState& state, char** params)
{
    if (!given("save", params[0], "file name"))
        return -1;
    settings(state).saveFile = params[0];
    return 1;
}

int CmdlineParser::cmdResume(ProgramState& state, char** params)
{
    if (!given("resume", params[0], "file name"))
        return -1;
    UserSettings& s = settings(state);
    s.resumeFile = params[0];
    // The run is saved where it was resumed from unless --save names another file; with
    // --resume given twice, the one resumed.
    if (!names("save"))
        s.saveFile = params[0];
    return 1;
}

int CmdlineParser::cmdNtw(ProgramState& state, char** params)
{
    // Unlike the other network readers this one takes no group name.
    if (!given("ntw", params[0], "file name") || !state.ReadNetwork(params[0]))
        return -1;
    return 1;
}

int CmdlineParser::cmdSif(ProgramState& state, char** params)
{
    return readIntoGroup(state, params, "sif", &ProgramState::ReadNetworkSIF);
}

int CmdlineParser::cmdEdgeList(ProgramState& state, char** params)
{
    return readIntoGroup(state, params, "edgelist", &ProgramState::ReadNetworkEdgelist);
}

int CmdlineParser::cmdGw(ProgramState& state, char** params)
{
    return readIntoGroup(state, params, "gw", &ProgramState::ReadNetworkGW);
}

int CmdlineParser::cmdGrsig(ProgramState& state, char** params)
{
    return readIntoGroup(state, params, "grsig", &ProgramState::ReadGraphletSigs);
}

int CmdlineParser::cmdNodeLogDist(ProgramState& state, char**)
{
    // A flag on the registry, not a settings key, so there is no setKey call.
    state._registry.useNodeDegreeDistance = true;
    return 0;
}

int CmdlineParser::cmdPop(ProgramState& state, char** params)
{
    return keyParam(state, "pop", params[0], "maxAgents") ? 1 : -1;
}

int CmdlineParser::cmdUndirected(ProgramState& state, char**)
{
    setKey(state, "forceUndirectedEdges", 1);
    return 0;
}

int CmdlineParser::cmdNoPrematch(ProgramState& state, char**)
{
    setKey(state, "matchSameNames", 0);
    return 0;
}

int CmdlineParser::cmdSeeded(ProgramState& state, char**)
{
    setKey(state, "seededInit", 1);
    return 0;
}

int CmdlineParser::cmdSeed(ProgramState& state, char** params)
{
    // The accepted range is the one of the randomSeed row.
    return keyParam(state, "seed", params[0], "randomSeed") ? 1 : -1;
}

int CmdlineParser::cmdSeqSimTransform(ProgramState& state, char** params)
{
    // The transform is chosen by a word and not by a number, so setKey does not fit: the source is
    // noted here and parse writes the setting itself.
    state._settingSources.assigns("seqSimTransform");
    if (isEmpty(params[0]) || !SimilarityTransform::parse(params[0], settings(state).seqSimTransform)) {
        Console::Error("Error: option 'seqsim-transform': \"%s\" is refused, the transform must be given, max, "
                       "protein, rank or evalue\n",
                       isEmpty(params[0]) ? "" : params[0]);
        return -1;
    }
    return 1;
}

// Half of every round's offspring: the other operators keep making the material that the
// local search polishes.
int CmdlineParser::cmdLocalSearch(ProgramState& state, char**)
{
    setKey(state, "localSearchShare", 0.5);
    return 0;
}

int CmdlineParser::cmdTransplant(ProgramState& state, char**)
{
    // By its help line this share applies to what local search leaves: together with
    // --localsearch, which takes 0.5, it amounts to 0.3 of the other half, or 0.15 of all
    // offspring.
    setKey(state, "transplantShare", 0.3);
    return 0;
}

// Half of the offspring follow the operators that fed the best fifth of the population; the
// fixed mix of the other half keeps every operator drawn.
int CmdlineParser::cmdAdaptive(ProgramState& state, char**)
{
    setKey(state, "adaptiveShare", 0.5);
    return 0;
}

int CmdlineParser::cmdDifferenceSearch(ProgramState& state, char**)
{
    // Applies to the rest after local search and transplant: with both options given, 0.5 and 0.15
    // are gone, and 0.3 of the remaining 0.35 makes 0.105 of all offspring.
    setKey(state, "differenceSearchShare", 0.3);
    return 0;
}

// The recommended quality options together: the seeded population, polished by local search
// before the search starts, and the local search.
int CmdlineParser::cmdRecommended(ProgramState& state, char** params)
{
    // The single options' handlers are called instead of repeating their keys, so a change to
    // --seeded or --localsearch carries over. The values set directly are also written out in the
    // help row of the table and must be changed there too.
    cmdSeeded(state, params);
    setKey(state, "seededPolishMoves", 100);
    setKey(state, "seededPolishRounds", 3);
    setKey(state, "localSearchFirstGroup", 1);
    setKey(state, "seededAgents", 8);
    setKey(state, "localSearchGroupShare", 0.3);
    return cmdLocalSearch(state, params);
}

int CmdlineParser::cmdEdgeTable(ProgramState& state, char**)
{
    settings(state).edgeTable = 1;
    return 0;
}

int CmdlineParser::cmdClusters(ProgramState& state, char**)
{
    setKey(state, "clusterOutput", 1);
    return 0;
}

// One row per option: what the parser needs and the line --help prints, so that the two never drift.
const CmdlineEntry CmdlineParser::cmdtab[] = {
    {"recommended", &CmdlineParser::cmdRecommended, 0, 0, "",
     "The recommended quality options: --seeded and --localsearch, with seededPolishMoves=100, "
     "seededPolishRounds=3, localSearchFirstGroup=1, seededAgents=8 and localSearchGroupShare=0.3."},
    {"grnum", &CmdlineParser::cmdGrnum, 1, 0, "<N>", "Sets the number of groups (2 to 32); comes before --groups."},
    {"groups", &CmdlineParser::cmdGroups, CmdlineEntry::GROUP_COUNT, 0, "<G1> ... <GN>",
     "Names the N groups (networks)."},
    {"blast", &CmdlineParser::cmdBlast, 3, 1, "<G1> <G2> <file>", "Reads a matrix of BLAST scores of a pair of groups."},
    {"seqsim", &CmdlineParser::cmdSeqSim, 4, 1, "<G1> <G2> <Gfirst> <file>",
     "Reads a similarity list of a pair; Gfirst names its first column's group."},
    {"blast-tab", &CmdlineParser::cmdBlastTab, 4, 1, "<G1> <G2> <Gquery> <file>",
     "Reads a tabular BLAST report of a pair; Gquery names its queries' group."},
    {"no-workfiles", &CmdlineParser::cmdNoWorkfiles, 0, 0, "", "Writes no work files (tables cached for later runs)."},
    {"no-save", &CmdlineParser::cmdNoSave, 0, 0, "", "Writes no state file, only the result files."},
    {"accept-empty", &CmdlineParser::cmdAcceptEmpty, 0, 0, "", "Resumes a state file that holds no agents."},
    {"create", &CmdlineParser::cmdCreate, 0, 0, "", "With --resume: starts a new run when the state file is missing."},
    {"maxiter", &CmdlineParser::cmdMaxiter, 1, 0, "<N>",
     "Stops after N rounds of this start (a resumed run numbers its rounds on from the saved ones)."},
    {"maxsecs", &CmdlineParser::cmdMaxsecs, 1, 0, "<N>",
     "Stops N seconds after the search began (preparation not counted); the seeded construction stops there "
     "too."},
    {"maxsame", &CmdlineParser::cmdMaxsame, 1, 0, "<N>", "Stops after N rounds without a better best score."},
    {"logfile", &CmdlineParser::cmdLogfile, 1, 0, "<file>", "Appends statistics of the best agent to file."},
    {"logiter", &CmdlineParser::cmdLogiter, 1, 0, "<N>", "Writes a log line every N rounds (default 10)."},
    {"threads", &CmdlineParser::cmdThreads, 1, 0, "<N>", "Worker threads (default 0: one per processor core)."},
    {"config", &CmdlineParser::cmdConfig, 1, 0, "<key>=<value>", "Sets a setting (see the end of this help), without blanks."},
    {"c", &CmdlineParser::cmdConfig, 1, 0, "<key>=<value>", "The same as --config."},
    {"autosave", &CmdlineParser::cmdAutosave, 1, 0, "<N>", "Saves the state and the results every N seconds."},
    {"prefix", &CmdlineParser::cmdPrefix, 1, 0, "<text>",
     "Without --save: the files are named text + a time stamp."},
    {"save", &CmdlineParser::cmdSave, 1, 0, "<file>",
     "The state file (default: the --resume file, else a time stamp)."},
    {"resume", &CmdlineParser::cmdResume, 1, 0, "<file>", "Continues the run saved in file, and saves it there."},
    {"ntw", &CmdlineParser::cmdNtw, 1, 1, "<file>", "Reads networks in NTW format."},
    {"sif", &CmdlineParser::cmdSif, 2, 1, "<G> <file>", "Reads the network of a group in SIF format."},
    {"edgelist", &CmdlineParser::cmdEdgeList, 2, 1, "<G> <file>",
     "Reads the network of a group as an edge list."},
    {"gw", &CmdlineParser::cmdGw, 2, 1, "<G> <file>", "Reads the network of a group as a LEDA graph."},
    {"grsig", &CmdlineParser::cmdGrsig, 2, 1, "<G> <file>",
     "Reads the graphlet signatures of a group (korvel-graphlets)."},
    {"nodelogdist", &CmdlineParser::cmdNodeLogDist, 0, 1, "", "Builds the node-degree distance tables."},
    {"pop", &CmdlineParser::cmdPop, 1, 0, "<N>", "Agents made per round, the population size (default 400)."},
    {"undirected", &CmdlineParser::cmdUndirected, 0, 0, "", "Treats every edge as undirected."},
    {"no-prematch", &CmdlineParser::cmdNoPrematch, 0, 0, "", "Kept for old command lines; changes nothing."},
    {"seeded", &CmdlineParser::cmdSeeded, 0, 0, "", "Builds the initial population from similar node pairs."},
    {"localsearch", &CmdlineParser::cmdLocalSearch, 0, 0, "", "Gives half of every round's offspring to local search."},
    {"transplant", &CmdlineParser::cmdTransplant, 0, 0, "",
     "Makes 0.3 of the offspring that local search leaves by region transplant between two parents."},
    {"adaptive", &CmdlineParser::cmdAdaptive, 0, 0, "",
     "Draws half of the offspring's operators by how many of the best agents each made the round before."},
    {"difference-search", &CmdlineParser::cmdDifferenceSearch, 0, 0, "",
     "Makes 0.3 of the offspring that local search and transplant leave by local search where two parents differ."},
    {"edge-table", &CmdlineParser::cmdEdgeTable, 0, 0, "",
     "Writes the aligned network as an edge table of tuples (base.edgetable.tsv); with --clusters, that of the "
     "clusters too (base.clusters.edgetable.tsv)."},
    {"clusters", &CmdlineParser::cmdClusters, 0, 0, "",
     "Writes ortholog clusters beside the results (base.clusters.tsv)."},
    {"seed", &CmdlineParser::cmdSeed, 1, 0, "<N>", "Seed of the random numbers (0 to 4294967295)."},
    {"seqsim-transform", &CmdlineParser::cmdSeqSimTransform, 1, 0, "<T>",
     "How list values become similarities: given, max, protein, rank or evalue."},
    {"help", nullptr, 0, 0, "", "Prints this help."},
    {"h", nullptr, 0, 0, "", "The same as --help."},
    {"version", nullptr, 0, 0, "", "Prints the version and the commit it was built from."},
    {nullptr, nullptr, 0, 0, nullptr, nullptr},
};

CmdlineParser::Request CmdlineParser::Wanted() const
{
    // Help is tested first, so "--version --help" asks for the help. These options have no handler
    // in the table, and this is what makes them take effect.
    if (names("help") || names("h"))
        return Request::Help;
    return names("version") ? Request::Version : Request::Run;
}

bool CmdlineParser::Apply(ProgramState& state)
{
    // The whole line gets its first pass before any input is read, so a network option may stand
    // before --groups on the line.
    if (!applyPass(state, 0))
        return false;
    // Said before any input is read, while the line is still in view.
    state._settingSources.reportCommandLine();
    // A new run's settings are all known now; a resumed state file may still set the weights.
    if (state._userSettings.resumeFile.empty() &&
        !state.CheckCommandLineWeights(names("seqsim") || names("blast-tab"))) {
        // Stopping here spares the reading of input files, which starts with pass 1.
        Console::Error("There were command line errors, bailing out...\n");
        return false;
    }
    // Takes over forceUndirectedEdges alone from the -c settings, because the networks are read in
    // pass 1; the other settings wait until Prepare. It must stay between the two passes.
    state.ApplyCommandLineReadSettings();
    return applyPass(state, 1);
}

bool CmdlineParser::names(const char* option) const
{
    for (int i = 0; i < _argc; ++i) {
        const char* arg = _argv[i];
        // Parameters are passed over, so a file that is called "help" does not ask for the help.
        if (arg[0] != '-')
            continue;
        // The number of dashes is not checked, here or in handleEntry: "-save" and "--save" name
        // the same option.
        while (*arg == '-')
            ++arg;
        if (std::strcmp(arg, option) == 0)
            return true;
    }
    return false;
}

bool CmdlineParser::applyPass(ProgramState& state, int pass)
{
    int index = 0;
    while (index < _argc) {
        const int r = handleEntry(index, state, pass);
        if (r < 0) {
            Console::Error("There were command line errors, bailing out...\n");
            return false;
        }
        // One step for the option itself and r for its parameters: "--grnum 2" at index 0 gives r
        // = 1, and the walk goes on at index 2.
        index += r + 1;
    }
    return true;
}

int CmdlineParser::handleEntry(int index, ProgramState& state, int pass)
{
    if (index < 0 || index >= _argc || _argv[index] == nullptr)
        return -1;
    const char* arg = _argv[index];
    // Reached when an option has more parameters than it takes: in "--no-save x" the walk arrives
    // at x, where an option should stand.
    if (arg[0] != '-') {
        Console::Error("Error: No context for \"%s\"\n", arg);
        return -1;
    }
    while (*arg == '-')
        ++arg;
    if (*arg == '\0') {
        Console::Error("Error: Malformed command line: empty option\n");
        return -1;
    }
    // Whatever begins with a dash ends the parameters, negative numbers included: "--maxiter -5"
    // counts none and is refused as having too few.
    unsigned given = 0;
    for (int i = index + 1; i < _argc && _argv[i][0] != '-'; ++i)
        ++given;

    const CmdlineEntry* entry = cmdtab;
    // Names are compared whole and in table order; the row with a null name ends the search, so it
    // must stay the last.
    while (entry->name && std::string(entry->name) != arg)
        ++entry;
    if (!entry->name) {
        Console::Error("Error: Unknown option: \"%s\"\n", arg);
        return -1;
    }
    int count = entry->paramCount;
    if (count == CmdlineEntry::GROUP_COUNT) {
        // For --groups the table holds a marker in place of a count. After "--grnum 3" it becomes
        // 3 here, in the second pass as well, where the names still have to be stepped over.
        count = int(state._userSettings.groupCount);
        // Both options are applied in the first pass, in the order they stand.
        if (count < 2) {
            Console::Error("Error: option '%s': The number of groups is not known yet: --grnum <N> must come "
                           "before --%s\n",
                           arg, arg);
            return -1;
        }
    }
    // Too few parameters end the parse; surplus ones are left for the next step of the walk to
    // reject.
    if (int(given) < count) {
        Console::Error("Error: Option \"%s\": Need %u params, got %u\n", arg, unsigned(count), given);
        return -1;
    }
    // An option of the other pass is still checked and measured, then skipped by its count. This
    // also keeps a row without a handler from being called.
    if (entry->pass != pass || !entry->handler)
        return count;
    Console::Info("Option: %s\n", arg);
    // The handler overwrites the settings in place, so a copy from before is needed for
    // recordSettings to tell what the option changed.
    const AlgorithmSettings before = state._userSettings;
    // The handler sees its first parameter as params[0]; the count check above guarantees as many
    // entries as the table promises.
    const int r = (this->*entry->handler)(state, _argv + index + 1);
    if (r < 0)
        return r;
    recordSettings(state, *entry, index, count, before);
    // The table's count is returned and not r, as some handlers return a smaller number: --blast
    // returns 1 for three parameters, and advancing by that would land on its second group name.
    return count;
}

void CmdlineParser::recordSettings(ProgramState& state, const CmdlineEntry& entry, int index, int count,
                                   const AlgorithmSettings& before) const
{
    // The rows "config" and "c" share one handler, so comparing the handler recognises both
    // spellings.
    const bool config = entry.handler == &CmdlineParser::cmdConfig;
    // A one-letter name gets one dash and a longer one two, whatever was typed: "--c weightGED=1"
    // is recorded as "-c weightGED=1".
    std::string text = (config && entry.name[1] == '\0' ? "-" : "--") + std::string(entry.name);
    for (int i = 1; i <= count; ++i)
        text += std::string(" ") + _argv[index + i];
    if (!config) {
        // The reading options of pass 1 add input; the others set what the run does, the last
        // value counting.
        if (!state._settingSources.addOption(text, count == 0, before, state._userSettings) && count > 0 &&
            entry.pass == 0)
            state._settingSources.addRunOption(entry.name, text);
        return;
    }
    // The handler took the text: a known key with a value in its range.
    const std::string setting = _argv[index + 1];
    // The first '=' divides the text: for "weightGED=1" eq is 9, the key is the 9 characters
    // before it and the value is "1".
    const size_t eq = setting.find('=');
    const SettingRow& row = *SettingsTable::find(setting.substr(0, eq));
    double value = 0;
    row.parse(setting.substr(eq + 1), value);
    state._settingSources.addConfig(text, row, value);
}
