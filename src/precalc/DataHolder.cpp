#include "precalc/DataHolder.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

#include "input/BlastTabReader.h"
#include "input/GraphletScore.h"
#include "input/ProteinHolder.h"
#include "input/SimilarityList.h"
#include "precalc/NodeDistance.h"
#include "threads/Threading.h"
#include "util/ProgressBar.h"
#include "util/tools.h"

namespace {

// Grows or shrinks a list of owned tables to n entries; every entry ends up allocated.
template <typename M>
void resizeOwned(std::vector<M*>& tables, size_t n)
{
    for (size_t k = n; k < tables.size(); ++k)
        delete tables[k];
    tables.resize(n, nullptr);
    for (M*& t : tables)
        if (!t)
            t = new M();
}

template <typename M>
void deleteOwned(std::vector<M*>& tables)
{
    for (M* t : tables)
        delete t;
    tables.clear();
}

void resizeArray(unsigned*& array, size_t oldSize, size_t newSize)
{
    unsigned* fresh = new unsigned[newSize]();
    if (array)
        std::copy(array, array + std::min(oldSize, newSize), fresh);
    delete[] array;
    array = fresh;
}

unsigned pairsOf(unsigned groups)
{
    return groups * (groups - 1) / 2;
}

template <typename T>
bool hasShape(const FastMatrix<T>& t, uint32_t width, uint32_t height)
{
    return t.width == width && t.height == height;
}

// Reads a pair table from its work file; a file whose table has another shape (another
// network under a colliding name) is treated like a missing one.
bool readPairWorkFile(const std::string& name, uint32_t width, uint32_t height, Matrix<double>& m)
{
    if (m.readFromFile(name) && m.width == width && m.height == height)
        return true;
    m.clear();
    return false;
}

void copyToFast(const Matrix<double>& m, FastMatrix<double>& t)
{
    t.resize(m.width, m.height);
    for (uint32_t y = 0; y < m.height; ++y)
        std::copy(&m.data[size_t(y) * m.width], &m.data[size_t(y) * m.width] + m.width, t.row(y));
}

// The record shared by the row jobs of one graphlet table.
struct GraphletRows {
    Matrix<double>* m;
    const std::vector<ProteinNode*>* first;
    const std::vector<ProteinNode*>* second;
    Lockable* barLock;
    ProgressBar* bar;
};

} // namespace

DataHolder::DataHolder(const UserSettings& s) : settings(s) {}

DataHolder::~DataHolder()
{
    for (auto* list : {&combinedScores, &graphletScores, &nodeDistScores, &blastScores, &seqSimScores})
        deleteOwned(*list);
    delete[] groupMaxNodeId;
    delete[] groupMaxDegree;
    delete[] groupEdgeCount;
}

void DataHolder::SetupGroups(unsigned n)
{
    defaultMappings.resize(n);
    resizeArray(groupMaxNodeId, _arrayGroups, n);
    resizeArray(groupMaxDegree, _arrayGroups, n);
    resizeArray(groupEdgeCount, _arrayGroups, n);
    _arrayGroups = n;
    edges.resize(n);
    const unsigned pairs = pairsOf(n);
    for (auto* list : {&combinedScores, &graphletScores, &nodeDistScores, &blastScores, &seqSimScores})
        resizeOwned(*list, pairs);
}

unsigned DataHolder::nodeCount(unsigned g) const
{
    return unsigned(holder->nodesById[g].size());
}

uint32_t DataHolder::_PairNamesChecksum(unsigned i, unsigned j) const
{
    uint32_t sum = 1;
    for (unsigned g : {i, j})
        for (const ProteinNode* node : holder->nodesById[g])
            sum = adler32Update(sum, node->proto->name.c_str(), node->proto->name.size() + 1);
    return sum;
}

bool DataHolder::Precalc()
{
    if (!settings.applied) {
        printf("DataHolder: ERROR: UserSetting::CheckAndApply() not called!");
        return false;
    }
    if (ready)
        return true;
    const unsigned n = groupCount();
    if (n == 0 || !holder || holder->nodesById.size() < n || holder->groupNames.size() < n) {
        printf("DataHolder: ERROR: No groups to prepare (group count %u)\n", n);
        return false;
    }
    // Every list gets exactly one allocated table per group or pair: sizing commands may
    // have run for another count, and the seqsim option grows its list with null entries.
    SetupGroups(n);

    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = i + 1; j < n; ++j) {
            if (!_SetupSEQSIMMatrixGroupPair(i, j))
                return false;
            _TransferBLASTScores(i, j);
        }
    for (unsigned g = 0; g < n; ++g)
        _TransferConnectionMatrixGroup(g);
    holder->Cleanup();
    for (unsigned g = 0; g < n; ++g)
        _FillNeighborVectorGroup(g);
    _FillGEDScoreArray();
    _CalcMisc();
    _GenerateDefaultMappings();
    _SetupOtherMatrices();
    ready = true;
    printf("DataHolder: Done!\n");
    return true;
}

void DataHolder::_TransferConnectionMatrixGroup(unsigned g)
{
    printf("DataHolder: Transferring connection lookup matrix, group %u ...\n", g);
    if (g < holder->adjacency.size())
        edges[g] = std::move(holder->adjacency[g]);
    else
        edges[g].clear();
    // The absence of an edge is read from the same rows; the step keeps its line on the console.
    printf("DataHolder: Generating inverted matrix...\n");
}

void DataHolder::_FillNeighborVectorGroup(unsigned g)
{
    printf("DataHolder: Setting up node neighbors vector, group %u ...\n", g);
    for (ProteinNode* node : holder->nodesById[g]) {
        node->neighborIds.clear();
        node->neighborIds.reserve(node->degree());
        for (const Node* n : node->neighbors)
            node->neighborIds.push_back(static_cast<const ProteinNode*>(n)->id);
    }
}

void DataHolder::_FillGEDScoreArray()
{
    const UserSettings& s = settings;
    for (unsigned first = NO_EDGE; first <= EDGE_BOTH; ++first)
        for (unsigned second = NO_EDGE; second <= EDGE_BOTH; ++second) {
            double cost;
            if (first == second)
                cost = first == NO_EDGE ? 0.0 : s.edgeSubstitutedGEDScore;
            else if (second == NO_EDGE)
                cost = s.edgeRemovedGEDScore;
            else if (first == NO_EDGE)
                cost = s.edgeAddedGEDScore;
            else if (first == EDGE_BOTH)
                cost = s.edgeUndirectedToDirectedGEDScore;
            else if (second == EDGE_BOTH)
                cost = s.edgeDirectedToUndirectedGEDScore;
            else
                cost = s.edgeFlippedGEDScore;
            gedScores[GEDInfo::edgeClass(first, second)] = cost;
        }
    gedScores[GEDInfo::NODE_ADDED] = s.nodeAddedGEDScore;
    gedScores[GEDInfo::NODE_REMOVED] = s.nodeRemovedGEDScore;
}

void DataHolder::_CalcMisc()
{
    const unsigned n = groupCount();
    maxDegree = maxNodeCount = maxEdgeCount = totalNodeCount = totalEdgeCount = 0;
    for (unsigned g = 0; g < n; ++g) {
        _CalcMiscGroup(g);
        totalNodeCount += nodeCount(g);
        totalEdgeCount += groupEdgeCount[g];
    }

    double edgeCost = -1, nodeCost = -1;
    for (unsigned c = GEDInfo::edgeClass(NO_EDGE, NO_EDGE) + 1; c < GEDInfo::EDGE_CLASSES; ++c)
        edgeCost = std::max(edgeCost, gedScores[c]);
    nodeCost = std::max(nodeCost, std::max(gedScores[GEDInfo::NODE_ADDED], gedScores[GEDInfo::NODE_REMOVED]));
    pairEdgeCount.assign(pairsOf(n), 0);
    pairMaxGED.assign(pairsOf(n), 0.0);
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = i + 1; j < n; ++j) {
            const unsigned p = pairIdx(i, j);
            pairEdgeCount[p] = groupEdgeCount[i] + groupEdgeCount[j];
            pairMaxGED[p] = double(nodeCount(i) + nodeCount(j)) * nodeCost + double(pairEdgeCount[p]) * edgeCost;
        }
    printf("DataHolder: Total edge count: %u\n", totalEdgeCount);
}

void DataHolder::_CalcMiscGroup(unsigned g)
{
    groupMaxNodeId[g] = groupMaxDegree[g] = groupEdgeCount[g] = 0;
    firstNotPrematched = 0;
    bool unreciprocated = false;
    bool foundNotPrematched = false;
    const std::vector<ProteinNode*>& nodes = holder->nodesById[g];
    for (unsigned k = 0; k < nodes.size(); ++k) {
        ProteinNode* node = nodes[k];
        groupMaxNodeId[g] = std::max(groupMaxNodeId[g], node->id);
        groupMaxDegree[g] = std::max(groupMaxDegree[g], node->degree());
        groupEdgeCount[g] += node->degree();
        for (auto s = node->successors.begin(); !unreciprocated && s != node->successors.end(); ++s)
            unreciprocated = (*s)->successors.count(node) == 0;
        if (!foundNotPrematched && !node->prematched) {
            foundNotPrematched = true;
            firstNotPrematched = k;
            printf("DataHolder: First not prematched index: %u\n", k);
        }
    }
    if (!unreciprocated) {
        printf("DataHolder: Graphs have only undirected edges, can use faster GED calculation.\n");
    } else {
        printf("DataHolder: Graphs have directed edges, using slower GED calculation.\n");
        directed = true;
    }
    groupEdgeCount[g] /= 2;
    maxDegree = std::max(maxDegree, groupMaxDegree[g]);
    maxNodeCount = std::max(maxNodeCount, nodeCount(g));
    maxEdgeCount = std::max(maxEdgeCount, groupEdgeCount[g]);
}

void DataHolder::_GenerateDefaultMappings()
{
    printf("DataHolder: Generating default mappings...\n");
    for (unsigned g = 0; g < groupCount(); ++g) {
        NodeMapping& mapping = defaultMappings[g];
        mapping.ids.clear();
        mapping.nodes.clear();
        mapping.ids.reserve(maxNodeCount);
        mapping.nodes.reserve(maxNodeCount);
        for (const ProteinNode* node : holder->nodesById[g]) {
            mapping.ids.push_back(node->id);
            mapping.nodes.push_back(node);
        }
        mapping.ids.resize(maxNodeCount, 0);
        mapping.nodes.resize(maxNodeCount, nullptr);
        mapping.hashIfInvalid();
    }
    defaultMappings[0].isReference = true;
}

bool DataHolder::_SetupSEQSIMMatrixGroupPair(unsigned i, unsigned j)
{
    const std::vector<std::string>& files = settings.seqSimFiles;
    const unsigned p = pairIdx(i, j);
    if (files.empty() || p >= files.size())
        return true;
    const std::string& file = files[p];
    if (file.empty() || (!settings.usePairSeqSim && !settings.useSeqSim))
        return true;
    printf("DataHolder: Loading sequence similarity matrix (%s)\n", file.c_str());

    // A BLAST report gives another table than a list of the same networks, and each score another one.
    const bool blastTable = p < settings.seqSimFormats.size() && settings.seqSimFormats[p] == UserSettings::BLAST_TABLE;
    char name[48];
    snprintf(name, sizeof(name), "seqsim-%u%s.bin", _PairNamesChecksum(i, j),
             !blastTable ? "" : settings.blastTabEValue ? "-evalue" : "-bitscore");
    Matrix<double> table;
    if (!readPairWorkFile(name, nodeCount(i) + 1, nodeCount(j) + 1, table)) {
        printf("DataHolder: Loading sequence similarity from text file (may take a while...)\n");
        // A missing first-column entry is no group at all, which the reader refuses.
        const unsigned first = p < settings.seqSimFirstGroups.size() ? settings.seqSimFirstGroups[p]
                                                                     : std::numeric_limits<unsigned>::max();
        if (!(blastTable ? BlastTabReader::Read(*holder, i, j, first, file, settings.blastTabEValue != 0,
                                                settings.pairNullValue, table)
                         : readSimilarityList(*holder, i, j, file, first, settings.pairNullValue, table)))
            return false;
        if (!settings.noWorkfiles)
            table.writeToFile(name, true);
    }
    copyToFast(table, *seqSimScores[p]);
    return true;
}

void DataHolder::_TransferBLASTScores(unsigned i, unsigned j)
{
    const unsigned ni = nodeCount(i), nj = nodeCount(j);
    const unsigned p = pairIdx(i, j);
    FastMatrix<double>& t = *blastScores[p];
    if (!holder->hasBLAST) {
        // The dummy table would hold -1 everywhere, which is what the combined scores read
        // for an absent table, so it is never allocated: one dense table less per pair at peak.
        printf("DataHolder: No BLAST data present, using dummy entries for groups %s and %s...\n",
               holder->groupNames[i].c_str(), holder->groupNames[j].c_str());
        t.clear();
        return;
    }
    // -1 everywhere covers the borders.
    t.resize(ni + 1, nj + 1, -1.0);
    printf("DataHolder: Transferring BLAST lookup matrix...\n");
    static const Matrix<double> none;
    const Matrix<double>& raw = p < holder->blastMatrices.size() ? holder->blastMatrices[p] : none;
    double sum = 0, lowest = -1, highest = -1;
    unsigned used = 0, invalid = 0;
    {
        ProgressBar bar(nj);
        t(0, 0) = 0;
        for (const ProteinNode* b : holder->nodesById[j]) {
            const bool column = b->blastIndex >= 0 && uint32_t(b->blastIndex) < raw.width;
            for (const ProteinNode* a : holder->nodesById[i]) {
                const bool row = a->blastIndex >= 0 && uint32_t(a->blastIndex) < raw.height;
                const double v = row && column ? raw.at(a->blastIndex, b->blastIndex) : -1.0;
                t(a->id, b->id) = v;
                if (v < 0) {
                    ++invalid;
                    continue;
                }
                sum += v;
                ++used;
                if (lowest < 0 || v < lowest)
                    lowest = v;
                if (v > highest)
                    highest = v;
            }
            bar.Step();
        }
    }
    const double total = double(ni) * double(nj);
    printf("BLAST: Score Sum: %f  (used %u entries, %.3f%%)\n", sum, used, 100.0 * used / total);
    printf("BLAST: Score Avg: %f\n", sum / (total - invalid));
    printf("BLAST: Score Lowest: %f\n", lowest);
    printf("BLAST: Score Highest: %f\n", highest);
    printf("BLAST: Invalid Entries: %u  (%.3f%%)\n", invalid, 100.0 * invalid / total);
}

void DataHolder::_SetupOtherMatrices()
{
    const unsigned n = groupCount();
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = i + 1; j < n; ++j) {
            _SetupNodeDistanceMatrix(i, j);
            _SetupGraphletMatrix(i, j);
            const char* nameI = holder->groupNames[i].c_str();
            const char* nameJ = holder->groupNames[j].c_str();
            printf("DataHolder: Max node ID in group %s: %u\n", nameI, groupMaxNodeId[i]);
            printf("DataHolder: Max node ID in group %s: %u\n", nameJ, groupMaxNodeId[j]);
            printf("DataHolder: Max node degree in group %s: %u\n", nameI, groupMaxDegree[i]);
            printf("DataHolder: Max node degree in group %s: %u\n", nameJ, groupMaxDegree[j]);
            printf("DataHolder: number of edges in group %s: %u\n", nameI, groupEdgeCount[i]);
            printf("DataHolder: number of edges in group %s: %u\n", nameJ, groupEdgeCount[j]);
            _CalcCombinedScores(i, j);
        }
}

void DataHolder::_SetupNodeDistanceMatrix(unsigned i, unsigned j)
{
    if (!holder->useNodeDegreeDistance)
        return;
    printf("DataHolder: Precalculating node distance scores...\n");
    const unsigned ni = nodeCount(i), nj = nodeCount(j);
    ProgressBar bar(nj + 1);
    FastMatrix<double>& t = *nodeDistScores[pairIdx(i, j)];
    t.resize(ni + 1, nj + 1, settings.pairNullValue);
    t(0, 0) = 0;
    bar.Step();
    for (const ProteinNode* b : holder->nodesById[j]) {
        double* row = t.row(b->id);
        for (const ProteinNode* a : holder->nodesById[i])
            row[a->id] = calcNodeDegreeDistance(a, b);
        bar.Step();
    }
}

void DataHolder::_SetupGraphletMatrix(unsigned i, unsigned j)
{
    if (!holder->hasGraphletSigs)
        return;
    char name[32];
    snprintf(name, sizeof(name), "grsigs-%u.bin", _PairNamesChecksum(i, j));
    printf("DataHolder: Setting up graphlet score lookup matrix (file: %s)...\n", name);
    Matrix<double> m;
    if (!readPairWorkFile(name, nodeCount(i) + 1, nodeCount(j) + 1, m)) {
        _PrecalcGraphletScores(i, j, m);
        if (!settings.noWorkfiles && m.writeToFile(name, false))
            printf("DataHolder: Dumped graphlet score lookup matrix to file %s\n", name);
    }
    copyToFast(m, *graphletScores[pairIdx(i, j)]);
}

void DataHolder::_PrecalcGraphletScores(unsigned i, unsigned j, Matrix<double>& m)
{
    const std::vector<ProteinNode*>& first = holder->nodesById[i];
    const std::vector<ProteinNode*>& second = holder->nodesById[j];
    m.resize(uint32_t(first.size()) + 1, uint32_t(second.size()) + 1);
    printf("DataHolder: Precalculating graphlet scores...\n");
    ProgressBar bar(uint32_t(second.size()) + 1);
    m.at(0, 0) = 0;
    for (const ProteinNode* a : first)
        m.at(0, a->id) = settings.pairNullValue;
    for (const ProteinNode* b : second)
        m.at(b->id, 0) = settings.pairNullValue;
    bar.Step();

    Lockable barLock;
    GraphletRows job{&m, &first, &second, &barLock, &bar};
    std::vector<uintptr_t> inlineRows;
    if (pool && pool->workerCount() > 0) {
        pool->assertIdle();
        pool->lock();
        for (uintptr_t r = 0; r < second.size(); ++r)
            if (!pool->addJobUnsafe(_CalcGraphletMatrixRow, reinterpret_cast<void*>(r), &job, nullptr))
                inlineRows.push_back(r);
        pool->unlock();
        pool->waitUntilEmpty();
    } else {
        // Without started workers a queued batch would never drain.
        for (uintptr_t r = 0; r < second.size(); ++r)
            inlineRows.push_back(r);
    }
    if (!inlineRows.empty()) {
        MTRand unused;
        for (uintptr_t r : inlineRows)
            _CalcGraphletMatrixRow(unused, reinterpret_cast<void*>(r), &job, nullptr);
    }
}

void DataHolder::_CalcGraphletMatrixRow(MTRand&, void* row, void* record, void*)
{
    const GraphletRows& job = *static_cast<const GraphletRows*>(record);
    const ProteinNode* b = (*job.second)[reinterpret_cast<uintptr_t>(row)];
    double* out = &job.m->at(b->id, 0);
    for (const ProteinNode* a : *job.first)
        out[a->id] = calcGraphletDistance(a, b);
    job.barLock->lock();
    job.bar->Step();
    job.barLock->unlock();
}

void DataHolder::_CalcCombinedScores(unsigned i, unsigned j)
{
    printf("DataHolder: Precalculating BLAST, graphlets, node log distance to the corresponding combined score "
           "(if needed)...\n");
    const unsigned p = pairIdx(i, j);
    const uint32_t w = nodeCount(i) + 1, h = nodeCount(j) + 1;
    FastMatrix<double>& combined = *combinedScores[p];
    combined.resize(w, h);
    FastMatrix<double>& blast = *blastScores[p];
    const FastMatrix<double>& nodeDist = *nodeDistScores[p];
    const FastMatrix<double>& graphlets = *graphletScores[p];
    const FastMatrix<double>& seqSim = *seqSimScores[p];
    const double wNodeDist = settings.pairWeightNodeDist;
    const double wGraphlets = settings.pairWeightGraphlets;
    const double wSeqSim = settings.pairWeightSeqSim;
    // An absent BLAST table (no BLAST input) reads as -1 everywhere: never a hit.
    const bool useBlast = hasShape(blast, w, h);
    const bool useNodeDist = wNodeDist > 0 && hasShape(nodeDist, w, h);
    const bool useGraphlets = wGraphlets > 0 && hasShape(graphlets, w, h);
    const bool useSeqSim = wSeqSim > 0 && hasShape(seqSim, w, h);
    const double threshold = settings.thresholdBLAST;

    for (uint32_t y = 0; y < h; ++y) {
        double* out = combined.row(y);
        for (uint32_t x = 0; x < w; ++x) {
            const double b = useBlast ? blast(x, y) : -1.0;
            if (b >= 0 && b <= threshold) {
                out[x] = b;
                continue;
            }
            double sum = 0;
            if (useNodeDist)
                sum += nodeDist(x, y) * wNodeDist;
            if (useGraphlets)
                sum += graphlets(x, y) * wGraphlets;
            if (useSeqSim)
                sum += seqSim(x, y) * wSeqSim;
            out[x] = sum;
        }
    }
    blast.clear();
    printf("DataHolder: BLAST matrix cleared, no longer needed\n");
}
