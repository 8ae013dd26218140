#pragma once
#include <cstdint>
#include <vector>

// One listed pair of a pair table: node x of the first group, node y of the second (identifiers,
// never 0) and its value. Readers hand these over sorted by (y, x), each pair once.
struct ListedScore {
    uint32_t y;
    uint32_t x;
    double value;
};

// Sorts by (y, x) and keeps one entry per pair: the last one given when lastWins, else the first.
void sortListedScores(std::vector<ListedScore>& listed, bool lastWins);
