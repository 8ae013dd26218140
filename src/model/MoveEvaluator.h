#pragma once
#include <cstdint>
#include <vector>

#include "precalc/GEDInfo.h"
#include "util/FastMatrix.h"

class DataHolder;
class PairScoreTable;
class MatchingAgent;
class ProteinNode;

// Exact change of an agent's global score when the entries of one group at two positions are
// exchanged (a node moved into an empty position included), found without touching the agent
// and without rescoring a pair: only the node tables at the two positions and the edges of the
// nodes at those positions are read, so a move costs O((deg a + deg b + deg of their partners)
// x groups), with every edge test in a small per-thread mark table. Built once per run over the shared tables; read-only afterwards, so any number of
// threads use one instance.
class MoveEvaluator {
public:
    explicit MoveEvaluator(const DataHolder& holder);

    // Global score after exchanging group g's entries at p and q, minus the score before.
    // g >= 1: group 0 keeps its order.
    double swapDelta(const MatchingAgent& agent, unsigned g, unsigned p, unsigned q) const;

private:
    // A node table as the moves read it: mostly one background value (a similarity list covers
    // few pairs) is kept as sorted rows of the other values, by the nodes of either group, so
    // that the reads of a move stay in the rows of the two moved nodes; anything else stays the
    // dense table. A sparse pair table already has the rows of the second group's nodes; only
    // those of the first are added. Either way a read returns exactly the table's element.
    class Table {
    public:
        Table() = default;
        explicit Table(const PairScoreTable& table);
        // Element of (node x of the first group, node y of the second), read along the row of
        // the first group's node (byFirst) or of the second's.
        double at(unsigned x, unsigned y, bool byFirst) const;
        // The elements of node id against o1 and against o2, with id of the first group
        // (byFirst) or of the second: the two share id's row, which one pass reads.
        void twoAt(unsigned id, unsigned o1, unsigned o2, bool byFirst, double& v1, double& v2) const;
        // Starts loading the row that reads of node id of the first group (byFirst) or of the
        // second will scan.
        void prefetch(unsigned id, bool byFirst) const;

    private:
        struct Entry {
            uint32_t other;
            double value;
        };
        struct Rows {
            std::vector<uint32_t> offsets;  // by identifier: first entry of its row
            std::vector<Entry> entries;     // sorted by the other identifier
            std::vector<double> empty;      // by identifier: the element against the empty node
            const Entry* locate(unsigned id, unsigned other) const;
            // The entries of id against o1 and o2 (nullptr where not listed).
            void locateTwo(unsigned id, unsigned o1, unsigned o2, const Entry*& e1, const Entry*& e2) const;
            double find(unsigned id, unsigned other, double background) const
            {
                const Entry* e = locate(id, other);
                return e ? e->value : background;
            }
        };
        void _build(Rows& rows, const FastMatrix<double>& dense, size_t others, bool byX);
        const FastMatrix<double>* _dense = nullptr;
        const PairScoreTable* _sparse = nullptr;  // a sparse pair table, read where _first misses
        double _background = 0.0;
        double _corner = 0.0;  // (0, 0)
        Rows _first, _second;
    };

    // What one pair contributes to the agent's global score, each factor already divided by
    // the final-score weight sum, the pair count and, for the means, the mapping length.
    struct PairTerms {
        std::vector<const Table*> tables;  // node tables read at single positions
        std::vector<double> tableFactor;
        // Edit cost of an edge position pair, by the 4-bit class (first group's code in bits
        // 0-1, the second's in bits 2-3).
        double cost[GEDInfo::EDGE_CLASSES] = {};
        double nodeAdded = 0.0, nodeRemoved = 0.0;
        double gedFactor = 0.0;       // on the whole-pair edit cost (counts both ends)
        double pairsumFactor = 0.0;   // on the sum of the position scores
        double pairsumEdit = 0.0;     // pairWeightGED, 0 when position scores carry no edit part
    };

    struct Scratch;
    double _pairDelta(const MatchingAgent& agent, Scratch& s, const PairTerms& t, unsigned g, unsigned h,
                      unsigned p, unsigned q) const;
    // Weighted edit cost of one position as the whole-pair count sees it.
    double _positionCost(const MatchingAgent& agent, unsigned pairIndex, unsigned position) const;

    const DataHolder& _holder;
    std::vector<PairTerms> _terms;
    std::vector<Table> _tables;  // every table a pair term reads, owned here
};
