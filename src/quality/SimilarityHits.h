#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "input/ProteinHolder.h"
#include "quality/Alignment.h"

// A similarity list or BLAST report of one pair of networks, as korvel reads it: the first two
// fields of a line name a protein of the first-column network and one of the other.
struct PairListSource {
    unsigned first = 0;   // network of the first column
    unsigned second = 0;
    std::string file;
};

// The share of aligned pairs (a node of each of two networks in one cluster) that have an entry
// in the similarity lists of their two networks: how much of the alignment the sequence data
// supports. Pairs of networks without a list are not reported.
class SimilarityHits {
public:
    // Reads the listed pairs; lines starting with '#' and blank ones are skipped, names are cut at
    // '|', lines naming a protein of neither network are counted. False with error() naming the
    // file for one that cannot be read. Time O(lines log lines).
    bool Read(const ProteinHolder& networks, const PairListSource& source);
    // Counts the aligned pairs of every pair of networks with a list. Time O(aligned pairs log lines).
    void Count(const Alignment& alignment);

    struct PairHits {
        unsigned a = 0, b = 0;  // a < b
        size_t aligned = 0, listed = 0;
        size_t unknownLines = 0;
        double share() const;
    };
    const std::vector<PairHits>& pairs() const { return _pairs; }
    const std::string& error() const { return _error; }

    // "HITS<TAB>a,b<TAB>share" lines for the tab-separated report.
    void PrintTSV(std::ostream& out, const ProteinHolder& networks) const;
    void PrintTable(std::ostream& out, const ProteinHolder& networks) const;

private:
    std::vector<PairHits> _pairs;
    // Per entry of _pairs: the listed pairs as (identifier in a) << 32 | (identifier in b), sorted.
    std::vector<std::vector<uint64_t>> _listed;
    std::string _error;
};
