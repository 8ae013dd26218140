#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "model/GEDScore.h"
#include "model/InverseIndex.h"
#include "model/ScoreBlocks.h"
#include "precalc/NodeMapping.h"
#include "precalc/PairScoreTable.h"

class DataHolder;
class StateWriter;
class UserSettings;

// Scoring view of one pair of groups (a < b) inside an agent, with a stale flag per cache.
class MatchingPair {
public:
    // indexFirst and indexSecond are the two groups' buffers of index, which the pair holds
    // before it reads them.
    MatchingPair(unsigned groupFirst, unsigned groupSecond, const DataHolder& holder, NodeMapping& first,
                 NodeMapping& second, const InverseIndex& index, std::vector<unsigned>& indexFirst,
                 std::vector<unsigned>& indexSecond, std::vector<unsigned>& nodeCounts);
    ~MatchingPair();
    MatchingPair(const MatchingPair&) = delete;
    MatchingPair& operator=(const MatchingPair&) = delete;
    // Adds the AGENT_MAPPING line of the first (index -1) or second mapping.
    void serialize(StateWriter& out, int index);

    void makeDirtyPair();
    void copyFromPair(const MatchingPair& other);

    // The score of a position as the operators rank it, cached where it was computed before.
    // Inline for the cached case: the subset tables and the operators read it in their loops.
    double getPairScore(unsigned position) const
    {
        if (_view == Form::NARROW) {
            const float score = _narrowScore[position];
            return std::isnan(score) ? calcPairScore(position) : double(score);
        }
        if (_view == Form::WIDE) {
            const double score = _wideScore[position];
            return std::isnan(score) ? calcPairScore(position) : score;
        }
        if (_view == Form::COMPACT) {
            const uint16_t code = _compactScore[position];
            return code == STALE_CODE ? calcPairScore(position) : decode(code);
        }
        return _packed ? packedScore(position) : firstScore(position);
    }
    // out[c] = the sum of getPairScore(positions[c]) over pairs[0 .. pairCount), added in that
    // order, for c < count. With float caches a position's terms are added in one go, and the
    // terms of the few positions where one is stale are added again through getPairScore.
    static void sumPairScores(const MatchingPair* const* pairs, unsigned pairCount, const uint32_t* positions,
                              unsigned count, double* out);
    bool positionStale(unsigned position) const
    {
        if (_view == Form::NARROW)
            return std::isnan(_narrowScore[position]);
        if (_view == Form::WIDE)
            return std::isnan(_wideScore[position]);
        return _view == Form::COMPACT ? _compactScore[position] == STALE_CODE : !_packed;
    }
    // Computes every stale position score (an agent about to give its index back); at once when
    // no position was marked stale since the last such pass or recount.
    void fillStalePositions() const;
    // The position scores of an agent at rest may go back to the thread (releaseScores), as
    // exact functions of the mappings: holdScores takes buffers again, every position stale, to
    // be computed on their next read. Neither may run while another thread reads the pair. A
    // pair made new holds none either; the readers and markers above take them when they must,
    // so a pair that other threads read must have them already (or be packed).
    void releaseScores();
    void holdScores() const
    {
        if (_view == Form::NONE)
            takeBuffer(true);
    }
    bool scoresHeld() const { return _view != Form::NONE; }
    // Once the agent is made, its position scores, every one of them computed, go into shared
    // blocks: a block equal to the same block of one of the given pairs (the same pair of
    // groups in the agents it was made from) is that pair's, the others are new. Packed scores
    // are only read; holdScores makes them a private buffer again, every position stale, and a
    // copy of a packed pair reads them out.
    void packScores(const MatchingPair* const* from, unsigned count);
    bool scoresPacked() const { return _packed; }
    unsigned positionCount() const { return _positionCount; }
    // The score of a position to the last bit, whatever the cache keeps; computed afresh, O(degree).
    double exactPairScore(unsigned position) const;
    // The pair's final score: the weighted mean of its score terms.
    double getFinalScore() const
    {
        if (_dirtyFinal) {
            calcFinalScore();
            _dirtyFinal = false;
        }
        return _finalScore;
    }
    double getPairSumScore() const;
    double getGEDScore() const;
    double getEdgeCorrectness() const;
    double getGraphletSumScore() const;
    double getNodeDistSumScore() const;
    double getSeqSimSumScore() const;
    double getPairGraphletScore(unsigned position) const;
    void getPairGED(unsigned position, GEDInfo& out) const;
    void updateMappingGED() const;
    // Undirected networks: the edges conserved at every position, counted together with other
    // pairs of the agent (conservedUndirectedPairs), for the next recount to take instead of
    // counting them itself; null forgets them. They must stay as given until then.
    void giveConserved(const uint32_t* conserved) const { _givenConserved = conserved; }
    // Before the final scores of one agent's pairs: where the whole counts of more pairs than
    // they have groups are to be recounted (undirected networks), counts the conserved edges of
    // those pairs in one pass and gives them to the pairs. True when it gave any.
    static bool giveConservedTogether(const std::vector<std::unique_ptr<MatchingPair>>& pairs);
    // Computes and caches the score of a position from its edit counts; returns the cached value.
    double storePairScore(unsigned position, const GEDInfo& local) const;
    // Undirected networks: what getPairScore reads at a position holding nodes u and v (0: empty)
    // with `conserved` edges conserved there, wherever they stand. O(1) but for a table look-up.
    double undirectedScoreOf(uint32_t u, uint32_t v, uint32_t conserved) const;
    void calcFinalScore() const;
    unsigned getDistanceTo(const MatchingPair* other) const;
    bool sanityCheck() const;

    // Marks one position's cached score stale together with the whole-pair caches.
    void markPositionDirty(unsigned position)
    {
        holdScores();
        markStale(position);
        _dirtyFinal = _dirtyGEDScore = _dirtyPairSum = _dirtyGEDInfo = true;
    }
    // For an edit that exchanged entries of either or both mappings among a set of positions
    // and kept the whole-pair edit counts current (MatchingAgent::swapEntries, reorderEntries),
    // called for each of them after the edit: marks the position stale, and every position whose
    // first-group node is a neighbour of the first-group node here, with the whole-pair score
    // caches. No other position's counts change: a position whose first-group node has no edge
    // into the set sees its edges into the set only trade places. O(degree). The agent holds
    // its index while it edits.
    void markEditedPositionScores(unsigned position);
    // Takes the counts of the given positions (each listed once: a position listed twice would
    // have its change counted twice) out of the whole-pair counts, or puts them back in, around
    // an edit that changes no other position's counts. Taking them out
    // refuses (marks the counts stale instead, and returns false) once the adjustments since the
    // last recount would cost more than a recount.
    bool takeOutCounts(const std::vector<unsigned>& positions);
    void putBackCounts(const std::vector<unsigned>& positions);

    unsigned groupFirst() const { return _groupFirst; }
    unsigned groupSecond() const { return _groupSecond; }
    // The agent's mappings and inverse indexes of the two groups, which the pair reads.
    const NodeMapping& mappingFirst() const { return _mappingFirst; }
    const NodeMapping& mappingSecond() const { return _mappingSecond; }
    NodeMapping& mappingSecond() { return _mappingSecond; }
    const std::vector<unsigned>& indexFirst() const
    {
        _index.hold();
        return _indexFirst;
    }
    const std::vector<unsigned>& indexSecond() const
    {
        _index.hold();
        return _indexSecond;
    }
    std::vector<unsigned>& indexSecond()
    {
        _index.hold();
        return _indexSecond;
    }
    // The whole-pair edit counts, current unless gedInfoStale().
    const GEDInfo& gedInfo() const { return _gedInfo; }
    bool gedInfoStale() const { return _dirtyGEDInfo; }
    // makeDirtyPair, with edit and pair-sum scores that no alignment reaches, for an agent
    // whose mappings are about to be placed by hand.
    void makeDummyPair();

private:
    friend struct AgentProbe;

    const DataHolder* _holder;
    const UserSettings* _settings;
    unsigned _groupFirst, _groupSecond;
    unsigned _pairIndex;  // place of (_groupFirst, _groupSecond) in every per-pair table
    NodeMapping& _mappingFirst;
    NodeMapping& _mappingSecond;
    const InverseIndex& _index;
    std::vector<unsigned>& _indexFirst;
    std::vector<unsigned>& _indexSecond;
    std::vector<unsigned>& _nodeCounts;

    mutable double _gedScore = 0.0;
    mutable double _pairSumScore = 0.0;
    mutable double _finalScore = 0.0;
    mutable GEDInfo _gedInfo;
    // Position scores, NaN where stale: the largest share of an agent with many groups, so no
    // flag beside them. They only rank tuples inside the operators, so a float keeps them, half
    // the bytes; the final score reads them only through the pair sums, and where those weigh
    // into it (weightPairsum above 0), or exactPositionScores asks for it, they are kept as doubles.
    // With compactPositionScores, 16 bits count steps above the lowest score the pair can have
    // (compactPositionCache); the stale code is the one above the highest.
    enum class Form : unsigned char { NARROW, WIDE, COMPACT, NONE };
    Form _form;
    // _form while the buffer of that form holds a score or the stale mark for every position,
    // NONE while the scores are packed, given back or not taken yet: the readers of a held
    // cache decide on one comparison.
    // Some position may be stale (marked since the last fill or recount).
    mutable bool _someStale = true;
    mutable Form _view = Form::NONE;
    // The scores are in _blocks (never while held).
    mutable bool _packed = false;
    mutable std::vector<const char*> _blocks;
    unsigned _positionCount;
    mutable std::vector<float> _narrowScore;
    mutable std::vector<double> _wideScore;
    mutable std::vector<uint16_t> _compactScore;
    static constexpr uint16_t STALE_CODE = 0xFFFF;
    double _scoreLow = 0.0, _scoreStep = 1.0;
    double decode(uint16_t code) const { return _scoreLow + double(code) * _scoreStep; }
    uint16_t compactCode(double score) const;
    // A score as the cache keeps it.
    double asCached(double score) const;
    double packedScore(unsigned position) const
    {
        const char* const* blocks = _blocks.data();
        if (_form == Form::NARROW)
            return double(ScoreBlocks::element<float>(blocks, position));
        if (_form == Form::WIDE)
            return ScoreBlocks::element<double>(blocks, position);
        return decode(ScoreBlocks::element<uint16_t>(blocks, position));
    }
    // The bytes of one score in the pair's form.
    size_t scoreBytes() const;
    // Calls f with the buffer of the pair's form.
    template <typename F>
    void withBuffer(F f) const
    {
        if (_form == Form::NARROW)
            f(_narrowScore);
        else if (_form == Form::WIDE)
            f(_wideScore);
        else
            f(_compactScore);
    }
    // Takes the buffer of the pair's form, every position stale or (for a caller that sets
    // them all) left as it is, and gives back any packed blocks.
    void takeBuffer(bool stale) const;
    // Gives the blocks back, for a pair whose scores are packed.
    void givePacked() const;
    // getPairGED for a caller that holds the index.
    void countsAt(unsigned position, GEDInfo& out) const;
    mutable bool _dirtyFinal = true, _dirtyGEDScore = true, _dirtyPairSum = true, _dirtyGEDInfo = true;
    // Edges visited by count adjustments since the counts were last recounted.
    mutable unsigned _adjustWork = 0;
    // Inside calcFinalScore, where the combined table is the similarity table: a recount of the
    // edit counts reads the table at every position, sums it into _tableSum and sets
    // _tableSumReady, and the similarity term takes that sum instead of a pass of its own.
    mutable bool _tableSumWanted = false, _tableSumReady = false;
    mutable double _tableSum = 0.0;
    mutable const uint32_t* _givenConserved = nullptr;

    // For a pair that holds its buffer.
    void markStale(unsigned position) const
    {
        _someStale = true;
        if (_form == Form::NARROW)
            _narrowScore[position] = std::numeric_limits<float>::quiet_NaN();
        else if (_form == Form::WIDE)
            _wideScore[position] = std::numeric_limits<double>::quiet_NaN();
        else
            _compactScore[position] = STALE_CODE;
    }
    // Degree of the first group's node at a position plus that of the second's, from the
    // adjacency rows (contiguous by identifier) rather than the node objects.
    unsigned degreesAt(unsigned position) const;
    // The exact score of a position from its edit counts.
    double scoreFromCounts(unsigned position, const GEDInfo& local) const;
    // The same from the combined table's element at the position and the degrees of its two
    // nodes, already read.
    double scoreFromCounts(const GEDInfo& local, double combined, unsigned degrees) const;
    // The same from the edit cost of the counts.
    double scoreFromCost(double combined, double cost, unsigned degrees) const;
    double combinedAt(unsigned position) const;
    // Caches a position's score; returns what is cached.
    double storeScore(unsigned position, double score) const;
    // Computes and caches the score of a stale position.
    double calcPairScore(unsigned position) const;
    // calcPairScore for a pair that holds no buffer yet.
    double firstScore(unsigned position) const;
    // Mean over all positions of a per-pair node table; 0 when the pair has no such table.
    double _meanTableScore(const PairScoreTables& tables) const;
};
