#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct NodePrototype;

// A vertex with its adjacency in both directions; sets are ordered by pointer value.
class Node {
public:
    std::set<Node*> successors;
    std::set<Node*> predecessors;
    std::set<Node*> neighbors;
    virtual ~Node() = default;
};

// A protein of one group. Identifiers are 1..n in byte order of the names; 0 is "no node".
class ProteinNode : public Node {
public:
    unsigned id = 0;
    unsigned group = 0;
    NodePrototype* proto = nullptr;
    int blastIndex = -1;

    // Filled by the data holder's precalculation; each follows the pointer order of its set.
    std::vector<unsigned> neighborIds;
    std::vector<const ProteinNode*> neighborNodes;
    std::vector<unsigned> outOnlyIds;
    std::vector<const ProteinNode*> outOnlyNodes;
    std::vector<unsigned> inOnlyIds;
    std::vector<const ProteinNode*> inOnlyNodes;
    std::vector<unsigned> bidirIds;
    std::vector<const ProteinNode*> bidirNodes;

    bool prematched = false;

    unsigned degree() const { return unsigned(neighbors.size()); }
    unsigned inDegree() const { return unsigned(predecessors.size()); }
    unsigned outDegree() const { return unsigned(successors.size()); }
};

// Per (group, name) record that outlives the nodes' adjacency: signatures and log degrees.
struct NodePrototype {
    static const unsigned GRAPHLET_ORBITS = 73;
    std::string name;
    uint64_t graphletCounts[GRAPHLET_ORBITS] = {};
    double graphletLogs[GRAPHLET_ORBITS] = {};
    bool hasGraphletSig = false;
    double logInDegree = 0.0;
    double logOutDegree = 0.0;
};
