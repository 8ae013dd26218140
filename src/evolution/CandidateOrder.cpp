#include "evolution/CandidateOrder.h"

#include <algorithm>

#include "threads/MTRand.h"

namespace {

constexpr auto byScore = [](const CrossoverCandidate& a, const CrossoverCandidate& b) { return a.score < b.score; };

} // namespace

void CandidateOrder::sortAndShuffleFront(CrossoverCandidate* list, unsigned n, MTRand& rand)
{
    std::sort(list, list + n, byScore);
    // Perfect tuples and the first imperfect one compete in random order.
    unsigned k = n - 1;
    for (unsigned i = 0; i < n; ++i) {
        if (list[i].score > 0.0) {
            k = i;
            break;
        }
    }
    for (unsigned d = 1; d <= k; ++d)
        std::swap(list[d], list[rand.randInt(d)]);
}

const std::vector<uint32_t>& CandidateOrder::liveByScore(CrossoverCandidate* list, unsigned n, MTRand& rand)
{
    _turn.clear();
    if (n == 0)
        return _turn;
    // Equal scores in random order: a short list's sort keeps them in the order listed (parent
    // by parent, position by position), which would favour the first parent's tuples.
    for (unsigned d = 1; d < n; ++d)
        std::swap(list[d], list[rand.randInt(d)]);
    sortAndShuffleFront(list, n, rand);
    for (unsigned i = 0; i < n; ++i)
        if (list[i].live)
            _turn.push_back(i);
    return _turn;
}

const std::vector<uint32_t>& CandidateOrder::liveInTurn(CrossoverCandidate* list, unsigned n, MTRand& rand)
{
    _turn.clear();
    if (n == 0)
        return _turn;
    sortAndShuffleFront(list, n, rand);

    // Draw i decides whether places i and i + 1 exchange; a trailing zero word ends every run.
    const unsigned draws = n - 1;
    _bits.assign(draws / 64 + 2, 0);
    for (unsigned i = 0; i < draws; ++i)
        _bits[i >> 6] |= uint64_t(rand.randInt() & 1) << (i & 63);
    auto bit = [this](unsigned i) { return (_bits[i >> 6] >> (i & 63)) & 1; };
    // Consecutive exchanges from draw j on, each carrying the same candidate one place further.
    auto run = [this](unsigned j) {
        size_t w = j >> 6;
        uint64_t word = _bits[w] >> (j & 63);
        unsigned avail = 64 - (j & 63), length = 0;
        for (;;) {
            const unsigned ones = word == ~uint64_t(0) ? 64 : unsigned(__builtin_ctzll(~word));
            if (ones < avail)
                return length + ones;
            length += avail;
            word = _bits[++w];
            avail = 64;
        }
    };
    _placed.clear();
    for (unsigned j = 0; j < n; ++j) {
        if (!list[j].live)
            continue;
        // The candidate at place j moves back one place if draw j - 1 exchanges it with the one
        // carried there, else it is carried on by the draws from j.
        const unsigned place = j > 0 && bit(j - 1) ? j - 1 : j + run(j);
        _placed.push_back(uint64_t(place) << 32 | j);
    }
    std::sort(_placed.begin(), _placed.end());
    for (uint64_t p : _placed)
        _turn.push_back(uint32_t(p));
    return _turn;
}
