/*
 * Turns a tabular BLAST report into a sorted list of protein pairs with a distance for each. The
 * lines are parsed, checked and looked up one by one into scored hits; these are then sorted,
 * reduced to the best one per pair, scaled to a similarity and flipped to 1 - similarity. A
 * malformed line ends the read before the caller's list is touched, while an unknown protein only
 * costs its own hit.
 */
#include "input/BlastTabReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "util/Console.h"
#include "util/ProgressBar.h"
#include "util/tools.h"
#include "input/LineReader.h"
#include "input/LineScanner.h"
#include "input/ProteinHolder.h"
#include "input/SimilarityTransform.h"
#include "input/UnknownProteins.h"

namespace {

const unsigned FIELDS = 12;
// Divisor of the EVALUE transform, equal to the cap on the scores: a score of 90 gives the
// similarity 0.5 and so the listed value 0.5.
const double EVALUE_CAP = 180.0;

// Row and column always refer to groups j and i, whichever of them the query column names.
struct Hit {
    uint32_t row;  // identifier in group j
    uint32_t column;  // identifier in group i
    double score;
};

bool nonNegativeNumber(const std::string& text, double& value)
{
    LineScanner scan(text);
    return scan.NextDouble(value) && value >= 0;
}

} // namespace

bool BlastTabReader::Read(const ProteinHolder& networks, unsigned i, unsigned j, unsigned first,
                          const std::string& file, bool useEValue, unsigned transform,
                          std::vector<ListedScore>& listed)
{
    if (first != i && first != j) {
        Console::Error("ReadBlastTab ERROR: First-column group %u of %s is not one of the groups %u and %u\n", first,
                       file.c_str(), i, j);
        return false;
    }
    LineReader in("ReadBlastTab", file);
    if (!in.isOpen())
        return false;
    // The overload with an error code does not throw. An unknown size becomes 0 and affects
    // nothing but the progress bar.
    std::error_code sizeError;
    const uint64_t size = std::filesystem::file_size(file, sizeError);
    const uint64_t bytes = sizeError ? 0 : size;
    const unsigned second = first == i ? j : i;
    const auto& queries = networks.nodesByName[first];
    const auto& subjects = networks.nodesByName[second];

    std::vector<Hit> hits;
    UnknownProteins unknown;
    // The EVALUE transform divides by the e-value cap, so it must not be fed bit scores, whatever
    // the caller's flag says.
    if (transform == SimilarityTransform::EVALUE)
        useEValue = true;
    unsigned lineNo = 0, hitLines = 0, skipped = 0;
    double best = 0;
    {
        // Counted in units of 1024 bytes so that the size of a file above 4 GiB still fits 32
        // bits; the + 1 keeps the length above zero for an empty file.
        ProgressBar bar(uint32_t(bytes / 1024 + 1));
        std::string line;
        std::vector<std::string> fields(FIELDS);
        while (in.next(line)) {
            lineNo = in.lineNo();
            LineScanner scan(line);
            unsigned found = 0;
            while (found < FIELDS && scan.Next(fields[found]))
                ++found;
            // The strings in fields are reused from line to line, so found must be tested first:
            // on a blank line fields[0] still holds the name from an earlier one.
            if (found == 0 || fields[0][0] == '#')
                continue;
            if (found < FIELDS) {
                Console::Error(
                    "ReadBlastTab ERROR: %s line %u: expected 12 fields (query, subject, identity, length, "
                    "mismatches, gap openings, query start, query end, subject start, subject end, e-value, bit "
                    "score), found %u\n",
                    file.c_str(), lineNo, found);
                return false;
            }
            double evalue = 0, bits = 0;
            if (!nonNegativeNumber(fields[10], evalue)) {
                Console::Error("ReadBlastTab ERROR: %s line %u: the e-value \"%s\" is not a finite number of at least 0\n",
                               file.c_str(), lineNo, fields[10].c_str());
                return false;
            }
            if (!nonNegativeNumber(fields[11], bits)) {
                Console::Error("ReadBlastTab ERROR: %s line %u: the bit score \"%s\" is not a finite number of at least 0\n",
                               file.c_str(), lineNo, fields[11].c_str());
                return false;
            }
            ++hitLines;
            const double score = useEValue ? SimilarityTransform::evalueScore(evalue) : bits;
            // Must come before the names are looked up, because the hits skipped below still count
            // towards the divisor.
            best = std::max(best, score);
            fixProteinName(fields[0]);
            fixProteinName(fields[1]);
            const auto q = queries.find(fields[0]);
            const auto s = subjects.find(fields[1]);
            // Both names are noted when both are unknown, yet the hit is counted once. The last
            // argument tells whether the other group has the name, which is the sign of swapped
            // columns.
            if (q == queries.end() || s == subjects.end()) {
                if (q == queries.end())
                    unknown.note(0, fields[0], subjects.count(fields[0]) != 0);
                if (s == subjects.end())
                    unknown.note(1, fields[1], queries.count(fields[1]) != 0);
                ++skipped;
                continue;
            }
            // With first == j the query is the protein of group j, so the two look-ups trade
            // places here and the rest of the code need not know the column order.
            const ProteinNode* inI = first == i ? q->second : s->second;
            const ProteinNode* inJ = first == i ? s->second : q->second;
            hits.push_back(Hit{inJ->id, inI->id, score});
            if (lineNo % 4096 == 0) {
                // The offset is held to the file size, so the bar cannot pass its end, not even
                // when the size is unknown and taken as 0.
                bar._done = uint32_t(std::min<uint64_t>(in.fileOffset(), bytes) / 1024);
                bar.Update();
            }
        }
    }
    // The loop also ends on a read error, so without this test the hits of a partly read file
    // would pass for the whole report.
    if (in.failed() || !in.endedCleanly())
        return false;
    if (skipped)
        Console::Warning("ReadBlastTab: %s: %u of %u hits skipped for naming proteins that are not in the networks (%u "
                         "distinct names in the query column, not in %s; %u in the subject column, not in %s)\n",
                         file.c_str(), skipped, hitLines, unsigned(unknown.distinct(0)), networks.groupNames[first].c_str(),
                         unsigned(unknown.distinct(1)), networks.groupNames[second].c_str());
    unknown.reportSwapped("ReadBlastTab", file, hitLines, networks.groupNames[first], networks.groupNames[second]);

    // Best hit first within each pair.
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.row != b.row ? a.row < b.row : a.column != b.column ? a.column < b.column : a.score > b.score;
    });
    listed.clear();
    for (size_t h = 0; h < hits.size(); ++h) {
        // Keeps the first hit of each run of equal pairs, which the sort made the best: of the
        // scores 80 and 50 for row 3, column 7, only 80 is listed.
        if (h > 0 && hits[h].row == hits[h - 1].row && hits[h].column == hits[h - 1].column)
            continue;
        listed.push_back(ListedScore{hits[h].row, hits[h].column, hits[h].score});
    }
    // Identifiers start at 1, so a table indexed by them needs one slot more than there are nodes.
    const uint32_t w = uint32_t(networks.nodesById[i].size()) + 1, h = uint32_t(networks.nodesById[j].size()) + 1;
    const char* scale = "";
    if (transform == SimilarityTransform::PER_PROTEIN || transform == SimilarityTransform::RANK) {
        SimilarityTransform::apply(transform, listed, w, h);
        scale = transform == SimilarityTransform::RANK ? " (by rank)" : " (per protein)";
    } else {
        // Over the largest score of the whole file, hits of other proteins included.
        const double divisor = transform == SimilarityTransform::EVALUE ? EVALUE_CAP : best;
        // A divisor of 0 means that no hit scored above 0; the similarity is then 0 rather than a
        // division by zero. The lower bound catches negative scores, since -log10 of an e-value
        // above 1 is below 0.
        for (ListedScore& e : listed)
            e.value = divisor > 0 ? std::max(0.0, e.value / divisor) : 0.0;
        best = divisor;
    }
    // Similarity becomes distance: 50 bits where the best hit has 200 gives 0.25 and is listed as
    // 0.75. The upper bound keeps the result from going below 0.
    for (ListedScore& e : listed)
        e.value = 1.0 - std::min(1.0, e.value);
    if (*scale)
        Console::Info("ReadBlastTab: %s -> %u protein pairs from %u hits, similarity = %s%s\n", file.c_str(),
                      unsigned(listed.size()), unsigned(hits.size()), useEValue ? "-log10(e-value)" : "bit score", scale);
    else
        Console::Info("ReadBlastTab: %s -> %u protein pairs from %u hits, similarity = %s / %g\n", file.c_str(),
                      unsigned(listed.size()), unsigned(hits.size()), useEValue ? "-log10(e-value)" : "bit score", best);
    return true;
}
