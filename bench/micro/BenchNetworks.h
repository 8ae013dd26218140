#pragma once
// The networks of one data set under the shared data directory, read with the edge-list reader
// and prepared as a run prepares them. Loaded once per process and shared by the benchmarks.
#include <string>

#include "config/UserSettings.h"
#include "input/ProteinHolder.h"
#include "precalc/DataHolder.h"

class BenchNetworks {
public:
    // Null (after a message) when the data set is missing or does not prepare. directed reads
    // every listed edge one way only (forceUndirectedEdges 0); similarities adds every
    // similarity list of the set, scored as a run would with weightGED=0.5 weightSeqSim=0.5.
    static BenchNetworks* get(const std::string& dataset, bool directed = false, bool similarities = false);

    UserSettings settings;
    ProteinHolder registry{settings};
    DataHolder data{settings};
};
