#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "config/UserSettings.h"
#include "precalc/GEDInfo.h"
#include "util/FastMatrix.h"
#include "util/Matrix.h"
#include "util/tools.h"
#include "model/NodeMapping.h"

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
    unsigned firstNotPrematched = 0;
    std::vector<FastMatrix<double>*> combinedScores;
    std::vector<FastMatrix<double>*> graphletScores;
    std::vector<FastMatrix<double>*> nodeDistScores;
    std::vector<FastMatrix<double>*> blastScores;
    std::vector<FastMatrix<double>*> seqSimScores;
    // Topological similarity of the greedy initialisation, one table per pair: forward has
    // x = identifier in the lower group, y = identifier in the higher one, backward the
    // transpose. Interior entry = min(degree a, degree b) / maxDegree, the share of the
    // largest degree that the two nodes can keep as conserved edges at best, so that the
    // term points the same way as the edge part of the score and costs one pass per pair.
    // Row 0, column 0 and (0, 0) are 0. The tables cost two dense tables per pair, so they
    // are allocated only when greedy initialisation can run (evo_greedyInitOnInit != 0 or
    // evo_greedyInitPerRound > 0); otherwise every entry is an empty table (width 0).
    std::vector<FastMatrix<double>*> greedyTopoForward;
    std::vector<FastMatrix<double>*> greedyTopoBackward;
    // Per group, index = identifier: sum over the node's neighbours m of 1 / degree(m); entry 0 is 0.
    std::vector<std::vector<double>> greedyWeights;
    std::vector<FastMatrix<unsigned char>*> connection;
    std::vector<FastMatrix<unsigned char>*> notConnection;
    std::vector<FastMatrixColumnWise<unsigned char>*> connectionColumnWise;
    std::vector<FastMatrixColumnWise<unsigned char>*> notConnectionColumnWise;
    unsigned maxDegree = 0;
    unsigned maxNodeCount = 0;
    unsigned maxEdgeCount = 0;
    unsigned totalNodeCount = 0;
    unsigned totalEdgeCount = 0;
    unsigned* groupMaxNodeId = nullptr;
    unsigned* groupMaxDegree = nullptr;
    unsigned* groupEdgeCount = nullptr;
    std::vector<FastMatrix<unsigned int>> neighborMatrices;
    // Cost of one edit of each class (GEDInfo).
    double gedScores[GEDInfo::CLASSES] = {};
    ProteinHolder* holder = nullptr;
    std::vector<NodeMapping> defaultMappings;
    std::vector<unsigned> pairEdgeCount;
    std::vector<double> pairMaxGED;
    const UserSettings& settings;
    ThreadPool* pool = nullptr;
    bool ready = false;
    // Subsets of groups that contain group 0 (odd masks), ordered by size and, within a size,
    // lexicographically by their sorted group lists (the lowest group in which two masks
    // differ decides; the mask holding it comes first). This is the breadth-first order of
    // the agents' sub-mapping table. 2^(N-1) entries each: time and memory O(2^N).
    std::vector<unsigned> subsetCountBySize;
    std::vector<unsigned> subsetBlockEnds;
    std::vector<unsigned> subsetMasks;

    unsigned groupCount() const { return settings.groupCount; }
    unsigned pairCount() const { return settings.pairCount; }
    unsigned pairIdx(unsigned i, unsigned j) const { return pairIndex(i, j, settings.groupCount); }
    // Node count of group g (size of the registry's identifier list).
    unsigned nodeCount(unsigned g) const;

    void _TransferConnectionMatrixGroup(unsigned g);
    void _FillNeighborVectorGroup(unsigned g);
    void _FillGEDScoreArray();
    void _CalcMisc();
    void _CalcMiscGroup(unsigned g);
    void _CalcNeighborsMatrixGroup(unsigned g);
    void _GenerateDefaultMappings();
    bool _SetupSEQSIMMatrixGroupPair(unsigned i, unsigned j);
    bool _ReadSEQSIMMatrixText(unsigned i, unsigned j, const std::string& file, unsigned first,
                               Matrix<double>& table);
    void _TransferBLASTScores(unsigned i, unsigned j);
    void _SetupOtherMatrices();
    void _SetupNodeDistanceMatrix(unsigned i, unsigned j);
    void _SetupGraphletMatrix(unsigned i, unsigned j);
    void _PrecalcGraphletScores(unsigned i, unsigned j, Matrix<double>& m);
    // Pool job: one row of the graphlet table (row = position in group j, job = the call's record).
    static void _CalcGraphletMatrixRow(MTRand& rand, void* row, void* job, void* unused);
    void _CalcCombinedScores(unsigned i, unsigned j);
    void _GenerateSubsetSizeAmount();
    void _FillGreedyInitializationData();
    void _FillGreedyInitializationTopologicalScores(unsigned a, unsigned b, FastMatrix<double>& table);
    // Adler-32 over the names of group i's nodes, then group j's, each with its zero byte
    // (the key of the sequence-similarity and graphlet work files).
    uint32_t _PairNamesChecksum(unsigned i, unsigned j) const;

private:
    unsigned _arrayGroups = 0;  // entries of the three per-group arrays
};
