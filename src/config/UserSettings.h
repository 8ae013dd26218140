#pragma once
#include <string>
#include <vector>

#include "config/StateWriter.h"

enum AlgoID { ALGO_BEES = 0, ALGO_EVO = 1 };

template <typename T>
bool from_str(const std::string& text, T& value);

// Every tunable value of a run. Written by the command line, the state file and
// --config before preparation; read-only afterwards.
class UserSettings {
public:
    // The state command of one setting: "V key value".
    static const std::string CommandV;

    UserSettings();

    // Derives the use* flags and pairWeightSum; always true.
    bool CheckAndApply();
    // Adds one "V key value" line per configuration key, in the state-file order.
    void serialize(StateWriter& out);
    // Applies one configuration key; false for an unknown key or a value that does not convert.
    bool unserialize(const std::string& key, const std::string& value);

    bool usePairGED;
    bool usePairSeqSim;
    bool useGED;
    bool useGraphlets;
    bool usePairsum;
    bool useNodeDist;
    bool useSeqSim;
    double pairWeightSum;

    unsigned groupCount;
    unsigned pairCount;
    unsigned subsetCount;

    double weightGraphlets;
    double weightPairsum;
    double weightGED;
    double weightSeqSim;
    double weightNodeDist;
    double thresholdBLAST;
    double pairWeightGraphlets;
    double pairWeightGED;
    double pairWeightNodeDist;
    double pairWeightSeqSim;
    double pairNullValue;
    float basicHealth;
    float maxHealthDrop;
    unsigned forceUndirectedEdges;
    unsigned matchSameNames;
    double edgeAddedGEDScore;
    double edgeRemovedGEDScore;
    double edgeSubstitutedGEDScore;
    double edgeFlippedGEDScore;
    double edgeDirectedToUndirectedGEDScore;
    double edgeUndirectedToDirectedGEDScore;
    double nodeAddedGEDScore;
    double nodeRemovedGEDScore;
    unsigned maxAgents;
    unsigned evo_greedyInitOnInit;
    double evo_greedyInitScoreLimit;
    double evo_greedyInitPerRound;
    double greedyEpsilon;
    unsigned islands_coarseThreadGranularity;
    unsigned islands_algoIterations[2];
    float islands_zoneGranularity;
    unsigned islands_minZoneIterations;
    unsigned islands_startZoneIslands;
    unsigned islands_zoneCheckInterval;
    unsigned islands_maxIslandsPerZone;
    // Initial population built from node similarity and topology instead of random shuffles.
    unsigned seededInit;
    // Share of each round's offspring made by local search, and the moves it tries per offspring.
    double localSearchShare;
    unsigned localSearchMoves;
    // Seed of a reproducible run (--seed): every random draw derives from it, the round and the
    // job's index in its batch. 0 seeds from the clock.
    unsigned randomSeed;
    // Islands of the run that saved the state (korvel-mpi), 0 for a run of one process.
    unsigned islandCount;

    int maxSeconds;
    int maxIterations;
    int maxSameIterations;
    int threadCount;
    int noWorkfiles;
    int noSave;
    int autosaveSeconds;
    std::string resumeFile;
    std::string saveFile;
    std::string resultPrefix;
    std::string logFile;
    unsigned logInterval;
    int acceptEmpty;
    int createState;
    // BLAST tabular reports (--blast-tab): 0 takes the bit score over the file's largest as the
    // similarity, 1 takes -log10(e-value), capped at 180, over the file's largest such value.
    unsigned blastTabEValue;
    // How the values of a similarity list or BLAST report become similarities (SimilarityTransform:
    // 0 as given, 1 over the file's maximum, 2 per protein, 3 by rank, 4 -log10 e-value capped).
    unsigned seqSimTransform;
    // 1: lines of a similarity list that name a protein of neither network are skipped and counted
    // instead of stopping the run.
    unsigned seqSimSkipUnknown;
    // Per pair: a similarity file, the group of its first column and its format.
    enum SeqSimFormat { SIMILARITY_LIST = 0, BLAST_TABLE = 1 };
    std::vector<std::string> seqSimFiles;
    std::vector<unsigned> seqSimFirstGroups;
    std::vector<unsigned> seqSimFormats;

    bool applied;
};
