#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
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

    bool directed() const { return _directed; }
    // By pair: element (node of the first group, node of the second).
    const PairScoreTables& combinedScores() const { return _combinedScores; }
    const PairScoreTables& graphletScores() const { return _graphletScores; }
    const PairScoreTables& nodeDistScores() const { return _nodeDistScores; }
    const PairScoreTables& blastScores() const { return _blastScores; }
    const PairScoreTables& seqSimScores() const { return _seqSimScores; }
    // By pair: whether the combined table holds exactly the elements of the similarity table
    // (no other term weighs into it), so that a pass over the one also sums the other.
    bool combinedIsSeqSim(unsigned pair) const { return pair < _combinedIsSeqSim.size() && _combinedIsSeqSim[pair]; }
    PairScoreTable::Form tableForm() const { return _tableForm; }
    // By group, by identifier: what the node-degree distance reads (with the node-degree tables).
    const std::vector<std::vector<NodeDegree>>& nodeDegrees() const { return _nodeDegrees; }
    // Every group's edges by node identifier (taken over from the registry): what the edit
    // counts and the move evaluation test edges with.
    const std::vector<Adjacency>& edges() const { return _edges; }
    unsigned maxDegree() const { return _maxDegree; }
    unsigned maxNodeCount() const { return _maxNodeCount; }
    unsigned maxEdgeCount() const { return _maxEdgeCount; }
    unsigned totalNodeCount() const { return _totalNodeCount; }
    unsigned totalEdgeCount() const { return _totalEdgeCount; }
    // By group.
    const std::vector<unsigned>& groupMaxNodeId() const { return _groupMaxNodeId; }
    const std::vector<unsigned>& groupMaxDegree() const { return _groupMaxDegree; }
    const std::vector<unsigned>& groupEdgeCount() const { return _groupEdgeCount; }
    // Cost of one edit of each class (GEDInfo).
    const double* gedScores() const { return _gedScores; }
    // The node registry the tables are built from (not owned).
    const ProteinHolder* holder() const { return _holder; }
    void setHolder(ProteinHolder* registry) { _holder = registry; }
    const std::vector<NodeMapping>& defaultMappings() const { return _defaultMappings; }
    // By pair.
    const std::vector<unsigned>& pairEdgeCount() const { return _pairEdgeCount; }
    const std::vector<double>& pairMaxGED() const { return _pairMaxGED; }
    // By pair: the lowest score a position can have and the step of 1/65534 of the range up to
    // the highest, which the 16-bit position-score cache counts in. Computed on first use, from
    // the tables and settings as they are then.
    struct ScoreSteps {
        double low = 0.0;
        double step = 1.0;
    };
    const std::vector<ScoreSteps>& positionScoreSteps() const;
    const UserSettings& settings() const { return _settings; }
    // The workers of the preparation (not owned; none: all on the calling thread).
    ThreadPool* pool() const { return _pool; }
    void setPool(ThreadPool* workers) { _pool = workers; }
    // Set once Precalc() succeeded.
    bool ready() const { return _ready; }

    unsigned groupCount() const { return _settings.groupCount; }
    unsigned pairCount() const { return _settings.pairCount; }
    unsigned pairIdx(unsigned i, unsigned j) const { return pairIndex(i, j, _settings.groupCount); }
    // Node count of group g (size of the registry's identifier list).
    unsigned nodeCount(unsigned g) const;

    // Pairs that the listed form of a w x h graphlet table holds at most.
    static size_t graphletCandidatePairs(uint32_t w, uint32_t h);

private:
    friend struct DataHolderProbe;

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
    // The listed form of a large graphlet table: every node's best partners by signature, in
    // both directions, the farthest of them for every other pair. Time O(ni x nj), memory
    // O((ni + nj) x candidates).
    void precalcGraphletCandidates(unsigned i, unsigned j);
    void calcCombinedScores(unsigned i, unsigned j);
    // Adler-32 over the names of group i's nodes, then group j's, each with its zero byte
    // (the key of the sequence-similarity and graphlet work files).
    uint32_t pairNamesChecksum(unsigned i, unsigned j) const;

    bool _directed = false;
    PairScoreTables _combinedScores;
    PairScoreTables _graphletScores;
    PairScoreTables _nodeDistScores;
    PairScoreTables _blastScores;
    PairScoreTables _seqSimScores;
    std::vector<char> _combinedIsSeqSim;
    // Dense or sparse pair tables; the automatic choice goes by size, the others are for tests.
    PairScoreTable::Form _tableForm = PairScoreTable::Form::AUTOMATIC;
    std::vector<std::vector<NodeDegree>> _nodeDegrees;
    std::vector<Adjacency> _edges;
    unsigned _maxDegree = 0;
    unsigned _maxNodeCount = 0;
    unsigned _maxEdgeCount = 0;
    unsigned _totalNodeCount = 0;
    unsigned _totalEdgeCount = 0;
    std::vector<unsigned> _groupMaxNodeId;
    std::vector<unsigned> _groupMaxDegree;
    std::vector<unsigned> _groupEdgeCount;
    double _gedScores[GEDInfo::CLASSES] = {};
    ProteinHolder* _holder = nullptr;
    std::vector<NodeMapping> _defaultMappings;
    // By group: the nodes by identifier (entry 0 null), which every mapping of the group reads.
    std::vector<std::vector<const ProteinNode*>> _nodeTables;
    std::vector<unsigned> _pairEdgeCount;
    std::vector<double> _pairMaxGED;
    mutable std::vector<ScoreSteps> _positionScoreSteps;
    mutable std::once_flag _positionScoreStepsOnce;
    const UserSettings& _settings;
    ThreadPool* _pool = nullptr;
    bool _ready = false;
};
