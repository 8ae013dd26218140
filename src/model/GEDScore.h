#pragma once
#include "precalc/GEDInfo.h"
#include "precalc/NodeMapping.h"

class DataHolder;

// Adds the edit counts of one position to info; picks the directed or undirected variant.
void calcPairGEDIndexed(const DataHolder& holder, const NodeMapping& first, const NodeMapping& second,
                        unsigned position, GEDInfo& info, const unsigned* indexFirst,
                        const unsigned* indexSecond);
void calcPairGEDIndexed_undirected(const DataHolder& holder, const NodeMapping& first,
                                   const NodeMapping& second, unsigned position, GEDInfo& info,
                                   const unsigned* indexFirst, const unsigned* indexSecond);
void calcPairGEDIndexed_directed(const DataHolder& holder, const NodeMapping& first,
                                 const NodeMapping& second, unsigned position, GEDInfo& info,
                                 const unsigned* indexFirst, const unsigned* indexSecond);
// Sum of the per-position counts over the whole mapping.
void calcWholeGEDIndexed(const DataHolder& holder, const NodeMapping& first, const NodeMapping& second,
                         GEDInfo& info, const unsigned* indexFirst, const unsigned* indexSecond);
