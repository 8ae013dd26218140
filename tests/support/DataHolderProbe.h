#pragma once
#include <vector>

#include "precalc/DataHolder.h"

// The tests' way into the tables that the data holder keeps private: to set up inputs by hand
// without running the whole preparation.
struct DataHolderProbe {
    static std::vector<std::vector<NodeDegree>>& nodeDegrees(DataHolder& data) { return data._nodeDegrees; }
    static std::vector<unsigned>& groupMaxDegree(DataHolder& data) { return data._groupMaxDegree; }
    static void setTableForm(DataHolder& data, PairScoreTable::Form form) { data._tableForm = form; }
    static std::vector<char>& combinedIsSeqSim(DataHolder& data) { return data._combinedIsSeqSim; }
};
