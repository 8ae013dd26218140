#pragma once
#include <cstdint>
#include <vector>

#include "precalc/GEDInfo.h"

class DataHolder;
class PairScoreTable;
class MatchingAgent;
class ProteinNode;

// Exact change of an agent's global score when the entries of one group at two positions are
// exchanged (a node moved into an empty position included), found without touching the agent
// and without rescoring a pair: only the node tables at the two positions and the edges of the
// nodes at those positions are read, so a move costs O((deg a + deg b + deg of their partners)
// x groups), with every edge test in a small per-thread mark table. Built once per run over the
// shared tables; read-only afterwards, so any number of threads use one instance. The rows of
// the mostly-background tables cost 10 bytes per listed element in each of its two groups (12 with
// more than 2^15 nodes in a network), and 4 bytes per node and group.
class MoveEvaluator {
public:
    explicit MoveEvaluator(const DataHolder& holder);

    // Global score after exchanging group g's entries at p and q, minus the score before. For
    // g = 0 it is the change of the same alignment reached with group 0 in its order: every
    // other group's entries at p and q exchanged. With `others` (a bit mask of groups), only the
    // pairs of g with those groups count: exchanging two groups' entries at once changes nothing
    // between the two, so such a move is the sum of both groups' deltas against the rest.
    double swapDelta(const MatchingAgent& agent, unsigned g, unsigned p, unsigned q,
                     uint32_t others = 0xFFFFFFFFu) const;

private:
    // One kind of node table (combined, graphlet, node distance, similarity) over every pair,
    // as the moves read it. A table that is mostly one background value (a similarity list
    // covers few pairs) keeps its other elements as rows by node: for each group, each node's
    // rows against every other group follow one another, sorted by the other node, so that a
    // move reads two short runs of memory (the two moved nodes'), whatever the group count.
    // Other tables (small and full) are read as they are. Either way a read returns exactly
    // the table's element.
    class Kind {
    public:
        // tables: by pair, null where the pair has none; groups: the group count; factor: the
        // weight of the kind's elements in the global score.
        Kind(const std::vector<const PairScoreTable*>& tables, unsigned groups, double factor);
        // For every group h != g whose pair with g has a table: adds to out[h] the change of the
        // pair's table part when g's nodes a (at p) and b (at q) trade places, vp[h] and vq[h]
        // being h's nodes at p and q.
        void addDeltas(unsigned g, unsigned a, unsigned b, const uint32_t* vp, const uint32_t* vq, double* out) const;
        // Starts loading the rows of node id of group g.
        void prefetch(unsigned g, unsigned id) const;

    private:
        // The rows of one group: node id's row against group h is elements [start[id x groups + h],
        // start[id x groups + h + 1]) of the other group's nodes (ascending; in narrow where every
        // other group has at most 2^15 identifiers, else in others) and of values. A look-up reads
        // those nodes and one value; their array is padded for the fixed-length pass of
        // findSortedColumns, values by one for a read where nothing was found.
        struct Rows {
            std::vector<uint32_t> start;
            std::vector<uint16_t> narrow;
            std::vector<uint32_t> others;
            std::vector<double> values;
        };
        struct Pair {
            const PairScoreTable* table = nullptr;
            bool direct = false;     // read the table itself: it has no rows here
            bool uniform = false;    // every interior element not in the rows is background
            double background = 0.0;
            double factor = 0.0;     // 0 where the pair has no table
        };
        void _two(const Pair& r, const Rows& rows, unsigned h, bool gFirst, unsigned id, unsigned o1, unsigned o2,
                  double& v1, double& v2) const;
        unsigned _groups;
        std::vector<Pair> _pairs;
        std::vector<const Pair*> _byGroups;  // by g x groups + h, null for g = h
        std::vector<Rows> _rows;  // by group
    };

    // What one pair contributes to the agent's global score, each factor already divided by
    // the final-score weight sum, the pair count and, for the means, the mapping length.
    struct PairTerms {
        double gedFactor = 0.0;       // on the whole-pair edit cost (counts both ends)
        double pairsumFactor = 0.0;   // on the sum of the position scores
        double pairsumEdit = 0.0;     // pairWeightGED, 0 when position scores carry no edit part
    };

    // A pair's edit part of a move, found before its table part is read and added after it.
    struct EditPart {
        bool ged = false, pairsum = false;  // whether each term is added
        double gedDelta = 0.0, pairsumDelta = 0.0;
    };
    struct Scratch;
    // A pair's edit part of a move (kept in the scratch).
    void _editDelta(const MatchingAgent& agent, Scratch& s, unsigned pairIndex, unsigned g, unsigned h, unsigned p,
                    unsigned q, EditPart& out) const;
    // Weighted edit cost of one position as the whole-pair count sees it.
    double _positionCost(const MatchingAgent& agent, unsigned pairIndex, unsigned position) const;

    const DataHolder& _holder;
    // Edit cost of an edge position pair by its g and h edge codes, seen from g (index 1 when
    // g is the pair's first group): _cost[gFirst][gCode][hCode]. Every pair weighs the classes
    // alike.
    double _cost[2][4][4] = {};
    // Its change when the g code goes from `from` to `to`: _change[gFirst][from * 16 + to * 4 +
    // hCode], the same difference of two costs that the move would form.
    double _change[2][64] = {};
    double _nodeAdded = 0.0, _nodeRemoved = 0.0;
    std::vector<PairTerms> _terms;
    std::vector<Kind> _kinds;  // the node tables read at single positions
};
