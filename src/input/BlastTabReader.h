#pragma once
#include <string>

#include <vector>

#include "input/ListedScore.h"

class ProteinHolder;

// BLAST tabular reports (-outfmt 6), one hit per line: query, subject, identity, alignment
// length, mismatches, gap openings, query start and end, subject start and end, e-value and bit
// score, separated by tabs (any white space is accepted, fields after the twelfth are ignored);
// lines starting with '#' (as -outfmt 7 writes them) and blank lines are skipped. Names are cut
// at their first '|' like every other protein name.
class BlastTabReader {
public:
    // Turns the report into the listed pairs of the similarity table of the pair (i, j), i < j,
    // in the form a similarity list gives them: (y = identifier in j, x = identifier in i, value
    // 1 - similarity) for every pair with a hit, sorted by (y, x). The score of a hit is its bit
    // score, or with useEValue s = -log10(e-value), capped at 180 (also for an e-value of 0); a
    // pair with several hits keeps its best. The similarity is the score over the largest score
    // of the file (transform GIVEN or MAXIMUM), the score per protein or by rank (PER_PROTEIN,
    // RANK; SimilarityTransform), or for EVALUE s / 180 whatever useEValue says. Queries are
    // proteins of group first (i or j), subjects of the other group; hits that name a protein of
    // neither network are skipped, counted and reported in one line, with a hint when the columns
    // look swapped. False, with a message, for a missing file or at the first malformed line.
    // Time O(hits log hits).
    static bool Read(const ProteinHolder& networks, unsigned i, unsigned j, unsigned first, const std::string& file,
                     bool useEValue, unsigned transform, std::vector<ListedScore>& listed);
};
