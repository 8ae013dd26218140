#include "quality/SimilarityHits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "input/LineReader.h"
#include "input/LineScanner.h"
#include "util/tools.h"

double SimilarityHits::PairHits::share() const
{
    return aligned ? double(listed) / double(aligned) : std::numeric_limits<double>::quiet_NaN();
}

bool SimilarityHits::Read(const ProteinHolder& networks, const PairListSource& source)
{
    LineReader in("korvel-eval", source.file);
    if (!in.isOpen()) {
        _error = "cannot read similarity list " + source.file;
        return false;
    }
    const unsigned a = std::min(source.first, source.second), b = std::max(source.first, source.second);
    size_t index = 0;
    while (index < _pairs.size() && (_pairs[index].a != a || _pairs[index].b != b))
        ++index;
    if (index == _pairs.size()) {
        _pairs.push_back(PairHits{a, b, 0, 0, 0});
        _listed.emplace_back();
    }
    std::vector<uint64_t>& listed = _listed[index];
    const auto& firsts = networks.nodesByName[source.first];
    const auto& seconds = networks.nodesByName[source.second];
    std::string line, p, q;
    while (in.next(line)) {
        LineScanner scan(line);
        if (!scan.Next(p) || p[0] == '#')
            continue;
        if (!scan.Next(q)) {
            _error = source.file + ":" + std::to_string(in.lineNo()) + ": expected two protein names";
            return false;
        }
        fixProteinName(p);
        fixProteinName(q);
        const auto x = firsts.find(p);
        const auto y = seconds.find(q);
        if (x == firsts.end() || y == seconds.end()) {
            ++_pairs[index].unknownLines;
            continue;
        }
        const uint64_t idA = source.first == a ? x->second->id : y->second->id;
        const uint64_t idB = source.first == a ? y->second->id : x->second->id;
        listed.push_back(idA << 32 | idB);
    }
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    return true;
}

void SimilarityHits::Count(const Alignment& alignment)
{
    for (size_t k = 0; k < _pairs.size(); ++k) {
        PairHits& pair = _pairs[k];
        pair.aligned = pair.listed = 0;
        for (size_t c = 0; c < alignment.clusterCount(); ++c)
            for (size_t u = alignment.start[c]; u < alignment.start[c + 1]; ++u) {
                if (alignment.members[u].first != pair.a)
                    continue;
                for (size_t v = alignment.start[c]; v < alignment.start[c + 1]; ++v) {
                    if (alignment.members[v].first != pair.b)
                        continue;
                    ++pair.aligned;
                    const uint64_t key = uint64_t(alignment.members[u].second) << 32 | alignment.members[v].second;
                    if (std::binary_search(_listed[k].begin(), _listed[k].end(), key))
                        ++pair.listed;
                }
            }
    }
}

namespace {

std::string shareText(double v)
{
    if (std::isnan(v))
        return "NA";
    char text[32];
    snprintf(text, sizeof(text), "%.4f", v);
    return text;
}

} // namespace

void SimilarityHits::PrintTSV(std::ostream& out, const ProteinHolder& networks) const
{
    for (const PairHits& p : _pairs)
        out << "HITS\t" << networks.groupNames[p.a] << ',' << networks.groupNames[p.b] << '\t' << shareText(p.share())
            << '\n';
}

void SimilarityHits::PrintTable(std::ostream& out, const ProteinHolder& networks) const
{
    out << "\nAligned pairs with a similarity entry:\n";
    for (const PairHits& p : _pairs) {
        out << "  " << networks.groupNames[p.a] << ',' << networks.groupNames[p.b] << "  " << shareText(p.share())
            << "  (" << p.listed << " of " << p.aligned << ")";
        if (p.unknownLines)
            out << "; " << p.unknownLines << " list lines name proteins of neither network";
        out << '\n';
    }
}
