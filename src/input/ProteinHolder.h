#pragma once
#include <map>
#include <string>
#include <vector>

#include "config/UserSettings.h"
#include "input/Adjacency.h"
#include "input/Node.h"
#include "util/Matrix.h"

// Registry of groups, nodes and prototypes read from the input files.
// Owns every node and prototype. Readers print their own messages on standard output
// and return false on failure; what they added before the failure stays.
class ProteinHolder {
public:
    // Only keeps the reference: the program state passes settings that it constructs after this base.
    explicit ProteinHolder(const UserSettings& settings);
    ~ProteinHolder();
    ProteinHolder(const ProteinHolder&) = delete;
    ProteinHolder& operator=(const ProteinHolder&) = delete;

    // Sizes every per-group container for n groups (existing entries stay); all names become "".
    void SetupGroups(unsigned n);
    void SetGroupName(const std::string& name);
    unsigned GetGroupIdx(const std::string& name) const;
    ProteinNode* Get(unsigned group, const std::string& name, bool create);
    NodePrototype* getProto(const std::string& name, unsigned group);

    // Numbers the nodes, checks them against signatures and BLAST entries, computes the
    // logarithm tables and every group's adjacency rows. Needs SetupGroups(groupCount).
    bool Prepare();
    // Releases the adjacency rows (once taken over), raw BLAST matrices and BLAST entry lists.
    void Cleanup();

    // Every edge of the network readers goes through here: refuses self-loops and stores the
    // reverse edge too when forceUndirectedEdges is set.
    bool addPairByName(unsigned group, const std::string& a, const std::string& b);
    // Graphlet signatures.
    bool ReadGraphletSigs(const std::string& file, unsigned group);
    // False, with a message naming the reader, for a group index beyond the set-up groups.
    bool checkGroup(const char* reader, unsigned group) const;

    std::vector<Matrix<double>> blastMatrices;
    // By group, built by Prepare from the node sets: O(nodes + edges).
    std::vector<Adjacency> adjacency;
    std::vector<std::map<std::string, NodePrototype*>> prototypes;
    std::vector<std::vector<ProteinNode*>> blastEntries;
    std::vector<std::map<std::string, ProteinNode*>> nodesByName;
    std::vector<std::vector<ProteinNode*>> nodesById;
    std::vector<std::string> groupNames;
    bool hasGraphletSigs = false;
    // Per group, the signature file read last, for the message about a node it does not list.
    std::vector<std::string> graphletSigFiles;
    bool useNodeDegreeDistance = false;
    bool hasBLAST = false;
    const UserSettings& settings;

    void setupNodeIDs();
    void precalcGraphletLogs();
    void precalcDegreeLogs();
    void setupAdjacency(unsigned group);

private:
    void releaseGroup(unsigned group);
};
