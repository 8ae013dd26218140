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
#include "util/Console.h"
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

uint32_t DataHolder::pairNamesChecksum(unsigned i, unsigned j) const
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
        Console::Error("DataHolder: ERROR: UserSetting::CheckAndApply() not called!");
        return false;
    }
    if (ready)
        return true;
    const unsigned n = groupCount();
    if (n == 0 || !holder || holder->nodesById.size() < n || holder->groupNames.size() < n) {
        Console::Error("DataHolder: ERROR: No groups to prepare (group count %u)\n", n);
        return false;
    }
    // Every list gets exactly one allocated table per group or pair: sizing commands may
    // have run for another count, and the seqsim option grows its list with null entries.
    SetupGroups(n);

    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = i + 1; j < n; ++j) {
            if (!setupSEQSIMMatrixGroupPair(i, j))
                return false;
            transferBLASTScores(i, j);
        }
    for (unsigned g = 0; g < n; ++g)
        transferConnectionMatrixGroup(g);
    holder->Cleanup();
    for (unsigned g = 0; g < n; ++g)
        fillNeighborVectorGroup(g);
    fillGEDScoreArray();
    calcMisc();
    generateDefaultMappings();
    setupOtherMatrices();
    ready = true;
    Console::Info("DataHolder: Done!\n");
    return true;
}

void DataHolder::transferConnectionMatrixGroup(unsigned g)
{
    // This line, the inverted-matrix line below and the first-not-prematched line of
    // calcMiscGroup are fixed console texts of the preparation; they stay although no inverted
    // table is built (the absence of an edge is read from the same rows) and no node is ever
    // prematched (so the first index is always 0).
    Console::Info("DataHolder: Transferring connection lookup matrix, group %u ...\n", g);
    if (g < holder->adjacency.size())
        edges[g] = std::move(holder->adjacency[g]);
    else
        edges[g].clear();
    Console::Info("DataHolder: Generating inverted matrix...\n");
}

void DataHolder::fillNeighborVectorGroup(unsigned g)
{
    Console::Info("DataHolder: Setting up node neighbors vector, group %u ...\n", g);
    for (ProteinNode* node : holder->nodesById[g]) {
        node->neighborIds.clear();
        node->neighborIds.reserve(node->degree());
        for (const Node* n : node->neighbors)
            node->neighborIds.push_back(static_cast<const ProteinNode*>(n)->id);
    }
}

void DataHolder::fillGEDScoreArray()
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

void DataHolder::calcMisc()
{
    const unsigned n = groupCount();
    maxDegree = maxNodeCount = maxEdgeCount = totalNodeCount = totalEdgeCount = 0;
    for (unsigned g = 0; g < n; ++g) {
        calcMiscGroup(g);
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
    Console::Info("DataHolder: Total edge count: %u\n", totalEdgeCount);
}

void DataHolder::calcMiscGroup(unsigned g)
{
    groupMaxNodeId[g] = groupMaxDegree[g] = groupEdgeCount[g] = 0;
    bool unreciprocated = false;
    const std::vector<ProteinNode*>& nodes = holder->nodesById[g];
    for (unsigned k = 0; k < nodes.size(); ++k) {
        ProteinNode* node = nodes[k];
        groupMaxNodeId[g] = std::max(groupMaxNodeId[g], node->id);
        groupMaxDegree[g] = std::max(groupMaxDegree[g], node->degree());
        groupEdgeCount[g] += node->degree();
        for (auto s = node->successors.begin(); !unreciprocated && s != node->successors.end(); ++s)
            unreciprocated = (*s)->successors.count(node) == 0;
    }
    if (!nodes.empty())
        Console::Info("DataHolder: First not prematched index: 0\n");
    if (!unreciprocated) {
        Console::Info("DataHolder: Graphs have only undirected edges, can use faster GED calculation.\n");
    } else {
        Console::Info("DataHolder: Graphs have directed edges, using slower GED calculation.\n");
        directed = true;
    }
    groupEdgeCount[g] /= 2;
    maxDegree = std::max(maxDegree, groupMaxDegree[g]);
    maxNodeCount = std::max(maxNodeCount, nodeCount(g));
    maxEdgeCount = std::max(maxEdgeCount, groupEdgeCount[g]);
}

void DataHolder::generateDefaultMappings()
{
    Console::Info("DataHolder: Generating default mappings...\n");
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

void DataHolder::setupOtherMatrices()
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
            setupNodeDistanceMatrix(i, j);
            setupGraphletMatrix(i, j);
            const char* nameI = holder->groupNames[i].c_str();
            const char* nameJ = holder->groupNames[j].c_str();
            Console::Info("DataHolder: Max node ID in group %s: %u\n", nameI, groupMaxNodeId[i]);
            Console::Info("DataHolder: Max node ID in group %s: %u\n", nameJ, groupMaxNodeId[j]);
            Console::Info("DataHolder: Max node degree in group %s: %u\n", nameI, groupMaxDegree[i]);
            Console::Info("DataHolder: Max node degree in group %s: %u\n", nameJ, groupMaxDegree[j]);
            Console::Info("DataHolder: number of edges in group %s: %u\n", nameI, groupEdgeCount[i]);
            Console::Info("DataHolder: number of edges in group %s: %u\n", nameJ, groupEdgeCount[j]);
            calcCombinedScores(i, j);
        }
}

