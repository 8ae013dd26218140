/*
 * Sorts the pairs and then compacts them in place, with out as the end of the kept entries.
 */
#include "input/ListedScore.h"

#include <algorithm>

void sortListedScores(std::vector<ListedScore>& listed, bool lastWins)
{
    // A stable sort keeps equal pairs in the given order, which lastWins relies on.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const ListedScore& a, const ListedScore& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    size_t out = 0;
    for (size_t k = 0; k < listed.size(); ++k) {
        if (out > 0 && listed[out - 1].y == listed[k].y && listed[out - 1].x == listed[k].x) {
            if (lastWins)
                listed[out - 1] = listed[k];
            continue;
        }
        listed[out++] = listed[k];
    }
    listed.resize(out);
}
