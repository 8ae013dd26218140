#pragma once
#include <string>
#include <vector>

#include "config/UserSettings.h"
#include "input/FastMatrix.h"
#include "input/Matrix.h"
#include "shared/NodeMapping.h"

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
    std::vector<FastMatrix<double>*> greedyTopoForward;
    std::vector<FastMatrix<double>*> greedyTopoBackward;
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
    double gedScores[18] = {};
    ProteinHolder* holder = nullptr;
    std::vector<NodeMapping> defaultMappings;
    std::vector<unsigned> pairEdgeCount;
    std::vector<double> pairMaxGED;
    const UserSettings& settings;
    ThreadPool* pool = nullptr;
    bool ready = false;
    std::vector<unsigned> subsetCountBySize;
    std::vector<unsigned> subsetBlockEnds;
    std::vector<unsigned> subsetMasks;
    std::vector<unsigned> subsetRanks;

    unsigned groupCount() const { return settings.groupCount; }
    unsigned pairCount() const { return settings.pairCount; }
    unsigned pairIdx(unsigned i, unsigned j) const
    {
        const unsigned n = settings.groupCount;
        return i * (2 * n - i - 1) / 2 + (j - i - 1);
    }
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
    void _CalcCombinedScores(unsigned i, unsigned j);
    void _GenerateSubsestSizeAmount();
    void _FillGreedyIntializationData();
    void _FillGreedyIntializationTopologicalScores(unsigned a, unsigned b, FastMatrix<double>& table);
};
