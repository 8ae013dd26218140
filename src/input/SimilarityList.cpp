/*
 * Turns a text list of scored name pairs into dissimilarities for one pair of groups. Each line is
 * split into fields, its names are looked up in the registry, and its value is clamped and stored
 * under the two node identifiers. Once the whole list was read without a faulty line, duplicates
 * are settled, the transform is applied to all entries together and the results are inverted.
 * UnknownProteins gathers the names that were not found, for the warnings printed after the loop.
 */
#include "input/SimilarityList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "input/LineReader.h"
#include "input/ProteinHolder.h"
#include "input/SimilarityTransform.h"
#include "input/UnknownProteins.h"
#include "util/Console.h"
#include "util/NumberText.h"
#include "util/ProgressBar.h"
#include "util/tools.h"

namespace {

// Saturates instead of wrapping: 2^32 becomes 2^32 - 1, where a plain cast would give 0.
uint32_t clampTo32(uint64_t v)
{
    return v > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : uint32_t(v);
}

} // namespace

bool readSimilarityList(ProteinHolder& registry, unsigned i, unsigned j, const std::string& file, unsigned first,
                        double nullValue, unsigned transform, bool skipUnknown, std::vector<ListedScore>& listed)
{
    if (first != i && first != j) {
        Console::Error("ReadSEQSIMMatrix ERROR: First-column group %u of %s is not one of the groups %u and %u\n",
                       first, file.c_str(), i, j);
        return false;
    }
    LineReader in("ReadSEQSIMMatrix", file);
    if (!in.isOpen())
        return false;
    const unsigned ni = unsigned(registry.nodesById[i].size()), nj = unsigned(registry.nodesById[j].size());
    listed.clear();
    // The group of the second column: with i = 0, j = 1 and first = 1, the second column holds
    // names of group 0.
    const unsigned second = first == i ? j : i;
    // Only as given are values similarities already; every other transform takes any value >= 0.
    const double highest = transform == SimilarityTransform::GIVEN ? 1.0 : std::numeric_limits<double>::infinity();

    bool failed = false;
    unsigned dataLines = 0, clamped = 0, clampedLine = 0, skipped = 0;
    std::string clampedText;
    UnknownProteins unknown;
    {
        // The product is formed in 64 bits, since 70000 x 70000 nodes already pass the 32-bit
        // range that the clamp then restores.
        ProgressBar bar(clampTo32(uint64_t(nj + 1) * (ni + 1)));
        std::string line, nameA, nameB, valueText, extra;
        while (in.next(line)) {
            const unsigned lineNo = in.lineNo();
            std::istringstream fields(line);
            // The strings live across lines, and an extraction that finds nothing leaves its
            // target as it was. Without the clearing, a line lacking a value would take over the
            // value of the line before.
            nameA.clear();
            nameB.clear();
            valueText.clear();
            // A line of blanks only counts as empty.
            if (!(fields >> nameA))
                continue;
            fields >> nameB >> valueText;
            if (fields >> extra)
                Console::Warning("ReadSEQSIMMatrix WARNING: Excess data on line %u (expected 3 entries per line)\n",
                                 lineNo);
            bar.Step();
            ++dataLines;

            double v = std::numeric_limits<double>::quiet_NaN();
            bool lineOk = true;
            if (!valueText.empty()) {
                if (!parseFiniteReal(valueText, v)) {
                    Console::Error("ReadSEQSIMMatrix ERROR: Invalid similarity on line %u: '%s'\n", lineNo,
                                   valueText.c_str());
                    lineOk = false;
                }
            }

            fixProteinName(nameA);
            fixProteinName(nameB);
            const ProteinNode* a = registry.Get(first, nameA, false);
            const ProteinNode* b = registry.Get(second, nameB, false);
            // A name missing from its own group is also looked up in the other one; a hit there is
            // the evidence for swapped columns.
            if (!a)
                unknown.note(0, nameA, registry.Get(second, nameA, false) != nullptr);
            if (!b)
                unknown.note(1, nameB, registry.Get(first, nameB, false) != nullptr);
            // Skipping forgives unknown names only: when the value is malformed too, the line goes
            // on to the error messages below.
            if ((!a || !b) && skipUnknown && lineOk) {
                ++skipped;
                continue;
            }
            if (!a) {
                Console::Error("ReadSEQSIMMatrix ERROR: Unknown first protein on line %u: '%s'\n", lineNo,
                               nameA.c_str());
                lineOk = false;
            }
            if (!b) {
                Console::Error("ReadSEQSIMMatrix ERROR: Unknown second protein on line %u: '%s'\n", lineNo,
                               nameB.c_str());
                lineOk = false;
            }
            if (!lineOk) {
                failed = true;
                continue;
            }
            // Both comparisons are false for NaN, so a line without a value is neither clamped nor
            // counted.
            if (v < 0 || v > highest) {
                if (clamped++ == 0) {
                    clampedLine = lineNo;
                    clampedText = valueText;
                }
                // As given, 1.3 becomes 1 and -0.2 becomes 0; for the other transforms highest is
                // infinite and only the lower bound acts.
                v = std::min(highest, std::max(0.0, v));
            }
            const ProteinNode* inI = first == i ? a : b;
            const ProteinNode* inJ = first == i ? b : a;
            // Group j's identifier comes first, whichever column its name stood in.
            listed.push_back(ListedScore{inJ->id, inI->id, v});
        }
    }
    if (!in.endedCleanly())
        return false;
    // Runs before the error exit, so that a list with swapped columns gets this hint even when its
    // unknown names make the reading fail.
    unknown.reportSwapped("ReadSEQSIMMatrix", file, dataLines, registry.groupNames[first],
                          registry.groupNames[second]);
    if (failed || in.failed()) {
        Console::Error("ReadSEQSIMMatrix: There were errors.\n");
        listed.clear();
        return false;
    }
    if (skipped)
        Console::Warning("ReadSEQSIMMatrix: %s: %u of %u lines skipped for naming proteins that are not in the networks (%zu "
                         "distinct names in the first column, not in %s; %zu in the second column, not in %s)\n",
                         file.c_str(), skipped, dataLines, unknown.distinct(0), registry.groupNames[first].c_str(),
                         unknown.distinct(1), registry.groupNames[second].c_str());
    if (clamped && transform == SimilarityTransform::GIVEN)
        Console::Warning("ReadSEQSIMMatrix WARNING: %s: %u similarities outside [0, 1] were clamped (the first on line %u: "
                         "'%s'); raw bitscores or e-values want another seqSimTransform (max, protein, rank, evalue)\n",
                         file.c_str(), clamped, clampedLine, clampedText.c_str());
    else if (clamped)
        Console::Warning("ReadSEQSIMMatrix WARNING: %s: %u negative values were taken as 0 (the first on line %u: '%s')\n",
                         file.c_str(), clamped, clampedLine, clampedText.c_str());
    // A pair listed again takes the value of its last line.
    sortListedScores(listed, true);
    // Must follow the sorting: a pair still listed twice would take up two ranks, and an
    // overridden value could set the maximum.
    SimilarityTransform::apply(transform, listed, ni + 1, nj + 1);
    // A similarity of 0.8 becomes 0.2. NaN takes nullValue, itself held to [0, 1], so a nullValue
    // of 0 gives the dissimilarity 1.
    for (ListedScore& e : listed)
        e.value = 1.0 - std::min(1.0, std::max(0.0, std::isnan(e.value) ? nullValue : e.value));
    Console::Info("ReadSEQSIMMatrix: ... Done!\n");
    return true;
}
