/*
 * Scores the alignment of two groups from their mappings and caches the results at several levels:
 * a score per position, the edit counts of the whole pair, and the final score with its terms.
 * Edits mark the levels they touch as stale, and the getters recompute a stale level when it is
 * read. Position scores are stored as doubles, floats or 16-bit codes, and callers receive the
 * value as stored, so cached and fresh reads agree. calcFinalScore draws the weighted terms
 * together, and sanityCheck tests the second mapping against its inverse index.
 */
#include "model/MatchingPair.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "config/StateWriter.h"
#include "model/AgentCommand.h"
#include "precalc/DataHolder.h"
#include "util/Console.h"

namespace {

// The file is shown from the source tree's src/ on, wherever the tree was built.
bool sanityFailed(const char* what, const char* file, unsigned line)
{
    // Keeps the last "src/" that starts a path component:
    // "/home/src/tool/src/model/MatchingPair.cpp" is shown as "src/model/MatchingPair.cpp", and
    // "mysrc/" does not count. A path without one is shown whole.
    const char* shown = file;
    for (const char* at = std::strstr(file, "src/"); at; at = std::strstr(at + 1, "src/"))
        if (at == file || at[-1] == '/')
            shown = at;
    Console::Error("SANITY CHECK FAILED: \"%s\", File: %s:%u\n", what, shown, line);
    return false;
}

// A macro, so that __FILE__ and __LINE__ name the check that failed and not the helper.
#define SANITY_FAILED(what) sanityFailed(what, __FILE__, __LINE__)

} // namespace

// The mappings, index buffers and node counts are kept as references, so they must outlive the
// pair and stay the same objects. Wide scores win over compact ones where the settings ask for
// both.
MatchingPair::MatchingPair(unsigned groupFirst, unsigned groupSecond, const DataHolder& holder, NodeMapping& first,
                           NodeMapping& second, const InverseIndex& index, std::vector<unsigned>& indexFirst,
                           std::vector<unsigned>& indexSecond, std::vector<unsigned>& nodeCounts)
    : _holder(&holder), _settings(&holder.settings()), _groupFirst(groupFirst), _groupSecond(groupSecond),
      _pairIndex(holder.pairIdx(groupFirst, groupSecond)), _mappingFirst(first), _mappingSecond(second),
      _index(index), _indexFirst(indexFirst), _indexSecond(indexSecond), _nodeCounts(nodeCounts),
      _form(holder.settings().widePositionScores()     ? Form::WIDE
            : holder.settings().compactPositionCache() ? Form::COMPACT
                                                       : Form::NARROW),
      _positionCount(holder.maxNodeCount())
{
    if (_form == Form::COMPACT) {
        const DataHolder::ScoreSteps& steps = holder.positionScoreSteps()[_pairIndex];
        _scoreLow = steps.low;
        _scoreStep = steps.step;
    }
    // A buffer is taken when the scores are first marked (makeDirtyPair, or the start of the
    // job that makes the agent): an agent made new may be rewritten and packed before it is
    // read, and buffers taken here would stay with the store.
    _gedInfo.zero();
}

MatchingPair::~MatchingPair()
{
    // _blocks holds plain pointers to blocks that other pairs may share, so destroying the vector
    // would not give them back.
    givePacked();
}

void MatchingPair::serialize(StateWriter& out, int index)
{
    // Index -1 writes the first mapping with suffix 1, and index 0 the second with suffix 2. The
    // length comes from the second mapping in both cases, so the first must be at least as long.
    const NodeMapping& mapping = index == -1 ? _mappingFirst : _mappingSecond;
    const size_t length = _mappingSecond.ids.size();
    std::string args;
    args.reserve(length * 6);
    char number[16];
    for (size_t p = 0; p < length; ++p) {
        std::snprintf(number, sizeof(number), "%u ", unsigned(mapping.ids[p]));
        args += number;
    }
    char name[64];
    std::snprintf(name, sizeof(name), "%s_%d  ", AgentCommand::MAPPING.c_str(), index + 2);
    out.AddCmd(name, args, false);
}

void MatchingPair::makeDirtyPair()
{
    // Must come before the fills: a pair without a buffer, or with packed scores, would otherwise
    // have nothing to mark.
    holdScores();
    _dirtyFinal = _dirtyGEDScore = _dirtyPairSum = _dirtyGEDInfo = true;
    _someStale = true;
    std::fill(_wideScore.begin(), _wideScore.end(), std::numeric_limits<double>::quiet_NaN());
    std::fill(_narrowScore.begin(), _narrowScore.end(), std::numeric_limits<float>::quiet_NaN());
    std::fill(_compactScore.begin(), _compactScore.end(), STALE_CODE);
}

void MatchingPair::makeDummyPair()
{
    // The flags set here stay set, so the two placeholder scores last only until the next
    // recomputation.
    makeDirtyPair();
    _gedScore = -999.0;
    _pairSumScore = -999.0;
}

// Leaves _dirtyGEDInfo alone, because the caller has already adjusted the whole-pair counts. The
// index must reflect the edit by now: if the position holds node 12 with neighbours 3 and 9,
// index[2] and index[8] tell which other two positions to mark.
void MatchingPair::markEditedPositionScores(unsigned position)
{
    holdScores();
    _someStale = true;
    _dirtyFinal = _dirtyGEDScore = _dirtyPairSum = true;
    // The adjacency row by identifier, not the node's record: one cache miss less per edit.
    const Adjacency& edges = _holder->edges()[_groupFirst];
    const uint32_t id = _mappingFirst.ids[position];
    const unsigned* index = _indexFirst.data();
    // The form is looked at once, not at every neighbour.
    withBuffer([&](auto& buffer) {
        using T = typename std::decay_t<decltype(buffer)>::value_type;
        // quiet_NaN() of an integer type is 0, which as a code means the lowest score, so the
        // compact form needs its own mark.
        const T stale = std::is_same<T, uint16_t>::value ? T(STALE_CODE) : std::numeric_limits<T>::quiet_NaN();
        T* scores = buffer.data();
        scores[position] = stale;
        for (const uint32_t* e = edges.begin(id); e != edges.end(id); ++e)
            scores[index[Adjacency::idOf(*e) - 1]] = stale;
    });
}

// Takes the fast path only if every pair keeps floats and has them at hand, held or packed;
// otherwise each position goes through getPairScore. Both paths add the pairs in the given order,
// which keeps their sums equal to the bit.
void MatchingPair::sumPairScores(const MatchingPair* const* pairs, unsigned pairCount, const uint32_t* positions,
                                 unsigned count, double* out)
{
    auto inTurn = [pairs, pairCount](unsigned position) {
        double sum = 0.0;
        for (unsigned k = 0; k < pairCount; ++k)
            sum += pairs[k]->getPairScore(position);
        return sum;
    };
    // A pair's float scores are its own buffer, or the shared blocks of a pair at rest.
    static thread_local std::vector<const float*> narrow;
    // Kept per thread, so that repeated calls reuse the memory and concurrent callers do not share
    // it.
    static thread_local std::vector<const char* const*> packed;
    narrow.clear();
    packed.clear();
    for (unsigned k = 0; k < pairCount && pairs[k]->_form == Form::NARROW; ++k) {
        const MatchingPair& pair = *pairs[k];
        // A pair with neither buffer nor blocks ends the collection early, and the short list then
        // selects the slow path, where getPairScore computes what is absent.
        if (pair._view != Form::NARROW && !pair._packed)
            break;
        // For each pair exactly one of the two entries is non-null, and the loops below choose the
        // source by testing the float pointer.
        narrow.push_back(pair._view == Form::NARROW ? pair._narrowScore.data() : nullptr);
        packed.push_back(pair._packed ? pair._blocks.data() : nullptr);
    }
    if (narrow.size() < pairCount) {
        for (unsigned c = 0; c < count; ++c)
            out[c] = inTurn(positions[c]);
        return;
    }
    // Each sum is a chain of dependent additions: four positions at a time keep four chains
    // going and read each pair's buffer once for them.
    const float* const* scores = narrow.data();
    const char* const* const* blocks = packed.data();
    auto scoreOf = [scores, blocks](unsigned k, uint32_t position) {
        return scores[k] ? scores[k][position] : ScoreBlocks::element<float>(blocks[k], position);
    };
    constexpr unsigned WIDTH = 4;
    unsigned c = 0;
    auto finish = [&](unsigned at, double sum) {
        // A stale score (NaN) makes the sum NaN; the same terms once computed give the same sum.
        out[at] = std::isnan(sum) ? inTurn(positions[at]) : sum;
    };
    // Ten positions are handled as two groups of four, and the last two go through the loop after
    // this one.
    for (; c + WIDTH <= count; c += WIDTH) {
        const uint32_t* at = positions + c;
        double sum[WIDTH] = {};
        for (unsigned k = 0; k < pairCount; ++k) {
            if (const float* pairScores = scores[k]) {
                for (unsigned w = 0; w < WIDTH; ++w)
                    sum[w] += double(pairScores[at[w]]);
            } else {
                for (unsigned w = 0; w < WIDTH; ++w)
                    sum[w] += double(ScoreBlocks::element<float>(blocks[k], at[w]));
            }
        }
        for (unsigned w = 0; w < WIDTH; ++w)
            finish(c + w, sum[w]);
    }
    for (; c < count; ++c) {
        double sum = 0.0;
        for (unsigned k = 0; k < pairCount; ++k)
            sum += double(scoreOf(k, positions[c]));
        finish(c, sum);
    }
}

unsigned MatchingPair::degreesAt(unsigned position) const
{
    const std::vector<Adjacency>& edges = _holder->edges();
    return edges[_groupFirst].degree(_mappingFirst.ids[position]) +
           edges[_groupSecond].degree(_mappingSecond.ids[position]);
}

double MatchingPair::storePairScore(unsigned position, const GEDInfo& local) const
{
    return storeScore(position, scoreFromCounts(position, local));
}

// The pair must hold its buffer, since this writes into it directly. The compact form returns the
// decoded code and not the score passed in, so that a later read gives the same value.
double MatchingPair::storeScore(unsigned position, double score) const
{
    if (_form == Form::WIDE)
        return _wideScore[position] = score;
    if (_form == Form::COMPACT) {
        _compactScore[position] = compactCode(score);
        return decode(_compactScore[position]);
    }
    // What is read later from the cache is what the caller gets now, so that no ranking depends
    // on whether a score was cached.
    _narrowScore[position] = float(score);
    return double(_narrowScore[position]);
}

double MatchingPair::combinedAt(unsigned position) const
{
    return (*_holder->combinedScores()[_pairIndex])(_mappingFirst.ids[position], _mappingSecond.ids[position]);
}

uint16_t MatchingPair::compactCode(double score) const
{
    // Scores outside the bounds (none, unless the bounds missed a term) take the nearest.
    const double steps = (score - _scoreLow) / _scoreStep;
    // The top code is 65534 because 65535 marks a stale score. With low -2 and step 0.25, a score
    // of 1.1 lies 12.4 steps up, gets code 12 and reads back as 1.0. The comparison is false for
    // NaN too, which therefore becomes 0 instead of reaching an undefined conversion.
    return steps >= 0.0 ? uint16_t(std::min(65534.0, std::nearbyint(steps))) : 0;
}

// Applies the rounding of storeScore without touching the cache; the two must change together, or
// a score would rank differently depending on which one produced it.
double MatchingPair::asCached(double score) const
{
    if (_form == Form::WIDE)
        return score;
    return _form == Form::COMPACT ? decode(compactCode(score)) : double(float(score));
}

double MatchingPair::getPairSumScore() const
{
    if (!_dirtyPairSum)
        return _pairSumScore;
    // Rounded cached scores would make the sum drift from the exact one: with a float cache the
    // sum, which is then only reported, is computed afresh.
    const unsigned length = _positionCount;
    double sum = 0.0;
    // Cached scores are used only if they are doubles and already present. In the other cases the
    // exact score is computed, which also spares a pair without a buffer from taking one just for
    // this sum.
    for (unsigned p = 0; p < length; ++p)
        sum += _form == Form::WIDE && (_view != Form::NONE || _packed) ? getPairScore(p) : exactPairScore(p);
    _pairSumScore = length ? sum / double(length) : 0.0;
    _dirtyPairSum = false;
    return _pairSumScore;
}

double MatchingPair::getEdgeCorrectness() const
{
    // Brings the edit counts up to date before they are read below.
    updateMappingGED();
    // A conserved edge is counted at both of its ends, hence the halving. Counts of 6, 6 and 4
    // make 8 edges, and with groups of 10 and 20 edges the result is 0.8, the share of the smaller
    // edge count.
    const uint32_t conserved = (_gedInfo[GEDInfo::edgeClass(EDGE_OUT, EDGE_OUT)] +
                                _gedInfo[GEDInfo::edgeClass(EDGE_IN, EDGE_IN)] + _gedInfo[GEDInfo::CONSERVED_UNDIRECTED]) /
                               2;
    const unsigned edges =
        std::min(_holder->groupEdgeCount()[_groupFirst], _holder->groupEdgeCount()[_groupSecond]);
    return double(conserved) / double(edges);
}

double MatchingPair::_meanTableScore(const PairScoreTables& tables) const
{
    const PairScoreTable* table = presentTable(tables, _pairIndex);
    if (!table)
        return 0.0;
    const size_t length = std::min(_mappingFirst.size(), _mappingSecond.size());
    const uint32_t* first = _mappingFirst.ids.data();
    const uint32_t* second = _mappingSecond.ids.data();
    double sum = 0.0;
    for (size_t p = 0; p < length; ++p)
        sum += (*table)(first[p], second[p]);
    // Dividing by the longer length makes positions beyond the shorter mapping count as 0: a sum
    // of 4 over lengths 8 and 10 gives 0.4.
    const size_t divisor = std::max(_mappingFirst.size(), _mappingSecond.size());
    return divisor ? sum / double(divisor) : 0.0;
}

double MatchingPair::getGraphletSumScore() const
{
    return _meanTableScore(_holder->graphletScores());
}

double MatchingPair::getNodeDistSumScore() const
{
    return _meanTableScore(_holder->nodeDistScores());
}

double MatchingPair::getSeqSimSumScore() const
{
    // True only within calcFinalScore, after a recount has already summed the same table.
    if (_tableSumReady)
        return _positionCount ? _tableSum / double(_positionCount) : 0.0;
    return _meanTableScore(_holder->seqSimScores());
}

double MatchingPair::getPairGraphletScore(unsigned position) const
{
    const PairScoreTable* table = presentTable(_holder->graphletScores(), _pairIndex);
    return table ? (*table)(_mappingFirst.ids[position], _mappingSecond.ids[position]) : 0.0;
}

// Terms scoring 0.6 with weight 1 and 0.2 with weight 3 give (0.6 + 0.6) / 4 = 0.3. The similarity
// term stands last, so that a recount set off by an earlier term can leave its table sum ready.
// Clearing _dirtyFinal is left to getFinalScore.
void MatchingPair::calcFinalScore() const
{
    // The terms of the final score with the setting that weighs each; a term whose weight is
    // not above 0 is not computed.
    static const struct {
        double UserSettings::*weight;
        double (MatchingPair::*score)() const;
    } terms[] = {
        {&UserSettings::weightPairsum, &MatchingPair::getPairSumScore},
        {&UserSettings::weightGED, &MatchingPair::getGEDScore},
        {&UserSettings::weightGraphlets, &MatchingPair::getGraphletSumScore},
        {&UserSettings::weightNodeDist, &MatchingPair::getNodeDistSumScore},
        {&UserSettings::weightSeqSim, &MatchingPair::getSeqSimSumScore},
    };
    const UserSettings& settings = *_settings;
    _tableSumWanted = settings.weightSeqSim > 0 && _holder->combinedIsSeqSim(_pairIndex);
    double total = 0.0;
    double weights = 0.0;
    for (const auto& term : terms) {
        const double weight = settings.*term.weight;
        if (weight > 0) {
            total += weight * (this->*term.score)();
            weights += weight;
        }
    }
    // The table sum holds for the present mappings only, so a later call must not find it marked
    // ready.
    _tableSumWanted = _tableSumReady = false;
    // Without any positive weight every alignment is as good as any other.
    _finalScore = weights > 0 ? total / weights : 0.0;
}

// Compares the second mappings alone, position by position, so two exchanged nodes count as 2. The
// other mapping must be at least as long.
unsigned MatchingPair::getDistanceTo(const MatchingPair* other) const
{
    const size_t length = _mappingSecond.ids.size();
    const uint32_t* mine = _mappingSecond.ids.data();
    const uint32_t* theirs = other->_mappingSecond.ids.data();
    unsigned differing = 0;
    for (size_t p = 0; p < length; ++p)
        differing += mine[p] != theirs[p];
    return differing;
}

// Stops at the first failure, except that a duplicate index entry is only reported. The order
// matters: an identifier is checked against the node count before it is used to read the node
// table or seen.
bool MatchingPair::sanityCheck() const
{
    _index.hold();
    char message[160];
    const unsigned sz = unsigned(_mappingSecond.size());
    if (sz != _mappingFirst.size())
        return SANITY_FAILED("sz == _mappingFirst.size()");

    const unsigned nodeCount = _holder->nodeCount(_groupSecond);
    std::vector<char> seen(size_t(nodeCount) + 1, 0);
    for (unsigned k = 0; k < sz; ++k) {
        const uint32_t nodeId = _mappingSecond.ids[k];
        // 0 is an empty slot, which may occur many times.
        if (nodeId == 0)
            continue;
        // The node table has an entry for every identifier of the group and no other.
        if (nodeId > nodeCount)
            return SANITY_FAILED("nodeId <= nodeCount");
        if (_mappingSecond.node(k)->id != nodeId)
            return SANITY_FAILED("node(k)->id == nodeId");
        if (seen[nodeId]) {
            std::snprintf(message, sizeof(message), "Node %u exists twice (k = %u)!\n", unsigned(nodeId),
                          unsigned(nodeId - 1));
            return SANITY_FAILED(message);
        }
        seen[nodeId] = 1;
    }

    // Together with the duplicate test above, this establishes that every node of the group stands
    // at exactly one position.
    for (unsigned id = 1; id <= nodeCount; ++id) {
        if (!seen[id]) {
            std::snprintf(message, sizeof(message), "Node %u does not exist!\n", id);
            return SANITY_FAILED(message);
        }
    }

    const unsigned indexSize = unsigned(_indexSecond.size());
    std::vector<char> used(sz, 0);
    for (unsigned j = 0; j < indexSize; ++j) {
        const unsigned v = _indexSecond[j];
        if (v >= sz) {
            std::snprintf(message, sizeof(message), "Index vector out of range: Is %u but should be < %u\n", v, sz);
            return SANITY_FAILED(message);
        }
        // Entry j belongs to node j + 1, so entry 4 must point to a position holding node 5. An
        // empty position passes here.
        if (_mappingSecond.ids[v] && _mappingSecond.ids[v] != j + 1) {
            std::snprintf(message, sizeof(message), "Index vector has wrong entry (%u at %u, should be %u)\n", v, j,
                          unsigned(_mappingSecond.ids[v] - 1));
            return SANITY_FAILED(message);
        }
        // Several entries may share the last position, so it is exempt here and in the comparison
        // with the rebuilt index.
        if (v != sz - 1 && used[v])
            Console::Error("Index vector duplicate (%u at index %u)!\n", v, j);
        used[v] = 1;
    }

    // Sized for the larger of the two counts, so that the comparison can read an entry for every
    // index position.
    std::vector<unsigned> fresh(std::max(indexSize, nodeCount), 0);
    GEDPopulateIndex(_mappingSecond, fresh);
    for (unsigned i = 0; i < indexSize; ++i) {
        if (_indexSecond[i] != sz - 1 && _indexSecond[i] != fresh[i])
            return SANITY_FAILED("_indexSecond[i] == fresh[i]");
    }
    return true;
}
