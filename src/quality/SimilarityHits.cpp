/*
 * Collects listed protein pairs per pair of networks and measures how many pairs aligned by an
 * alignment are among them. Both readers feed matched names through one line parser into sorted,
 * duplicate-free key lists, held in vectors that run parallel to the pair entries. Counting looks
 * the aligned pairs up in those lists, and bounding derives a ceiling from the lists and the
 * network sizes alone, so both belong after the last read. The printers only format the stored
 * counts and print the ceiling once it has been computed.
 */
#include "quality/SimilarityHits.h"

#include <algorithm>
#include <limits>

#include "input/LineReader.h"
#include "input/LineScanner.h"
#include "quality/ListedMatching.h"
#include "util/tools.h"

namespace {

// Converts before dividing, so 1 of 4 gives 0.25 rather than an integer 0; an empty denominator
// gives NaN.
double ratio(size_t part, size_t whole)
{
    return whole ? double(part) / double(whole) : std::numeric_limits<double>::quiet_NaN();
}

std::string shareText(double v)
{
    return numberOrNA(v, "%.4f");
}

// Calls take(first name, second name) for every line of two names or more, names cut at '|';
// '#' lines and blank ones are skipped. False with error for a file that cannot be read or a
// line of one name.
template <typename Take>
bool forEachPair(const std::string& file, const char* what, std::string& error, Take take)
{
    LineReader in("korvel-eval", file);
    if (!in.isOpen()) {
        error = std::string("cannot read ") + what + " " + file;
        return false;
    }
    std::string line, p, q;
    while (in.next(line)) {
        LineScanner scan(line);
        if (!scan.Next(p) || p[0] == '#')
            continue;
        if (!scan.Next(q)) {
            error = file + ":" + std::to_string(in.lineNo()) + ": expected two protein names";
            return false;
        }
        fixProteinName(p);
        fixProteinName(q);
        take(p, q);
    }
    return true;
}

} // namespace

double SimilarityHits::PairHits::share() const
{
    return ratio(listed, aligned);
}

double SimilarityHits::PairHits::nc() const
{
    return ratio(listed, annotated);
}

// The share is at most min(mostListed, n) / n for n aligned pairs, which never grows with n, so
// the fewest aligned pairs give the ceiling. With leastAligned 3, mostListed 2 gives 2/3 and
// mostListed 7 gives 1.
double SimilarityHits::PairHits::bound() const
{
    return ratio(std::min(mostListed, leastAligned), leastAligned);
}

// Linear search for the exact order (a, b), so callers pass the lower network first. The four
// vectors grow together, which keeps one index valid in all of them; growth can move the entries,
// so an index is returned, not a reference.
size_t SimilarityHits::pair(const ProteinHolder& networks, unsigned a, unsigned b)
{
    size_t index = 0;
    while (index < _pairs.size() && (_pairs[index].a != a || _pairs[index].b != b))
        ++index;
    if (index == _pairs.size()) {
        _pairs.push_back(PairHits{a, b, 0, 0, 0, 0});
        _listed.emplace_back();
        _inA.emplace_back(networks.nodesById[a].size() + 1, false);
        _inB.emplace_back(networks.nodesById[b].size() + 1, false);
    }
    return index;
}

void SimilarityHits::add(const ProteinHolder& networks, unsigned ga, uint32_t ia, unsigned gb, uint32_t ib)
{
    // Nodes are swapped along with their networks, otherwise the high half of the key would hold
    // an identifier of the wrong network.
    if (ga > gb) {
        std::swap(ga, gb);
        std::swap(ia, ib);
    }
    const size_t k = pair(networks, ga, gb);
    // The identifier in a fills the high 32 bits: nodes 3 and 5 become 3 * 2^32 + 5. Count must
    // build its search key the same way.
    _listed[k].push_back(uint64_t(ia) << 32 | ib);
    _inA[k][ia] = true;
    _inB[k][ib] = true;
}

// Count's binary search needs the sorted order, and a pair listed on several lines must remain one
// entry. Sorting comes first because unique drops only adjacent duplicates.
void SimilarityHits::finish()
{
    for (std::vector<uint64_t>& listed : _listed) {
        std::sort(listed.begin(), listed.end());
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    }
}

bool SimilarityHits::Read(const ProteinHolder& networks, const PairListSource& source)
{
    // The entry is made before reading, so it exists even when no line matches. The list's columns
    // may name the networks in either order, hence min and max here and the swap in add.
    const size_t index = pair(networks, std::min(source.first, source.second), std::max(source.first, source.second));
    const auto& firsts = networks.nodesByName[source.first];
    const auto& seconds = networks.nodesByName[source.second];
    const bool ok = forEachPair(source.file, "similarity list", _error, [&](const std::string& p, const std::string& q) {
        const auto x = firsts.find(p);
        const auto y = seconds.find(q);
        if (x == firsts.end() || y == seconds.end())
            ++_pairs[index].unknownLines;
        else
            add(networks, source.first, x->second->id, source.second, y->second->id);
    });
    finish();
    return ok;
}

bool SimilarityHits::ReadOrthologPairs(const ProteinHolder& networks, const std::string& file)
{
    // The one network that has a node of the name: its index and the node, or false.
    auto locate = [&](const std::string& name, unsigned& group, uint32_t& id) {
        // group and id keep the last match, so they are meaningful only when exactly one network
        // has the name, the case that returns true.
        unsigned found = 0;
        for (unsigned g = 0; g < networks.nodesByName.size(); ++g) {
            const auto it = networks.nodesByName[g].find(name);
            if (it != networks.nodesByName[g].end()) {
                group = g;
                id = it->second->id;
                ++found;
            }
        }
        _unknownNames += found == 0;
        _ambiguousNames += found > 1;
        return found == 1;
    };
    const bool ok = forEachPair(file, "ortholog pairs", _error, [&](const std::string& p, const std::string& q) {
        unsigned gp = 0, gq = 0;
        uint32_t ip = 0, iq = 0;
        // Both names are looked up before either result is tested, so an unknown first name does
        // not keep the second from being counted.
        const bool hasP = locate(p, gp, ip), hasQ = locate(q, gq, iq);
        if (hasP && hasQ && gp != gq)
            add(networks, gp, ip, gq, iq);
    });
    finish();
    return ok;
}

void SimilarityHits::Count(const Alignment& alignment)
{
    for (size_t k = 0; k < _pairs.size(); ++k) {
        PairHits& pair = _pairs[k];
        // Starting from zero lets Count run again, for another alignment, without adding to the
        // earlier result.
        pair.aligned = pair.listed = pair.annotated = 0;
        for (size_t c = 0; c < alignment.clusterCount(); ++c)
            for (size_t u = alignment.start[c]; u < alignment.start[c + 1]; ++u) {
                if (alignment.members[u].first != pair.a)
                    continue;
                // Pairs each node of a with each node of b in the cluster: two of a and three of b
                // make six aligned pairs.
                for (size_t v = alignment.start[c]; v < alignment.start[c + 1]; ++v) {
                    if (alignment.members[v].first != pair.b)
                        continue;
                    const uint32_t x = alignment.members[u].second, y = alignment.members[v].second;
                    ++pair.aligned;
                    // One listed node is enough, and a pair with both nodes listed still adds 1. A
                    // listed aligned pair has both marks set, so listed never exceeds annotated.
                    pair.annotated += _inA[k][x] || _inB[k][y];
                    if (std::binary_search(_listed[k].begin(), _listed[k].end(), uint64_t(x) << 32 | y))
                        ++pair.listed;
                }
            }
    }
}

void SimilarityHits::Bound(const ProteinHolder& networks)
{
    size_t positions = 0;
    for (const auto& nodes : networks.nodesById)
        positions = std::max(positions, nodes.size());
    for (size_t k = 0; k < _pairs.size(); ++k) {
        PairHits& p = _pairs[k];
        const size_t a = networks.nodesById[p.a].size(), b = networks.nodesById[p.b].size();
        // With no pair forced together, a single listed pair aligned alone has every hit.
        p.leastAligned = std::max<size_t>(a + b > positions ? a + b - positions : 0, 1);
        p.mostListed = ListedMatching::MostPairs(_listed[k], unsigned(a), unsigned(b));
    }
    _bounded = true;
}

void SimilarityHits::PrintTSV(std::ostream& out, const ProteinHolder& networks, bool nc) const
{
    for (const PairHits& p : _pairs)
        out << (nc ? "NC_pairs\t" : "HITS\t") << networks.groupNames[p.a] << ',' << networks.groupNames[p.b] << '\t'
            << shareText(nc ? p.nc() : p.share()) << '\n';
    // The ceiling applies to the share of aligned pairs, not to NC, so it is left out with nc.
    if (_bounded && !nc)
        for (const PairHits& p : _pairs)
            out << "HITS_BOUND\t" << networks.groupNames[p.a] << ',' << networks.groupNames[p.b] << '\t'
                << shareText(p.bound()) << '\n';
}

void SimilarityHits::PrintTable(std::ostream& out, const ProteinHolder& networks, bool nc) const
{
    out << (nc ? "\nNC on the listed ortholog pairs (aligned pairs listed, of those with a listed node):\n"
               : "\nAligned pairs with a similarity entry:\n");
    for (const PairHits& p : _pairs) {
        out << "  " << networks.groupNames[p.a] << ',' << networks.groupNames[p.b] << "  "
            << shareText(nc ? p.nc() : p.share()) << "  (" << p.listed << " of " << (nc ? p.annotated : p.aligned)
            << ")";
        if (_bounded && !nc)
            out << "; at most " << shareText(p.bound()) << " in a one-to-one alignment";
        if (p.unknownLines)
            out << "; " << p.unknownLines << " list lines name proteins of neither network";
        out << '\n';
    }
    if (nc && (_unknownNames || _ambiguousNames))
        out << "  " << _unknownNames << " names of no network, " << _ambiguousNames << " of several networks\n";
}
