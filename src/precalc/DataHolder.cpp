#include "precalc/DataHolder.h"

#include <algorithm>
#include <cstdio>
#include <limits>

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

} // namespace

DataHolder::DataHolder(const UserSettings& s) : settings(s) {}

DataHolder::~DataHolder()
{
    for (auto* list : {&combinedScores, &graphletScores, &nodeDistScores, &blastScores, &seqSimScores})
        deleteOwned(*list);
    deleteOwned(connection);
    deleteOwned(notConnection);
    deleteOwned(connectionColumnWise);
    deleteOwned(notConnectionColumnWise);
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
    resizeOwned(connection, n);
    resizeOwned(notConnection, n);
    resizeOwned(connectionColumnWise, n);
    resizeOwned(notConnectionColumnWise, n);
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
    FastMatrix<unsigned char>& rows = *connection[g];
    FastMatrixColumnWise<unsigned char>& cols = *connectionColumnWise[g];
    static const Matrix<unsigned char> none;
    const Matrix<unsigned char>& m =
        g < holder->connectivityMatrices.size() ? holder->connectivityMatrices[g] : none;
    const bool absent = m.width == 0 || m.height == 0;
    const uint32_t w = absent ? 0 : m.width;
    const uint32_t h = absent ? 0 : m.height;
    rows.resize(w, h);
    cols.resize(w, h);
    // The registry stores an edge a -> b at (row b, column a), which is (x = a, y = b) here.
    for (uint32_t y = 0; y < h; ++y) {
        const unsigned char* src = &m.data[size_t(y) * w];
        unsigned char* dst = rows.row(y);
        for (uint32_t x = 0; x < w; ++x)
            dst[x] = src[x] != 0;
    }
    // Column-wise copy in tiles, so that neither side is walked with a long stride.
    const uint32_t tile = 64;
    for (uint32_t y0 = 0; y0 < h; y0 += tile)
        for (uint32_t x0 = 0; x0 < w; x0 += tile)
            for (uint32_t x = x0; x < std::min(w, x0 + tile); ++x)
                for (uint32_t y = y0; y < std::min(h, y0 + tile); ++y)
                    cols(x, y) = rows(x, y);

    printf("DataHolder: Generating inverted matrix...\n");
    FastMatrix<unsigned char>& notRows = *notConnection[g];
    FastMatrixColumnWise<unsigned char>& notCols = *notConnectionColumnWise[g];
    notRows.resize(w, h);
    notCols.resize(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            notRows(x, y) = 1 - rows(x, y);
    for (uint32_t x = 0; x < w; ++x)
        for (uint32_t y = 0; y < h; ++y)
            notCols(x, y) = 1 - cols(x, y);
}

void DataHolder::_FillNeighborVectorGroup(unsigned g)
{
    printf("DataHolder: Setting up node neighbors vector, group %u ...\n", g);
    for (ProteinNode* node : holder->nodesById[g]) {
        node->neighborIds.clear();
        node->neighborNodes.clear();
        node->outOnlyIds.clear();
        node->outOnlyNodes.clear();
        node->inOnlyIds.clear();
        node->inOnlyNodes.clear();
        node->bidirIds.clear();
        node->bidirNodes.clear();
        node->neighborIds.reserve(node->degree());
        node->neighborNodes.reserve(node->degree());
        node->outOnlyIds.reserve(node->outDegree());
        node->outOnlyNodes.reserve(node->outDegree());
        node->inOnlyIds.reserve(node->inDegree());
        node->inOnlyNodes.reserve(node->inDegree());

        for (Node* n : node->neighbors) {
            const ProteinNode* other = static_cast<const ProteinNode*>(n);
            node->neighborIds.push_back(other->id);
            node->neighborNodes.push_back(other);
            if (node->successors.count(n) && node->predecessors.count(n)) {
                node->bidirIds.push_back(other->id);
                node->bidirNodes.push_back(other);
            }
        }
        for (Node* n : node->successors)
            if (!node->predecessors.count(n)) {
                node->outOnlyIds.push_back(static_cast<const ProteinNode*>(n)->id);
                node->outOnlyNodes.push_back(static_cast<const ProteinNode*>(n));
            }
        for (Node* n : node->predecessors)
            if (!node->successors.count(n)) {
                node->inOnlyIds.push_back(static_cast<const ProteinNode*>(n)->id);
                node->inOnlyNodes.push_back(static_cast<const ProteinNode*>(n));
            }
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
    neighborMatrices.resize(n);
    for (unsigned g = 0; g < n; ++g) {
        _CalcMiscGroup(g);
        _CalcNeighborsMatrixGroup(g);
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

void DataHolder::_CalcNeighborsMatrixGroup(unsigned g)
{
    FastMatrix<unsigned>& m = neighborMatrices[g];
    const std::vector<ProteinNode*>& nodes = holder->nodesById[g];
    if (nodes.empty()) {
        m.clear();
        return;
    }
    m.resize(groupMaxDegree[g] + 1, uint32_t(nodes.size()));
    for (uint32_t y = 0; y < nodes.size(); ++y) {
        const std::vector<unsigned>& ids = nodes[y]->neighborIds;
        unsigned* row = m.row(y);
        row[0] = unsigned(ids.size());
        std::copy(ids.begin(), ids.end(), row + 1);
        std::sort(row + 1, row + 1 + ids.size());
    }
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

void DataHolder::_SetupOtherMatrices()
{
    const unsigned n = groupCount();
    nodeDegrees.assign(holder->useNodeDegreeDistance ? n : 0, std::vector<NodeDegree>());
    for (unsigned g = 0; g < nodeDegrees.size(); ++g) {
        nodeDegrees[g].assign(size_t(nodeCount(g)) + 1, NodeDegree());
        for (const ProteinNode* node : holder->nodesById[g])
            nodeDegrees[g][node->id] = nodeDegreeOf(node);
    }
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

