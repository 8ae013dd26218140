#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "input/ListedScore.h"

// How the values of a similarity list or a BLAST report become similarities in [0, 1]. Raw
// bitscores grow with the length of the proteins, so that a short protein's best ortholog may
// score below a long protein's weak hit; the per-protein and rank forms judge a hit against the
// other hits of its own two proteins instead.
class SimilarityTransform {
public:
    enum Kind : unsigned {
        GIVEN = 0,        // the value is the similarity (values outside [0, 1] are clamped)
        MAXIMUM = 1,      // value / the largest value of the file
        PER_PROTEIN = 2,  // value / sqrt(best value of its first protein * best value of its second)
        RANK = 3,         // 1 / sqrt(rank among its first protein's hits * rank among its second's)
        EVALUE = 4,       // the value is an e-value E: min(-log10 E, 180) / 180, 1 for E = 0
        KINDS = 5
    };

    // "given", "max", "protein", "rank", "evalue".
    static const char* name(unsigned kind);
    // False for an unknown name.
    static bool parse(const std::string& name, unsigned& kind);
    // -log10 of an e-value, capped at 180 (also for an e-value of 0).
    static double evalueScore(double evalue);

    // Turns the raw values (at least 0) of the listed pairs, sorted by (y, x) and each once, into
    // similarities; a NaN value (a line without one) stays NaN. w and h bound the identifiers x
    // and y. Time O(listed log listed) for RANK, O(listed + w + h) otherwise.
    static void apply(unsigned kind, std::vector<ListedScore>& listed, uint32_t w, uint32_t h);
};
