#pragma once
#include "input/Node.h"

// What the log-degree distance reads of a node: kept by identifier, it lets a table compute the
// distance of any node pair on the fly instead of storing all of them.
struct NodeDegree {
    double logIn = 0.0;
    double logOut = 0.0;
    unsigned in = 0;
    unsigned out = 0;
};

NodeDegree nodeDegreeOf(const ProteinNode* node);

// Log-degree distance of two nodes, in [0, 1); both forms give the same double.
double nodeDegreeDistance(const NodeDegree& a, const NodeDegree& b);
double calcNodeDegreeDistance(const ProteinNode* a, const ProteinNode* b);
