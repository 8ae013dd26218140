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

    // Identifiers of the neighbours in either direction, ascending (never in the address order
    // of the set); filled by the data holder's precalculation (the directions are in its
    // adjacency rows).
    std::vector<unsigned> neighborIds;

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
