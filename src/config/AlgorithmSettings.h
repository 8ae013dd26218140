#pragma once

// The values of the configuration keys (-c key=value and the "V key value" lines of a state
// file). Their names, defaults and ranges are the rows of SettingsTable; the constructor sets
// every default from there.
struct AlgorithmSettings {
    AlgorithmSettings();

    // Weights of the final score's terms.
    double weightPairsum;
    double weightGraphlets;
    double weightGED;
    double weightNodeDist;
    double weightSeqSim;
    // Weights of a pair score's terms and the score of a pair without data.
    double pairWeightGraphlets;
    double pairWeightGED;
    double pairWeightNodeDist;
    double pairWeightSeqSim;
    double pairNullValue;
    double thresholdBLAST;
    unsigned forceUndirectedEdges;
    // Graph edit distance costs.
    double edgeAddedGEDScore;
    double edgeRemovedGEDScore;
    double edgeSubstitutedGEDScore;
    double edgeFlippedGEDScore;
    double edgeDirectedToUndirectedGEDScore;
    double edgeUndirectedToDirectedGEDScore;
    double nodeAddedGEDScore;
    double nodeRemovedGEDScore;
    // The evolutionary search.
    float basicHealth;
    float maxHealthDrop;
    unsigned maxAgents;
    double evo_greedyInitPerRound;
    unsigned evo_greedyInitOnInit;
    // Initial population built from node similarity and topology instead of random shuffles.
    unsigned seededInit;
    // What one conserved edge adds to a node's profit in the seeded construction, against its
    // similarities (each at most 1) to the nodes of the other networks at a position.
    double seededEdgeWeight;
    // How the seeded construction solves its matchings: 0 as a minimum-cost flow, 1 by shortest
    // augmenting paths (10-25 times faster on large networks; equal optima, other ties).
    unsigned seededMatching;
    // Share of each round's offspring made by local search, and the moves it tries per offspring.
    double localSearchShare;
    unsigned localSearchMoves;
    // 1: a local search move may exchange the first group's nodes at two positions as well (by
    // exchanging every other group's entries there), so that a tuple whose other nodes agree
    // can take a better node of the first group.
    unsigned localSearchFirstGroup;
    // Share of the local search moves that exchange the entries of several groups (two up to
    // half of them) at the two positions at once: nodes of some networks that agree with each
    // other but not with the rest's move together.
    double localSearchGroupShare;
    // Share of the local search offspring whose copy of the parent first has one group
    // reassigned by a matching of the seeded construction (against all the other groups).
    double localSearchMatchingShare;
    // Local search moves per movable node position (groups 1 to N-1) tried on every constructed
    // agent before the search starts, and the rounds of them (each after the first preceded by a
    // sweep of the construction).
    unsigned seededPolishMoves;
    unsigned seededPolishRounds;
    // Least number of agents built by the seeded construction (the rest of the population are
    // copies of them), rounded up to whole waves of one per worker; 0 builds two per worker. A
    // reproducible run builds 16, whatever the thread count.
    unsigned seededAgents;
    // Sweeps of the seeded construction after the first placement (each reassigns every group).
    unsigned seededSweeps;
    // BLAST tabular reports (--blast-tab): 0 takes the bit score over the file's largest as the
    // similarity, 1 takes -log10(e-value), capped at 180, over the file's largest such value.
    unsigned blastTabEValue;
    // How the values of a similarity list or BLAST report become similarities (SimilarityTransform:
    // 0 as given, 1 over the file's maximum, 2 per protein, 3 by rank, 4 -log10 e-value capped).
    unsigned seqSimTransform;
    // 1: lines of a similarity list that name a protein of neither network are skipped and counted
    // instead of stopping the run.
    unsigned seqSimSkipUnknown;
    // 1 writes the state file gzip-compressed (loading takes either form).
    unsigned stateCompression;
    // 1 keeps every position score as a double, at twice the cache's memory, so that the operators
    // rank tuples by their exact scores. A double is kept anyway where the pair sums weigh into the
    // final score.
    unsigned exactPositionScores;
    bool widePositionScores() const { return weightPairsum > 0 || exactPositionScores != 0; }
    // 1 keeps every position score in 16 bits, at half the cache's memory, rounded to 1/65534 of
    // the range a pair's scores can take; where the cache keeps doubles, it still does.
    unsigned compactPositionScores;
    bool compactPositionCache() const { return compactPositionScores != 0 && !widePositionScores(); }
    // 1 lets an agent at rest give its position scores back; they are computed again, the same
    // to the bit, when it is drawn as a parent. Less memory for more work per round.
    unsigned releasePositionScores;
    // 1 keeps the position scores of an agent at rest in blocks shared with the agents it was
    // made from wherever they are equal (most of an offspring's), instead of a copy of its own:
    // about a third of the memory, for more time per round (the crossovers read the blocks).
    unsigned sharePositionScores;
    // Seed of a reproducible run (--seed): every random draw derives from it, the round and the
    // job's index in its batch. 0 seeds from the clock.
    unsigned randomSeed;
    // Islands of the run that saved the state (korvel-mpi), 0 for a run of one process.
    unsigned islandCount;
    // Ortholog clusters (--clusters): 1 writes base.clusters.tsv at every save; the clusters
    // written have at least the minimum confidence. A conserved edge weighs edgeWeight against a
    // similarity of 1, and a member needs the support of that share of its cluster's other groups
    // (by similarity or a conserved edge), of the similarity share by similarity, and be similar
    // to the member share of its members there; with the fringe, the members peeled off a cluster
    // for want of it form a cluster of their own.
    unsigned clusterOutput;
    double clusterMinConfidence;
    double clusterEdgeWeight;
    double clusterSupport;
    double clusterSimilaritySupport;
    double clusterMemberSupport;
    unsigned clusterFringe;
    unsigned clusterSplit;
    // 1 adds the offspring each operator made and the new best agents it gave to the console's
    // operator statistics.
    unsigned operatorReport;
    // Share of the offspring (of those local search leaves) made by region transplant, and the
    // regions it tries per offspring.
    double transplantShare;
    unsigned transplantRegions;
    // Share of the offspring whose operator is drawn by what each operator made of the best
    // fifth of the population; the rest keep the fixed mix.
    double adaptiveShare;
    // Share of the offspring (of those local search and transplant leave) made by local search
    // where a ranked parent and a second parent differ.
    double differenceSearchShare;
    // 1: the octopus crossover lists and ranks only the tuples whose nodes are all still free,
    // the only ones it can take: far less work per offspring, other draws than with 0.
    unsigned crossoverFreeTuples;

    // Keys that state files have always carried and that nothing computes with: read, kept and
    // written back, so that old files load and new ones read the same.
    unsigned matchSameNames;
    double evo_greedyInitScoreLimit;
    unsigned islands_coarseThreadGranularity;
    unsigned islands_algoIterationsBees;
    unsigned islands_algoIterationsEvo;
    float islands_zoneGranularity;
    unsigned islands_minZoneIterations;
    unsigned islands_startZoneIslands;
    unsigned islands_zoneCheckInterval;
    unsigned islands_maxIslandsPerZone;

    // Fixed: the greedy initialisation takes a candidate within 1 - greedyEpsilon of the best.
    static constexpr double greedyEpsilon = 0.001;
};
