#pragma once
#include "input/Node.h"

// Log-degree distance of two nodes, in [0, 1).
double calcNodeDegreeDistance(const ProteinNode* a, const ProteinNode* b);
