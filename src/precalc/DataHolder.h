#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "config/UserSettings.h"
#include "input/Adjacency.h"
#include "precalc/GEDInfo.h"
#include "precalc/NodeDistance.h"
#include "precalc/NodeMapping.h"
#include "precalc/PairScoreTable.h"
#include "util/FastMatrix.h"
#include "util/Matrix.h"
#include "util/tools.h"

class MTRand;
class ProteinHolder;
class ThreadPool;

// Every table that scoring and search read but never change. Built once by Precalc().
class DataHolder {
public:
    explicit DataHolder(const UserSettings& settings);
    ~DataHolder();
    DataHolder(const DataHolder&) = delete;
    DataHolder& operator=(const DataHolder&) = delete;

    // Sizes the per-group and per-pair tables for n groups (existing entries stay).
    void SetupGroups(unsigned n);
    bool Precalc();

    bool directed = false;
    // By pair: element (node of the first group, node of the second).
    std::vector<PairScoreTable*> combinedScores;
    std::vector<PairScoreTable*> graphletScores;
    std::vector<PairScoreTable*> nodeDistScores;
    std::vector<PairScoreTable*> blastScores;
    std::vector<PairScoreTable*> seqSimScores;
    // Dense or sparse pair tables; the automatic choice goes by size, the others are for tests.
    PairScoreTable::Form tableForm = PairScoreTable::Form::AUTOMATIC;
    // By group, by identifier: what the node-degree distance reads (with the node-degree tables).
    std::vector<std::vector<NodeDegree>> nodeDegrees;
    // Every group's edges by node identifier (taken over from the registry): what the edit
    // counts and the move evaluation test edges with.
    std::vector<Adjacency> edges;
    unsigned maxDegree = 0;
    unsigned maxNodeCount = 0;
    unsigned maxEdgeCount = 0;
    unsigned totalNodeCount = 0;
    unsigned totalEdgeCount = 0;
    unsigned* groupMaxNodeId = nullptr;
    unsigned* groupMaxDegree = nullptr;
    unsigned* groupEdgeCount = nullptr;
    // Cost of one edit of each class (GEDInfo).
    double gedScores[GEDInfo::CLASSES] = {};
    ProteinHolder* holder = nullptr;
    std::vector<NodeMapping> defaultMappings;
    std::vector<unsigned> pairEdgeCount;
    std::vector<double> pairMaxGED;
    const UserSettings& settings;
    ThreadPool* pool = nullptr;
    bool ready = false;

    unsigned groupCount() const { return settings.groupCount; }
    unsigned pairCount() const { return settings.pairCount; }
    unsigned pairIdx(unsigned i, unsigned j) const { return pairIndex(i, j, settings.groupCount); }
    // Node count of group g (size of the registry's identifier list).
    unsigned nodeCount(unsigned g) const;

    void transferConnectionMatrixGroup(unsigned g);
    void fillNeighborVectorGroup(unsigned g);
    void fillGEDScoreArray();
    void calcMisc();
    void calcMiscGroup(unsigned g);
    void generateDefaultMappings();
    bool setupSEQSIMMatrixGroupPair(unsigned i, unsigned j);
    void transferBLASTScores(unsigned i, unsigned j);
    void setupOtherMatrices();
    void setupNodeDistanceMatrix(unsigned i, unsigned j);
    void setupGraphletMatrix(unsigned i, unsigned j);
    void precalcGraphletScores(unsigned i, unsigned j, Matrix<double>& m);
    // Pairs that the listed form of a w x h graphlet table holds at most.
    static size_t graphletCandidatePairs(uint32_t w, uint32_t h);
    // The listed form of a large graphlet table: every node's best partners by signature, in
    // both directions, the farthest of them for every other pair. Time O(ni x nj), memory
    // O((ni + nj) x candidates).
    void precalcGraphletCandidates(unsigned i, unsigned j);
    // Pool job: one row of the graphlet table (row = position in group j, job = the call's record).
    static void calcGraphletMatrixRow(MTRand& rand, void* row, void* job, void* unused);
    void calcCombinedScores(unsigned i, unsigned j);
    // Adler-32 over the names of group i's nodes, then group j's, each with its zero byte
    // (the key of the sequence-similarity and graphlet work files).
    uint32_t pairNamesChecksum(unsigned i, unsigned j) const;

private:
    unsigned _arrayGroups = 0;  // entries of the three per-group arrays
};
