/*
 * Rescales the raw scores of listed pairs in place and translates between the numbers and the
 * names of the scaling methods. Scaling by maximum, by protein or by rank first looks at all
 * entries and then rewrites them, so a list must be passed whole, not in portions.
 */
#include "input/SimilarityTransform.h"

#include <algorithm>
#include <cmath>

namespace {

// Indexed by Kind, so the order must follow the enum; parse returns the index found here as the
// kind.
const char* const NAMES[SimilarityTransform::KINDS] = {"given", "max", "protein", "rank", "evalue"};
const double EVALUE_CAP = 180.0;

// Rank of each listed pair among the pairs of the same node, by descending value, ties sharing
// the better rank: rank[k] for listed[k], node given by key. Pairs without a value rank last.
template <typename Key>
void ranks(const std::vector<ListedScore>& listed, Key key, std::vector<uint32_t>& rank)
{
    std::vector<uint32_t> order(listed.size());
    for (uint32_t k = 0; k < order.size(); ++k)
        order[k] = k;
    // NaN compares false with everything and would break the ordering that std::sort requires; -1
    // lies below all real values, which are at least 0.
    auto value = [&](uint32_t k) { return std::isnan(listed[k].value) ? -1.0 : listed[k].value; };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return key(listed[a]) != key(listed[b]) ? key(listed[a]) < key(listed[b]) : value(a) > value(b);
    });
    rank.assign(listed.size(), 0);
    uint32_t position = 0;  // within the node's pairs
    for (size_t k = 0; k < order.size(); ++k) {
        const bool sameNode = k > 0 && key(listed[order[k]]) == key(listed[order[k - 1]]);
        position = sameNode ? position + 1 : 0;
        // Ties share a rank while position counts on: the values 9, 7, 7, 4 of one node get the
        // ranks 1, 2, 2, 4.
        rank[order[k]] = sameNode && value(order[k]) == value(order[k - 1]) ? rank[order[k - 1]] : position + 1;
    }
}

} // namespace

const char* SimilarityTransform::name(unsigned kind)
{
    return kind < KINDS ? NAMES[kind] : "?";
}

bool SimilarityTransform::parse(const std::string& text, unsigned& kind)
{
    for (unsigned k = 0; k < KINDS; ++k)
        if (text == NAMES[k]) {
            kind = k;
            return true;
        }
    return false;
}

double SimilarityTransform::evalueScore(double evalue)
{
    // 1e-50 gives 50 and 1e-200 gives 180. An e-value above 1 gives a negative score (10 gives
    // -1), which readSimilarityList later raises to 0.
    return evalue > 0 ? std::min(EVALUE_CAP, -std::log10(evalue)) : EVALUE_CAP;
}

void SimilarityTransform::apply(unsigned kind, std::vector<ListedScore>& listed, uint32_t w, uint32_t h)
{
    switch (kind) {
    case MAXIMUM: {
        double best = 0;
        for (const ListedScore& e : listed)
            if (e.value > best)
                best = e.value;
        for (ListedScore& e : listed)
            e.value = best > 0 ? e.value / best : 0.0;
        break;
    }
    case PER_PROTEIN: {
        std::vector<double> bestX(w, 0.0), bestY(h, 0.0);
        for (const ListedScore& e : listed) {
            // The argument order matters: std::max returns its first argument when the second is
            // NaN, so a missing value leaves the best untouched.
            bestX[e.x] = std::max(bestX[e.x], e.value);
            bestY[e.y] = std::max(bestY[e.y], e.value);
        }
        for (ListedScore& e : listed) {
            // A value of 50 with the bests 100 and 50 gives 50 / 70.7 = 0.707. Neither best is
            // below the value, so the quotient stays within 1.
            const double scale = std::sqrt(bestX[e.x] * bestY[e.y]);
            if (!std::isnan(e.value))
                e.value = scale > 0 ? e.value / scale : 0.0;
        }
        break;
    }
    case RANK: {
        std::vector<uint32_t> byX, byY;
        ranks(listed, [](const ListedScore& e) { return e.x; }, byX);
        ranks(listed, [](const ListedScore& e) { return e.y; }, byY);
        // A hit that ranks first for one protein and fourth for the other gets 1 / sqrt(1 * 4) =
        // 0.5.
        for (size_t k = 0; k < listed.size(); ++k)
            if (!std::isnan(listed[k].value))
                listed[k].value = 1.0 / std::sqrt(double(byX[k]) * double(byY[k]));
        break;
    }
    // NaN must be left out: evalueScore returns the cap for it, which would turn a missing value
    // into similarity 1.
    case EVALUE:
        for (ListedScore& e : listed)
            if (!std::isnan(e.value))
                e.value = evalueScore(e.value) / EVALUE_CAP;
        break;
    default:
        break;
    }
}
