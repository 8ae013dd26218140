#include "control/CmdlineParser.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/ProgramState.h"
#include "input/SimilarityTransform.h"
#include "util/tools.h"

namespace {

const unsigned NO_GROUP = 0xFFFFFFFFu;
const long MAX_GROUPS = 32;

// Base-10 prefix of the text, as strtol reads it; text without a number gives 0.
long toNumber(const char* text)
{
    return strtol(text, nullptr, 10);
}

bool isEmpty(const char* text)
{
    return text == nullptr || *text == '\0';
}

UserSettings& settings(ProgramState& state)
{
    return state._userSettings;
}

// Reads a group-and-file option through one of the registry readers; 2 on success.
int readIntoGroup(ProgramState& state, char** params, const char* option,
                  bool (ProgramState::*reader)(const std::string&, unsigned))
{
    if (isEmpty(params[0]) || isEmpty(params[1]))
        return -1;
    const unsigned group = state._registry.GetGroupIdx(params[0]);
    if (group == NO_GROUP) {
        printf("Error: option \xB4%s\xB4: Unknown group \"%s\"\n", option, params[0]);
        return -1;
    }
    return (state.*reader)(params[1], group) ? 2 : -1;
}

// Looks up the two group names of a pair option; false when a name is unknown or both are equal.
bool lookupPair(ProgramState& state, char** params, const char* option, unsigned& lo, unsigned& hi)
{
    lo = state._registry.GetGroupIdx(params[0]);
    hi = state._registry.GetGroupIdx(params[1]);
    if (lo == NO_GROUP || hi == NO_GROUP)
        return false;
    if (lo == hi) {
        printf("Error: option \xB4%s\xB4: The two groups must differ, got \"%s\" twice\n", option, params[0]);
        return false;
    }
    if (lo > hi)
        std::swap(lo, hi);
    return true;
}

int cmdGrnum(ProgramState& state, char** params)
{
    if (isEmpty(params[0]))
        return -1;
    const long n = toNumber(params[0]);
    if (n < 2 || n > MAX_GROUPS) {
        printf("Error: option \xB4grnum\xB4: The number of groups must be from 2 to %ld, got \"%s\"\n", MAX_GROUPS,
               params[0]);
        return -1;
    }
    state.SetupGroupCount(unsigned(n));
    cmdtab[1].paramCount = int(n);
    state._AddToManualList(ProgramState::CommandGRPNUM + " " + std::to_string(n));
    return 1;
}

int cmdGroups(ProgramState& state, char** params)
{
    const unsigned n = settings(state).groupCount;
    if (n < 2)
        return -1;
    std::string line = ProgramState::CommandGRPNAMES;
    for (unsigned i = 0; i < n; ++i) {
        if (isEmpty(params[i]) || params[i][0] == '-')
            return -1;
        state._registry.SetGroupName(params[i]);
        line += ' ';
        line += params[i];
    }
    state._AddToManualList(line);
    return int(n);
}

int cmdBlast(ProgramState& state, char** params)
{
    state._registry.blastMatrices.resize(settings(state).pairCount);
    unsigned lo, hi;
    if (!lookupPair(state, params, "blast", lo, hi))
        return -1;
    return state.ReadBLASTMatrix(lo, hi, params[2]) ? 1 : -1;
}

// A similarity file of one pair: "G1 G2 Gf file", Gf being the group of its first column.
int registerPairList(ProgramState& state, char** params, const char* option, unsigned format)
{
    state._dataHolder.seqSimScores.resize(settings(state).pairCount, nullptr);
    unsigned lo, hi;
    if (!lookupPair(state, params, option, lo, hi))
        return -1;
    const unsigned first = state._registry.GetGroupIdx(params[2]);
    if (first == NO_GROUP)
        return -1;
    if (first != lo && first != hi) {
        printf("Error: option \xB4%s\xB4: The first-column group \"%s\" is neither \"%s\" nor \"%s\"\n", option,
               params[2], params[0], params[1]);
        return -1;
    }
    return state.RegisterSeqSim(lo, hi, first, params[3], format) ? 0 : -1;
}

int cmdSeqSim(ProgramState& state, char** params)
{
    return registerPairList(state, params, "seqsim", UserSettings::SIMILARITY_LIST);
}

int cmdBlastTab(ProgramState& state, char** params)
{
    return registerPairList(state, params, "blast-tab", UserSettings::BLAST_TABLE);
}

int cmdNoWorkfiles(ProgramState& state, char**)
{
    settings(state).noWorkfiles = 1;
    return 0;
}

int cmdNoSave(ProgramState& state, char**)
{
    settings(state).noSave = 1;
    return 0;
}

int cmdAcceptEmpty(ProgramState& state, char**)
{
    settings(state).acceptEmpty = 1;
    return 0;
}

int cmdCreate(ProgramState& state, char**)
{
    settings(state).createState = 1;
    return 0;
}

int cmdMaxiter(ProgramState& state, char** params)
{
    settings(state).maxIterations = int(toNumber(params[0]));
    return 1;
}

int cmdMaxsecs(ProgramState& state, char** params)
{
    settings(state).maxSeconds = int(toNumber(params[0]));
    return 1;
}

int cmdMaxsame(ProgramState& state, char** params)
{
    settings(state).maxSameIterations = int(toNumber(params[0]));
    return 1;
}

int cmdLogfile(ProgramState& state, char** params)
{
    if (isEmpty(params[0]))
        return -1;
    settings(state).logFile = params[0];
    return 1;
}

int cmdLogiter(ProgramState& state, char** params)
{
    settings(state).logInterval = unsigned(toNumber(params[0]));
    return 1;
}

int cmdThreads(ProgramState& state, char** params)
{
    const long n = toNumber(params[0]);
    // The pool takes the count as unsigned: a negative one would ask for billions of workers.
    if (n < 0) {
        printf("Error: option \xB4threads\xB4: The thread count must not be negative, got \"%s\"\n", params[0]);
        return -1;
    }
    settings(state).threadCount = int(n);
    return 1;
}

int cmdConfig(ProgramState& state, char** params)
{
    if (isEmpty(params[0]) || !state.HandleCommandlineCmd(params[0]))
        return -1;
    return 1;
}

int cmdAutosave(ProgramState& state, char** params)
{
    if (isEmpty(params[0]))
        return -1;
    settings(state).autosaveSeconds = int(toNumber(params[0]));
    return 1;
}

int cmdPrefix(ProgramState& state, char** params)
{
    if (isEmpty(params[0]))
        return -1;
    settings(state).resultPrefix = params[0];
    return 1;
}

int cmdSave(ProgramState& state, char** params)
{
    if (isEmpty(params[0]))
        return -1;
    settings(state).saveFile = params[0];
    return 1;
}

int cmdResume(ProgramState& state, char** params)
{
    if (isEmpty(params[0]))
        return -1;
    UserSettings& s = settings(state);
    s.resumeFile = params[0];
    if (s.saveFile.empty())
        s.saveFile = params[0];
    return 1;
}

int cmdNtw(ProgramState& state, char** params)
{
    if (isEmpty(params[0]) || !state.ReadNetwork(params[0]))
        return -1;
    return 1;
}

int cmdSif(ProgramState& state, char** params)
{
    return readIntoGroup(state, params, "sif", &ProgramState::ReadNetworkSIF);
}

int cmdEdgeList(ProgramState& state, char** params)
{
    return readIntoGroup(state, params, "edgelist", &ProgramState::ReadNetworkEdgelist);
}

int cmdGw(ProgramState& state, char** params)
{
    return readIntoGroup(state, params, "gw", &ProgramState::ReadNetworkGW);
}

int cmdGrsig(ProgramState& state, char** params)
{
    return readIntoGroup(state, params, "grsig", &ProgramState::ReadGraphletSigs);
}

int cmdNodeLogDist(ProgramState& state, char**)
{
    state._registry.useNodeDegreeDistance = true;
    return 0;
}

int cmdPop(ProgramState& state, char** params)
{
    const long n = toNumber(params[0]);
    if (n == 0)
        return -1;
    // The population size is unsigned: a negative one would ask for billions of agents.
    if (n < 0) {
        printf("Error: option \xB4pop\xB4: The population size must not be negative, got \"%s\"\n", params[0]);
        return -1;
    }
    settings(state).maxAgents = unsigned(n);
    return 1;
}

int cmdUndirected(ProgramState& state, char**)
{
    settings(state).forceUndirectedEdges = 1;
    return 0;
}

int cmdNoPrematch(ProgramState& state, char**)
{
    settings(state).matchSameNames = 0;
    return 0;
}

int cmdSeeded(ProgramState& state, char**)
{
    settings(state).seededInit = 1;
    return 0;
}

int cmdSeed(ProgramState& state, char** params)
{
    unsigned seed = 0;
    if (!parseUnsigned(params[0], seed)) {
        printf("Error: option \xB4seed\xB4: The seed must be a number from 0 to 4294967295, got \"%s\"\n", params[0]);
        return -1;
    }
    settings(state).randomSeed = seed;
    return 1;
}

int cmdSeqSimTransform(ProgramState& state, char** params)
{
    if (isEmpty(params[0]) || !SimilarityTransform::parse(params[0], settings(state).seqSimTransform)) {
        printf("Error: option \xB4seqsim-transform\xB4: The transform must be given, max, protein, rank or evalue, "
               "got \"%s\"\n",
               isEmpty(params[0]) ? "" : params[0]);
        return -1;
    }
    return 1;
}

// Half of every round's offspring: the other operators keep making the material that the
// local search polishes.
int cmdLocalSearch(ProgramState& state, char**)
{
    settings(state).localSearchShare = 0.5;
    return 0;
}

} // namespace

CmdlineEntry cmdtab[] = {
    {"grnum", cmdGrnum, 1, 0},
    {"groups", cmdGroups, -1, 0},
    {"blast", cmdBlast, 3, 1},
    {"seqsim", cmdSeqSim, 4, 1},
    {"blast-tab", cmdBlastTab, 4, 1},
    {"no-workfiles", cmdNoWorkfiles, 0, 0},
    {"no-save", cmdNoSave, 0, 0},
    {"accept-empty", cmdAcceptEmpty, 0, 0},
    {"create", cmdCreate, 0, 0},
    {"maxiter", cmdMaxiter, 1, 0},
    {"maxsecs", cmdMaxsecs, 1, 0},
    {"maxsame", cmdMaxsame, 1, 0},
    {"logfile", cmdLogfile, 1, 0},
    {"logiter", cmdLogiter, 1, 0},
    {"threads", cmdThreads, 1, 0},
    {"config", cmdConfig, 1, 0},
    {"c", cmdConfig, 1, 0},
    {"autosave", cmdAutosave, 1, 0},
    {"prefix", cmdPrefix, 1, 0},
    {"save", cmdSave, 1, 0},
    {"resume", cmdResume, 1, 0},
    {"ntw", cmdNtw, 1, 1},
    {"sif", cmdSif, 2, 1},
    {"edgelist", cmdEdgeList, 2, 1},
    {"gw", cmdGw, 2, 1},
    {"grsig", cmdGrsig, 2, 1},
    {"nodelogdist", cmdNodeLogDist, 0, 1},
    {"pop", cmdPop, 1, 0},
    {"undirected", cmdUndirected, 0, 0},
    {"no-prematch", cmdNoPrematch, 0, 0},
    {"seeded", cmdSeeded, 0, 0},
    {"localsearch", cmdLocalSearch, 0, 0},
    {"seed", cmdSeed, 1, 0},
    {"seqsim-transform", cmdSeqSimTransform, 1, 0},
    {nullptr, nullptr, 0, 0},
};

bool CmdlineParser::Apply(ProgramState& state)
{
    return _ApplyPass(state, 0) && _ApplyPass(state, 1);
}

bool CmdlineParser::_ApplyPass(ProgramState& state, int pass)
{
    int index = 0;
    while (index < _argc) {
        const int r = _HandleEntry(index, state, pass);
        if (r < 0) {
            printf("There were command line errors, bailing out...\n");
            return false;
        }
        index += r + 1;
    }
    return true;
}

int CmdlineParser::_HandleEntry(int index, ProgramState& state, int pass)
{
    if (index < 0 || index >= _argc || _argv[index] == nullptr)
        return -1;
    const char* arg = _argv[index];
    if (arg[0] != '-') {
        printf("Error: No context for \"%s\"\n", arg);
        return -1;
    }
    while (*arg == '-')
        ++arg;
    if (*arg == '\0') {
        printf("Error: Malformed command line: empty option\n");
        return -1;
    }
    unsigned given = 0;
    for (int i = index + 1; i < _argc && _argv[i][0] != '-'; ++i)
        ++given;

    const CmdlineEntry* entry = cmdtab;
    while (entry->handler && std::string(entry->name) != arg)
        ++entry;
    if (!entry->handler) {
        printf("Error: Unknown option: \"%s\"\n", arg);
        return -1;
    }
    if (int(given) < entry->paramCount) {
        printf("Error: Option \"%s\": Need %u params, got %u\n", arg, unsigned(entry->paramCount), given);
        return -1;
    }
    if (entry->pass != pass)
        return entry->paramCount;
    printf("Option: %s\n", arg);
    const int r = entry->handler(state, _argv + index + 1);
    return r < 0 ? r : entry->paramCount;
}
