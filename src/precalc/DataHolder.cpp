/*
 * Prepares the per-group and per-pair lookup data for scoring from a node registry and the user
 * settings. Precalc() drives the work: similarity and BLAST scores come in pair by pair, edges
 * move out of the registry, neighbor lists and edit costs are filled, group statistics follow, and
 * default mappings and combined scores come last. The steps communicate through members, so a
 * later one relies on what an earlier one left there. Per-pair data sits in flat lists indexed by
 * pairIdx(i, j) with i < j. positionScoreSteps() stands apart and computes its result on the first
 * call.
 */
#include "precalc/DataHolder.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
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
void resizeOwned(PairScoreTables& tables, size_t n)
{
    // New entries start as null pointers and are filled below; surviving ones keep their table and
    // its contents.
    tables.resize(n);
    for (auto& t : tables)
        if (!t)
            t = std::make_unique<PairScoreTable>();
}

// Number of unordered pairs: 4 groups give 4 * 3 / 2 = 6. For 0 groups the unsigned 0 - 1 wraps,
// but the product is still 0.
unsigned pairsOf(unsigned groups)
{
    return groups * (groups - 1) / 2;
}

} // namespace

// Keeps a reference, so the settings must outlive this object, and group and pair counts are read
// from them live.
DataHolder::DataHolder(const UserSettings& s) : _settings(s) {}

DataHolder::~DataHolder() = default;

void DataHolder::SetupGroups(unsigned n)
{
    _defaultMappings.resize(n);
    _nodeTables.resize(n);
    _groupMaxNodeId.resize(n);
    _groupMaxDegree.resize(n);
    _groupEdgeCount.resize(n);
    _edges.resize(n);
    const unsigned pairs = pairsOf(n);
    for (auto* list : {&_combinedScores, &_graphletScores, &_nodeDistScores, &_blastScores, &_seqSimScores})
        resizeOwned(*list, pairs);
    // Unlike the tables, the flags are reset; calcCombinedScores() sets them again.
    _combinedIsSeqSim.assign(pairs, 0);
}

unsigned DataHolder::nodeCount(unsigned g) const
{
    return unsigned(_holder->nodesById[g].size());
}

uint32_t DataHolder::pairNamesChecksum(unsigned i, unsigned j) const
{
    uint32_t sum = 1;
    for (unsigned g : {i, j})
        for (const ProteinNode* node : _holder->nodesById[g])
            sum = adler32Update(sum, node->proto->name.c_str(), node->proto->name.size() + 1);
    return sum;
}

// Returns true at once when the tables are already built. A failed call leaves _ready false, so it
// can be repeated.
bool DataHolder::Precalc()
{
    if (!_settings.applied) {
        Console::Error("DataHolder: ERROR: UserSetting::CheckAndApply() not called!");
        return false;
    }
    if (_ready)
        return true;
    const unsigned n = groupCount();
    if (n == 0 || !_holder || _holder->nodesById.size() < n || _holder->groupNames.size() < n) {
        Console::Error("DataHolder: ERROR: No groups to prepare (group count %u)\n", n);
        return false;
    }
    // Every list gets exactly one allocated table per group or pair: sizing commands may
    // have run for another count.
    SetupGroups(n);

    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = i + 1; j < n; ++j) {
            // The last step that can fail. It runs before any edges are moved out of the registry,
            // so a failure here leaves them in place.
            if (!setupSEQSIMMatrixGroupPair(i, j))
                return false;
            transferBLASTScores(i, j);
        }
    for (unsigned g = 0; g < n; ++g)
        transferConnectionMatrixGroup(g);
    _holder->Cleanup();
    for (unsigned g = 0; g < n; ++g)
        fillNeighborVectorGroup(g);
    // The order matters from here: calcMisc() reads the edit costs, generateDefaultMappings() pads
    // to the _maxNodeCount that calcMisc() finds, and setupOtherMatrices() reports the group
    // maxima.
    fillGEDScoreArray();
    calcMisc();
    generateDefaultMappings();
    setupOtherMatrices();
    _ready = true;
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
    // Moved, not copied, so the registry's entry must not be read for edges afterwards. A group
    // without an entry gets an empty table.
    if (g < _holder->adjacency.size())
        _edges[g] = std::move(_holder->adjacency[g]);
    else
        _edges[g].clear();
    Console::Info("DataHolder: Generating inverted matrix...\n");
}

void DataHolder::fillNeighborVectorGroup(unsigned g)
{
    Console::Info("DataHolder: Setting up node neighbors vector, group %u ...\n", g);
    for (ProteinNode* node : _holder->nodesById[g]) {
        node->neighborIds.clear();
        node->neighborIds.reserve(node->degree());
        for (const Node* n : node->neighbors)
            node->neighborIds.push_back(static_cast<const ProteinNode*>(n)->id);
        // The set follows node addresses; the operators draw from and walk this list.
        std::sort(node->neighborIds.begin(), node->neighborIds.end());
    }
}

void DataHolder::fillGEDScoreArray()
{
    const UserSettings& s = _settings;
    for (unsigned first = NO_EDGE; first <= EDGE_BOTH; ++first)
        for (unsigned second = NO_EDGE; second <= EDGE_BOTH; ++second) {
            // The order of the tests decides: removal and addition are checked before the
            // EDGE_BOTH cases, so going from EDGE_BOTH to NO_EDGE costs a removal, not a change of
            // direction. What reaches the last branch is two different single directions.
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
            _gedScores[GEDInfo::edgeClass(first, second)] = cost;
        }
    _gedScores[GEDInfo::NODE_ADDED] = s.nodeAddedGEDScore;
    _gedScores[GEDInfo::NODE_REMOVED] = s.nodeRemovedGEDScore;
}

const std::vector<DataHolder::ScoreSteps>& DataHolder::positionScoreSteps() const
{
    std::call_once(_positionScoreStepsOnce, [this] {
        // A position adds its edit cost per degree to the table entry: at most every edge
        // there in the costliest class, both ends counted, and a node.
        double edgeCost = 0.0;
        // Starts just past the class of no edge on either side, which costs 0.
        for (unsigned c = GEDInfo::edgeClass(NO_EDGE, NO_EDGE) + 1; c < GEDInfo::EDGE_CLASSES; ++c)
            edgeCost = std::max(edgeCost, _gedScores[c]);
        const double nodeCost =
            std::max(0.0, std::max(_gedScores[GEDInfo::NODE_ADDED], _gedScores[GEDInfo::NODE_REMOVED]));
        const double ged = _settings.pairWeightGED * (2.0 * edgeCost + nodeCost);
        const double divisor = _settings.pairWeightSum != 0.0 ? _settings.pairWeightSum : 1.0;
        _positionScoreSteps.assign(_combinedScores.size(), ScoreSteps());
        for (size_t p = 0; p < _combinedScores.size(); ++p) {
            double lo = 0.0, hi = 0.0;
            if (_combinedScores[p])
                _combinedScores[p]->valueRange(lo, hi);
            // A negative GED weight makes ged negative, so it may widen the range at either end. A
            // negative divisor reverses the ends, hence the swap.
            lo = (lo + std::min(0.0, ged)) / divisor;
            hi = (hi + std::max(0.0, ged)) / divisor;
            if (lo > hi)
                std::swap(lo, hi);
            _positionScoreSteps[p].low = lo;
            // With table values 0 to 1, ged 2 and divisor 2, low is 0, the highest score 1.5 and
            // the step 1.5 / 65534. An empty range gets step 1, so that dividing by the step stays
            // defined.
            _positionScoreSteps[p].step = hi > lo ? (hi - lo) / 65534.0 : 1.0;
        }
    });
    return _positionScoreSteps;
}

void DataHolder::calcMisc()
{
    const unsigned n = groupCount();
    // calcMiscGroup() only raises the maxima and the totals are added up, so all must start from
    // 0.
    _maxDegree = _maxNodeCount = _maxEdgeCount = _totalNodeCount = _totalEdgeCount = 0;
    for (unsigned g = 0; g < n; ++g) {
        calcMiscGroup(g);
        _totalNodeCount += nodeCount(g);
        _totalEdgeCount += _groupEdgeCount[g];
    }

    double edgeCost = -1, nodeCost = -1;
    for (unsigned c = GEDInfo::edgeClass(NO_EDGE, NO_EDGE) + 1; c < GEDInfo::EDGE_CLASSES; ++c)
        edgeCost = std::max(edgeCost, _gedScores[c]);
    nodeCost = std::max(nodeCost, std::max(_gedScores[GEDInfo::NODE_ADDED], _gedScores[GEDInfo::NODE_REMOVED]));
    _pairEdgeCount.assign(pairsOf(n), 0);
    _pairMaxGED.assign(pairsOf(n), 0.0);
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = i + 1; j < n; ++j) {
            const unsigned p = pairIdx(i, j);
            _pairEdgeCount[p] = _groupEdgeCount[i] + _groupEdgeCount[j];
            // Upper estimate with all nodes and edges of both groups edited at the costliest
            // class: 10 + 12 nodes at cost 1 and 20 + 25 edges at cost 2 give 22 + 90 = 112.
            _pairMaxGED[p] = double(nodeCount(i) + nodeCount(j)) * nodeCost + double(_pairEdgeCount[p]) * edgeCost;
        }
    Console::Info("DataHolder: Total edge count: %u\n", _totalEdgeCount);
}

void DataHolder::calcMiscGroup(unsigned g)
{
    _groupMaxNodeId[g] = _groupMaxDegree[g] = _groupEdgeCount[g] = 0;
    bool unreciprocated = false;
    const std::vector<ProteinNode*>& nodes = _holder->nodesById[g];
    for (unsigned k = 0; k < nodes.size(); ++k) {
        ProteinNode* node = nodes[k];
        _groupMaxNodeId[g] = std::max(_groupMaxNodeId[g], node->id);
        _groupMaxDegree[g] = std::max(_groupMaxDegree[g], node->degree());
        _groupEdgeCount[g] += node->degree();
        // Looks for a successor that does not list this node back. The search stops at the first
        // one, while the outer loop goes on for the maxima and the degree sum.
        for (auto s = node->successors.begin(); !unreciprocated && s != node->successors.end(); ++s)
            unreciprocated = (*s)->successors.count(node) == 0;
    }
    if (!nodes.empty())
        Console::Info("DataHolder: First not prematched index: 0\n");
    if (!unreciprocated) {
        Console::Info("DataHolder: Graphs have only undirected edges, can use faster GED calculation.\n");
    } else {
        Console::Info("DataHolder: Graphs have directed edges, using slower GED calculation.\n");
        // One such group marks the whole holder as directed; a later undirected group does not
        // take it back.
        _directed = true;
    }
    // The degree sum counts an edge at both its ends: a triangle sums to 2 + 2 + 2 = 6, which is 3
    // edges.
    _groupEdgeCount[g] /= 2;
    _maxDegree = std::max(_maxDegree, _groupMaxDegree[g]);
    _maxNodeCount = std::max(_maxNodeCount, nodeCount(g));
    _maxEdgeCount = std::max(_maxEdgeCount, _groupEdgeCount[g]);
}

void DataHolder::generateDefaultMappings()
{
    Console::Info("DataHolder: Generating default mappings...\n");
    for (unsigned g = 0; g < groupCount(); ++g) {
        NodeMapping& mapping = _defaultMappings[g];
        std::vector<const ProteinNode*>& table = _nodeTables[g];
        // Identifiers index this table directly, so they must lie in 1 to nodeCount(g); entry 0
        // stays null.
        table.assign(size_t(nodeCount(g)) + 1, nullptr);
        mapping.ids.clear();
        mapping.ids.reserve(_maxNodeCount);
        for (const ProteinNode* node : _holder->nodesById[g]) {
            mapping.ids.push_back(node->id);
            table[node->id] = node;
        }
        // Pads with identifier 0 to a common length: 3 nodes beside a largest group of 5 give
        // three identifiers and two zeros.
        mapping.ids.resize(_maxNodeCount, 0);
        // Borrowed pointer into _nodeTables[g]: reallocating that table would leave the mapping
        // dangling.
        mapping.nodeById = table.data();
        mapping.hashIfInvalid();
    }
    // Needs at least one group, which Precalc() has checked.
    _defaultMappings[0].isReference = true;
}

void DataHolder::setupOtherMatrices()
{
    const unsigned n = groupCount();
    // Left empty when the node-degree distance is off. All groups are filled before the pair loop
    // because the distance tables receive pointers into these vectors, which must not be
    // reallocated afterwards.
    _nodeDegrees.assign(_holder->useNodeDegreeDistance ? n : 0, std::vector<NodeDegree>());
    for (unsigned g = 0; g < _nodeDegrees.size(); ++g) {
        _nodeDegrees[g].assign(size_t(nodeCount(g)) + 1, NodeDegree());
        for (const ProteinNode* node : _holder->nodesById[g])
            _nodeDegrees[g][node->id] = nodeDegreeOf(node);
    }
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = i + 1; j < n; ++j) {
            setupNodeDistanceMatrix(i, j);
            setupGraphletMatrix(i, j);
            const char* nameI = _holder->groupNames[i].c_str();
            const char* nameJ = _holder->groupNames[j].c_str();
            Console::Info("DataHolder: Max node ID in group %s: %u\n", nameI, _groupMaxNodeId[i]);
            Console::Info("DataHolder: Max node ID in group %s: %u\n", nameJ, _groupMaxNodeId[j]);
            Console::Info("DataHolder: Max node degree in group %s: %u\n", nameI, _groupMaxDegree[i]);
            Console::Info("DataHolder: Max node degree in group %s: %u\n", nameJ, _groupMaxDegree[j]);
            Console::Info("DataHolder: number of edges in group %s: %u\n", nameI, _groupEdgeCount[i]);
            Console::Info("DataHolder: number of edges in group %s: %u\n", nameJ, _groupEdgeCount[j]);
            // Runs after the pair's other tables are set up, since it merges them, and it clears
            // the pair's BLAST table when done.
            calcCombinedScores(i, j);
        }
}

