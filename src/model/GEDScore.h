#pragma once
#include <cstdint>

#include "precalc/GEDInfo.h"
#include "precalc/NodeMapping.h"

class DataHolder;

// Edit counts of the pair of groups groupFirst < groupSecond, whose mappings are first and
// second (with their inverse indexes). Only identifiers and the groups' edge rows are read, so
// a position costs O(degrees there) and touches no node record.

// Adds the edit counts of one position to info; picks the directed or undirected variant.
void calcPairGEDIndexed(const DataHolder& holder, unsigned groupFirst, unsigned groupSecond, const NodeMapping& first,
                        const NodeMapping& second, unsigned position, GEDInfo& info, const unsigned* indexFirst,
                        const unsigned* indexSecond);
void calcPairGEDIndexed_undirected(const DataHolder& holder, unsigned groupFirst, unsigned groupSecond,
                                   const NodeMapping& first, const NodeMapping& second, unsigned position,
                                   GEDInfo& info, const unsigned* indexFirst, const unsigned* indexSecond);
void calcPairGEDIndexed_directed(const DataHolder& holder, unsigned groupFirst, unsigned groupSecond,
                                 const NodeMapping& first, const NodeMapping& second, unsigned position,
                                 GEDInfo& info, const unsigned* indexFirst, const unsigned* indexSecond);
// Undirected networks only: the edges conserved at each position begin .. end - 1 into
// conserved[0 ..] (0 where a slot is empty), as calcPairGEDIndexed counts them; the position's
// other counts follow from the two degrees.
void conservedUndirected(const DataHolder& holder, unsigned groupFirst, unsigned groupSecond, const NodeMapping& first,
                         const NodeMapping& second, unsigned begin, unsigned end, const unsigned* indexFirst,
                         const unsigned* indexSecond, uint32_t* conserved);
// Undirected networks only: conservedUndirected at positions 0 .. length - 1 of several pairs of
// one agent at once, pair j = (first[j], second[j]) into conserved[j * length ..]. The edges
// conserved at a position are the positions that hold a neighbour of the position's node in
// both groups, so each group's neighbours are looked up once per position, not once for every
// pair the group is in. mappings and index: the agent's, by group (only those of the pairs' groups
// are read).
void conservedUndirectedPairs(const DataHolder& holder, const NodeMapping* const* mappings, const unsigned* const* index,
                              const unsigned* first, const unsigned* second, unsigned pairCount, unsigned length,
                              uint32_t* conserved);
// Sum of the per-position counts over the whole mapping.
void calcWholeGEDIndexed(const DataHolder& holder, unsigned groupFirst, unsigned groupSecond, const NodeMapping& first,
                         const NodeMapping& second, GEDInfo& info, const unsigned* indexFirst,
                         const unsigned* indexSecond);
