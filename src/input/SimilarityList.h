#pragma once
#include <string>

#include "util/Matrix.h"

class ProteinHolder;

// Reads the similarity list of the groups i < j: lines "name name similarity", the first name
// of group first (i or j), the second of the other. Fills table (row = identifier in group j,
// column = identifier in group i, border included) with the dissimilarity 1 - similarity,
// the similarity clamped to [0, 1]; pairs that are not listed keep nullValue, a line without
// a value counts as the similarity nullValue. Every faulty line is reported with its number;
// false when there was any, or the file cannot be read.
bool readSimilarityList(ProteinHolder& registry, unsigned i, unsigned j, const std::string& file, unsigned first,
                        double nullValue, Matrix<double>& table);
