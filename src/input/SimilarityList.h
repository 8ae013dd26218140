#pragma once
#include <string>

#include <vector>

#include "input/ListedScore.h"

class ProteinHolder;

// Reads the similarity list of the groups i < j: lines "name name value", the first name of group
// first (i or j), the second of the other. The values become similarities by the transform
// (SimilarityTransform; a pair listed twice keeps its last value), and every listed pair (y =
// identifier in group j, x = identifier in group i) gets the dissimilarity 1 - similarity; a line
// without a value counts as the similarity nullValue. Values outside [0, 1] as given, or negative
// ones for the other transforms, are clamped, counted and reported in one line. A line naming a
// protein of neither network is an error, or with skipUnknown skipped and counted; when most
// names of a column belong to the other network, the columns are said to look swapped. Time
// O(lines log lines), memory O(lines). Every faulty line is reported with its number; false when
// there was any, or the file cannot be read.
bool readSimilarityList(ProteinHolder& registry, unsigned i, unsigned j, const std::string& file, unsigned first,
                        double nullValue, unsigned transform, bool skipUnknown, std::vector<ListedScore>& listed);
