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

// Listed protein pairs against the aligned pairs (a node of each of two networks in one cluster).
// From similarity lists: the share of aligned pairs with an entry, how much of the alignment the
// sequence data supports. From a file of ortholog pairs (as HomoloGene pairs come): NC on the
// listed pairs, the share of aligned pairs that are listed among those with a listed node. Pairs
// of networks without a listed pair are not reported.
class SimilarityHits {
public:
    // Reads the pairs of a similarity list; lines starting with '#' and blank ones are skipped,
    // names are cut at '|', lines naming a protein of neither network are counted. False with
    // error() naming the file for one that cannot be read. Time O(lines log lines).
    bool Read(const ProteinHolder& networks, const PairListSource& source);
    // Reads ortholog pairs: two protein names per line (further fields ignored), each the node of
    // that name in the one network that has it; names of no network or of several are counted,
    // and so are pairs within one network. False with error() as for Read.
    bool ReadOrthologPairs(const ProteinHolder& networks, const std::string& file);
    // Counts the aligned pairs of every pair of networks with listed pairs. Time O(aligned pairs
    // log lines).
    void Count(const Alignment& alignment);
    // For every pair of networks, the highest share of aligned pairs with an entry that a
    // one-to-one alignment can have: it places every node, at as many positions as the largest
    // network has nodes, so networks a and b share at least |a| + |b| - positions of them, and it
    // holds at most a maximum matching of the listed pairs. Time: ListedMatching per pair.
    void Bound(const ProteinHolder& networks);

    struct PairHits {
        unsigned a = 0, b = 0;  // a < b
        size_t aligned = 0, listed = 0;
        // Aligned pairs of which a node is in a listed pair of the two networks.
        size_t annotated = 0;
        size_t unknownLines = 0;
        // Set by Bound: the most listed pairs of one one-to-one mapping, and the fewest aligned
        // pairs of a one-to-one alignment (at least 1).
        size_t mostListed = 0, leastAligned = 0;
        double share() const;
        double nc() const;
        double bound() const;
    };
    const std::vector<PairHits>& pairs() const { return _pairs; }
    const std::string& error() const { return _error; }
    // Ortholog-pair names that are no node of any network, or of several.
    size_t unknownNames() const { return _unknownNames; }
    size_t ambiguousNames() const { return _ambiguousNames; }

    // "HITS<TAB>a,b<TAB>share" lines for the tab-separated report, or with nc "NC_pairs ... nc";
    // after Bound also "HITS_BOUND<TAB>a,b<TAB>bound".
    void PrintTSV(std::ostream& out, const ProteinHolder& networks, bool nc) const;
    void PrintTable(std::ostream& out, const ProteinHolder& networks, bool nc) const;

private:
    // The entry of the pair of networks a < b, made when missing.
    size_t pair(const ProteinHolder& networks, unsigned a, unsigned b);
    // Lists the pair (node ia of network ga, node ib of network gb), ga != gb.
    void add(const ProteinHolder& networks, unsigned ga, uint32_t ia, unsigned gb, uint32_t ib);
    void finish();

    std::vector<PairHits> _pairs;
    // Per entry of _pairs: the listed pairs as (identifier in a) << 32 | (identifier in b), sorted,
    // and by identifier the nodes of a and of b that are in one of them.
    std::vector<std::vector<uint64_t>> _listed;
    std::vector<std::vector<bool>> _inA, _inB;
    size_t _unknownNames = 0, _ambiguousNames = 0;
    bool _bounded = false;
    std::string _error;
};
