#pragma once
#include <string>
#include <vector>

// One network file named on the command line, in the order given.
struct NetworkSource {
    enum Kind { NTW, SIF, EDGELIST, GW };
    Kind kind;
    std::string group; // empty for NTW, whose lines name their groups
    std::string file;
};

// The command line of korvel-eval. The network options are those of korvel
// (--grnum, --groups, --edgelist, --sif, --gw, --ntw) or, instead, --resume with a
// state file; the alignment is given with --mapping (a korvel .mmapping file) or --alignment (a
// table or cluster list, AlignmentTableReader); --truth and --tsv are optional. Unlike korvel,
// the options may stand in any order.
class EvalOptions {
public:
    // False with a message in error (the caller shows it with the usage hint).
    bool Parse(int argc, const char* const* argv);

    unsigned groupCount = 0;
    std::vector<std::string> groupNames;
    std::vector<NetworkSource> sources;
    std::string resumeFile;
    std::string mappingFile;
    std::string alignmentFile;
    std::string truthFile;
    std::string truthPairsFile;
    // --seqsim and --blast-tab: G1 G2 Gf file, as korvel takes them.
    std::vector<std::vector<std::string>> pairLists;
    bool tsv = false;
    // --hit-bound: the highest share of aligned pairs with a list entry of a one-to-one alignment.
    bool hitBound = false;
    bool help = false;
    bool version = false;
    std::string error;

    // The usage, made from the option table.
    static std::string Usage();
};
