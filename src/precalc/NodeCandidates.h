#pragma once
#include <cstdint>
#include <vector>

#include "precalc/PairScoreTable.h"

class DataHolder;
class ProgressBar;
class ThreadPool;

// How similar two nodes of different groups are, in [0, 1] (1 = best), and for every node the
// few most similar nodes of every other group: the sparse candidates of the seeded construction
// and of the local search. The similarity comes from the pair's combined score, relative to the
// pair weights of the terms it holds; a pair without any node-similarity term falls back to the
// node-degree similarity, so that topology-only runs still get candidates.
class NodeCandidates {
public:
    struct Entry {
        uint32_t node;  // identifier in the other group
        float similarity;
    };
    struct Range {
        const Entry* first;
        const Entry* last;
        const Entry* begin() const { return first; }
        const Entry* end() const { return last; }
        unsigned size() const { return unsigned(last - first); }
    };

    // Candidates kept per node and other group by default.
    static constexpr unsigned perNode = 10;

    // Keeps up to perNode candidates per node and other group; rows are spread over the pool.
    // Without degreeFallback, a pair without any node-similarity term gets no candidates.
    NodeCandidates(const DataHolder& holder, unsigned perNode, ThreadPool* pool, bool degreeFallback = true);

    // Whether the similarity of groups g and h comes from a node-similarity term (else from the
    // node degrees).
    bool scored(unsigned g, unsigned h) const { return _sources[size_t(g) * _groups + h].table != nullptr; }

    // Similarity of node v of group g and node w of group h (identifiers; 0 = empty gives 0).
    double similarity(unsigned g, unsigned v, unsigned h, unsigned w) const
    {
        if (!v || !w)
            return 0.0;
        const bool gFirst = g < h;
        const PairSource& source = _sources[size_t(g) * _groups + h];
        if (!source.table)
            return _degreeSimilarity(g, v, h, w);
        const double combined = gFirst ? (*source.table)(v, w) : (*source.table)(w, v);
        const double s = 1.0 - combined * source.inverseWeightSum;
        return s > 0.0 ? s : 0.0;
    }
    // The candidates of node v of g in group h, most similar first.
    Range candidates(unsigned g, unsigned v, unsigned h) const;

private:
    // By g * groups + h: the pair's combined table, or null where no term feeds it (degrees).
    struct PairSource {
        const PairScoreTable* table = nullptr;
        double inverseWeightSum = 0.0;
    };
    double _degreeSimilarity(unsigned g, unsigned v, unsigned h, unsigned w) const;
    // Candidates of both groups of the pair i < j, from one pass over the pair's scores: over
    // its listed pairs only when the table is sparse and no unlisted pair is similar at all.
    // Steps bar once per node of group j.
    void _fill(unsigned i, unsigned j, ProgressBar& bar);
    // The same when only the listed pairs are similar: O(listed) memory and O(listed x log) time,
    // where heaps for every node would take O(nodes x perNode).
    void _fillListed(unsigned i, unsigned j, ProgressBar& bar);

    const DataHolder& _holder;
    unsigned _perNode;
    unsigned _groups;
    bool _degreeFallback;
    std::vector<PairSource> _sources;
    std::vector<std::vector<uint32_t>> _offsets;      // by g * groups + h: n_g + 2 entries
    std::vector<std::vector<Entry>> _entries;         // by g * groups + h
};
