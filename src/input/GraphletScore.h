#pragma once
#include "input/Node.h"

extern const double graphlet_weights[NodePrototype::GRAPHLET_ORBITS];

// Weighted logarithmic distance of two nodes' orbit counts, in [0, 1).
double calcGraphletDistance(const ProteinNode* a, const ProteinNode* b);
