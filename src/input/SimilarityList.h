#pragma once
#include <string>

#include <vector>

#include "input/ListedScore.h"

class ProteinHolder;

// Reads the similarity list of the groups i < j: lines "name name similarity", the first name
// of group first (i or j), the second of the other. Gives every listed pair (y = identifier in
// group j, x = identifier in group i) the dissimilarity 1 - similarity, the similarity clamped to
// [0, 1], a pair listed twice its last value; a line without a value counts as the similarity
// nullValue. Time O(lines log lines), memory O(lines). Every faulty line is reported with its number;
// false when there was any, or the file cannot be read.
bool readSimilarityList(ProteinHolder& registry, unsigned i, unsigned j, const std::string& file, unsigned first,
                        double nullValue, std::vector<ListedScore>& listed);
