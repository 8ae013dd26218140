/*
 * Collects the nodes of each group by name and their edges as pointer sets, then turns them into
 * numbered nodes with logarithm tables and adjacency rows. SetupGroups comes first, the readers
 * then add through Get, getProto and addPairByName, and Prepare checks and numbers what they left;
 * Cleanup drops the large tables afterwards. The per-group maps own the nodes and prototypes
 * through raw pointers. nodesById, blastEntries and the neighbour sets only point at the same
 * nodes, so releaseGroup empties the lists together with the maps.
 */
#include "input/ProteinHolder.h"

#include <cmath>
#include <cstdio>

#include "util/Console.h"
#include "util/ProgressBar.h"
#include "util/tools.h"

namespace {

const unsigned NO_GROUP = 0xFFFFFFFFu;
// Nodes without a graphlet signature named one by one per network; the rest are counted.
const unsigned NAMED_MISSING = 5;

} // namespace

ProteinHolder::ProteinHolder(const UserSettings& s) : settings(s) {}

ProteinHolder::~ProteinHolder()
{
    for (unsigned g = 0; g < nodesByName.size(); ++g)
        releaseGroup(g);
}

void ProteinHolder::releaseGroup(unsigned g)
{
    // Node has a virtual destructor, so deleting through the base frees the whole ProteinNode.
    // addPairByName joins nodes of one group only, so it leaves no other group with pointers to
    // these.
    for (auto& entry : nodesByName[g])
        delete static_cast<Node*>(entry.second);
    for (auto& entry : prototypes[g])
        delete entry.second;
    nodesByName[g].clear();
    prototypes[g].clear();
    nodesById[g].clear();
    blastEntries[g].clear();
}

void ProteinHolder::SetupGroups(unsigned n)
{
    // Has to come before the resizing, which would drop the raw pointers without freeing the
    // objects. Going from 3 groups to 2 releases group 2; growing releases nothing.
    for (unsigned g = n; g < nodesByName.size(); ++g)
        releaseGroup(g);
    prototypes.resize(n);
    blastEntries.resize(n);
    nodesByName.resize(n);
    nodesById.resize(n);
    groupNames.assign(n, std::string());
}

bool ProteinHolder::checkGroup(const char* reader, unsigned group) const
{
    if (group < nodesByName.size())
        return true;
    Console::Error("%s ERROR: Group index %u is out of range (%u groups)\n", reader, group,
                           unsigned(nodesByName.size()));
    return false;
}

// The first slot that is still empty takes the name, so the order of the calls decides the group
// index. Once all slots are filled, a further name changes nothing.
void ProteinHolder::SetGroupName(const std::string& name)
{
    for (std::string& g : groupNames) {
        if (g.empty()) {
            g = name;
            return;
        }
    }
}

unsigned ProteinHolder::GetGroupIdx(const std::string& name) const
{
    for (unsigned g = 0; g < groupNames.size(); ++g)
        if (groupNames[g] == name)
            return g;
    return NO_GROUP;
}

NodePrototype* ProteinHolder::getProto(const std::string& name, unsigned group)
{
    NodePrototype*& proto = prototypes[group][name];
    if (!proto) {
        proto = new NodePrototype;
        proto->name = name;
    }
    return proto;
}

ProteinNode* ProteinHolder::Get(unsigned group, const std::string& name, bool create)
{
    if (group >= nodesByName.size())
        return nullptr;
    auto it = nodesByName[group].find(name);
    if (it != nodesByName[group].end())
        return it->second;
    if (!create)
        return nullptr;
    ProteinNode* node = new ProteinNode;
    node->group = group;
    // Takes over a prototype that getProto already made for this name, with any signature stored
    // in it.
    node->proto = getProto(name, group);
    nodesByName[group].emplace(name, node);
    return node;
}

// ---------------------------------------------------------------------------------------------
// Preparation

bool ProteinHolder::Prepare()
{
    const unsigned N = settings.groupCount;
    if (N == 0) {
        Console::Error("Prepare: No groups defined! Set the group count with --grnum (GRPNUM in a state file).\n");
        return false;
    }
    if (nodesByName.size() != N) {
        Console::Error("Prepare: group count %u does not match the %u groups set up\n", N,
                               unsigned(nodesByName.size()));
        return false;
    }

    for (unsigned g = 0; g < N; ++g) {
        Console::Info("Group sizes: {name->Node} = [%u]\n", unsigned(nodesByName[g].size()));
        if (nodesByName[g].empty()) {
            Console::Error("ERROR: At least one network is empty. Did the files load correctly?\n");
            return false;
        }
    }

    if (hasBLAST) {
        // One matrix for each unordered pair of groups: 4 groups need 4 * 3 / 2 = 6.
        const size_t P = size_t(N) * (N - 1) / 2;
        if (blastMatrices.size() < P)
            blastMatrices.resize(P);
        // The sizes of all pairs are printed first, as the checks below return at the first
        // mismatch.
        for (unsigned i = 0; i < N; ++i) {
            for (unsigned j = i + 1; j < N; ++j) {
                const Matrix<double>& m = blastMatrices[pairIndex(i, j, N)];
                const unsigned hi = unsigned(blastEntries[i].size()), hj = unsigned(blastEntries[j].size());
                Console::Info("group pair (%lu, %lu):   raw BLAST matrix size: %u  ", (unsigned long)i,
                              (unsigned long)j, m.height * m.width);
                Console::Info("raw BLAST matrix group pair sizes: [%u, %u] (%u)\n", hi, hj, hi * hj);
            }
        }
        for (unsigned i = 0; i + 1 < N; ++i) {
            if (blastEntries[i].size() != nodesByName[i].size()) {
                Console::Error("Prepare: Different amount of BLAST matrix entries and proteins!\n");
                return false;
            }
            for (unsigned j = i + 1; j < N; ++j) {
                if (blastEntries[j].size() != nodesByName[j].size()) {
                    Console::Error("Prepare: Different amount of BLAST matrix entries and proteins!\n");
                    return false;
                }
                const Matrix<double>& m = blastMatrices[pairIndex(i, j, N)];
                if (m.height != blastEntries[i].size() || m.width != blastEntries[j].size()) {
                    Console::Error("Prepare: BLAST matrix has incorrect size!\n");
                    return false;
                }
            }
        }
    }

    // The checks below need the ids (0 counts as an error), and the degree logs and adjacency rows
    // go through nodesById.
    setupNodeIDs();

    unsigned errors = 0;
    for (unsigned i = 0; i < N; ++i) {
        // Nodes without a signature: the first few are named, the rest counted in one line, as
        // signatures of another network would otherwise give one line per node.
        unsigned missingSigs = 0;
        for (const auto& entry : nodesByName[i]) {
            const ProteinNode* n = entry.second;
            const NodePrototype* p = n->proto;
            const char* name = entry.first.c_str();
            const char* network = groupNames[i].c_str();
            if (!(p && n->id != 0 && n->group < N && n->group == i)) {
                Console::Error("Prepare: Something is wrong with %s\n", name);
                ++errors;
            } else if (p->name.empty()) {
                Console::Error("Prepare: network \"%s\" has a node with an empty name (names are cut at their "
                               "first '|')\n",
                               network);
                ++errors;
            } else if (hasGraphletSigs && !p->hasGraphletSig) {
                const bool read = i < graphletSigFiles.size() && !graphletSigFiles[i].empty();
                // Every missing signature raises errors, but only the first five are named: 12 of
                // them give 5 lines, 12 errors and one summary.
                if (missingSigs++ < NAMED_MISSING)
                    Console::Error("Prepare: node \"%s\" of network \"%s\" has no graphlet signature (%s%s)\n", name,
                                   network, read ? "not listed in " : "no signature file was read for the network",
                                   read ? graphletSigFiles[i].c_str() : "");
                ++errors;
            } else if (hasBLAST && !(n->blastIndex >= 0 && size_t(n->blastIndex) < blastEntries[i].size() &&
                                     blastEntries[i][n->blastIndex] == n)) {
                // The index must lead back to this very node; -1, an index past the list or
                // another node's entry all end here.
                Console::Error("Prepare: node \"%s\" of network \"%s\" is in no BLAST matrix of the network\n", name,
                               network);
                ++errors;
            }
        }
        if (missingSigs) {
            // Signatures whose name has no node here; many of them suggest a file made for another
            // network.
            unsigned foreign = 0;
            for (const auto& proto : prototypes[i])
                if (proto.second->hasGraphletSig && !nodesByName[i].count(proto.first))
                    ++foreign;
            Console::Error("Prepare: %u of %zu nodes of network \"%s\" have no graphlet signature (the first %u named "
                           "above); %u signatures name no node of it. Are the signature files those of these "
                           "networks?\n",
                           missingSigs, nodesByName[i].size(), groupNames[i].c_str(),
                           missingSigs < NAMED_MISSING ? missingSigs : NAMED_MISSING, foreign);
        }
    }
    // Tested only after all groups, so that one run shows the errors of every network.
    if (errors) {
        Console::Error("Prepare: %u ERRORS!\n", errors);
        return false;
    }
    Console::Info("Prepare: Everything good!\n");

    if (hasGraphletSigs)
        precalcGraphletLogs();
    precalcDegreeLogs();

    adjacency.resize(N);
    for (unsigned g = 0; g < N; ++g)
        setupAdjacency(g);
    return true;
}

// std::map walks the names in byte order, so "A", "B", "a" become 1, 2, 3, and a node stands at
// nodesById[g][id - 1]. A node added later has no number until this runs again, which may shift
// the others.
void ProteinHolder::setupNodeIDs()
{
    for (unsigned g = 0; g < nodesByName.size(); ++g) {
        std::vector<ProteinNode*>& ids = nodesById[g];
        ids.clear();
        for (const auto& entry : nodesByName[g]) {
            ProteinNode* n = entry.second;
            n->group = g;
            ids.push_back(n);
        }
        for (unsigned k = 0; k < ids.size(); ++k)
            ids[k]->id = k + 1;
    }
}

void ProteinHolder::precalcGraphletLogs()
{
    Console::Info("Precalculating graphlet logs...\n");
    for (const auto& group : prototypes)
        for (const auto& entry : group) {
            NodePrototype* p = entry.second;
            if (!p->hasGraphletSig)
                continue;
            // The added 1 turns a count of 0 into log 1 = 0 instead of minus infinity; it is added
            // as a double, so the largest count cannot wrap.
            for (unsigned k = 0; k < NodePrototype::GRAPHLET_ORBITS; ++k)
                p->graphletLogs[k] = std::log(double(p->graphletCounts[k]) + 1.0);
        }
}

void ProteinHolder::precalcDegreeLogs()
{
    Console::Info("Precalculating degree logs...\n");
    // Goes through nodesById, so setupNodeIDs must have run. Degrees are set sizes, so a repeated
    // edge counts once: 3 different successors give log 4.
    for (const auto& group : nodesById)
        for (ProteinNode* n : group) {
            n->proto->logInDegree = std::log(double(n->inDegree()) + 1.0);
            n->proto->logOutDegree = std::log(double(n->outDegree()) + 1.0);
        }
}

void ProteinHolder::setupAdjacency(unsigned g)
{
    Console::Info("Setting up connectivity matrix for group %u ...\n", g);
    ProgressBar bar(uint32_t(nodesById[g].size()));
    adjacency[g].build(nodesById[g], &bar);
}

void ProteinHolder::Cleanup()
{
    for (Adjacency& a : adjacency)
        a.clear();
    for (Matrix<double>& m : blastMatrices)
        m.clear();
    // Swapping with a temporary gives the memory back, which clear() need not do. The nodes stay,
    // but with hasBLAST set Prepare fails from here on until the entries are filled again.
    for (std::vector<ProteinNode*>& entries : blastEntries)
        std::vector<ProteinNode*>().swap(entries);
}

bool ProteinHolder::addPairByName(unsigned g, const std::string& a, const std::string& b)
{
    // Refused before Get, so a name that occurs only in a self-loop creates no node.
    if (a == b) {
        Console::Warning("ReadNetwork: Skipping %s self-loop\n", a.c_str());
        return false;
    }
    ProteinNode* na = Get(g, a, true);
    ProteinNode* nb = Get(g, b, true);
    if (!na || !nb)
        return false;
    // neighbors is kept the same both ways, while successors and predecessors hold the direction.
    // The sets absorb repeats, so adding an edge twice changes nothing and still returns true.
    na->neighbors.insert(nb);
    nb->neighbors.insert(na);
    na->successors.insert(nb);
    nb->predecessors.insert(na);
    if (settings.forceUndirectedEdges) {
        na->predecessors.insert(nb);
        nb->successors.insert(na);
    }
    return true;
}
