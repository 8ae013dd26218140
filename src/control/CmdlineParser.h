#pragma once

struct AlgorithmSettings;
class CmdlineParser;
class ProgramState;

// One command-line option: its name without dashes, its handler, its parameter count, the pass it
// is applied in, and how the help shows it (its parameters and one sentence).
struct CmdlineEntry {
    // The parameter count of an option that takes one name per group (--groups).
    static const int GROUP_COUNT = -2;
    const char* name;
    // Null for the options that main answers before the passes (--help, --version).
    int (CmdlineParser::*handler)(ProgramState& state, char** params);
    int paramCount;
    int pass;
    const char* params;
    const char* help;
};

// Two-pass, table-driven parser of the command line.
class CmdlineParser {
public:
    // The options, in lookup order, ended by an entry without a name.
    static const CmdlineEntry cmdtab[];

    enum class Request { Run, Help, Version };

    CmdlineParser(int argc, char** argv) : _argc(argc - 1), _argv(argv + 1) {}
    // --help (-h) or --version anywhere on the line; they win over everything else.
    Request Wanted() const;
    bool Apply(ProgramState& state);
    bool applyPass(ProgramState& state, int pass);
    int handleEntry(int index, ProgramState& state, int pass);

private:
    // Whether the line names the option (without its dashes).
    bool names(const char* option) const;
    // Tells the state's setting sources what the option of entry at index, with its count
    // parameters, set, against the settings before it.
    void recordSettings(ProgramState& state, const CmdlineEntry& entry, int index, int count,
                        const AlgorithmSettings& before) const;
    int cmdGrnum(ProgramState& state, char** params);
    int cmdGroups(ProgramState& state, char** params);
    int cmdBlast(ProgramState& state, char** params);
    int cmdSeqSim(ProgramState& state, char** params);
    int cmdBlastTab(ProgramState& state, char** params);
    int cmdNoWorkfiles(ProgramState& state, char** params);
    int cmdNoSave(ProgramState& state, char** params);
    int cmdAcceptEmpty(ProgramState& state, char** params);
    int cmdCreate(ProgramState& state, char** params);
    int cmdMaxiter(ProgramState& state, char** params);
    int cmdMaxsecs(ProgramState& state, char** params);
    int cmdMaxsame(ProgramState& state, char** params);
    int cmdLogfile(ProgramState& state, char** params);
    int cmdLogiter(ProgramState& state, char** params);
    int cmdThreads(ProgramState& state, char** params);
    int cmdConfig(ProgramState& state, char** params);
    int cmdAutosave(ProgramState& state, char** params);
    int cmdPrefix(ProgramState& state, char** params);
    int cmdSave(ProgramState& state, char** params);
    int cmdResume(ProgramState& state, char** params);
    int cmdNtw(ProgramState& state, char** params);
    int cmdSif(ProgramState& state, char** params);
    int cmdEdgeList(ProgramState& state, char** params);
    int cmdGw(ProgramState& state, char** params);
    int cmdGrsig(ProgramState& state, char** params);
    int cmdNodeLogDist(ProgramState& state, char** params);
    int cmdPop(ProgramState& state, char** params);
    int cmdUndirected(ProgramState& state, char** params);
    int cmdNoPrematch(ProgramState& state, char** params);
    int cmdSeeded(ProgramState& state, char** params);
    int cmdSeed(ProgramState& state, char** params);
    int cmdSeqSimTransform(ProgramState& state, char** params);
    int cmdLocalSearch(ProgramState& state, char** params);
    int cmdTransplant(ProgramState& state, char** params);
    int cmdAdaptive(ProgramState& state, char** params);
    int cmdDifferenceSearch(ProgramState& state, char** params);
    int cmdRecommended(ProgramState& state, char** params);
    int cmdEdgeTable(ProgramState& state, char** params);
    int cmdClusters(ProgramState& state, char** params);

    int _argc;
    char** _argv;
};
