#include "input/SimilarityList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "input/LineReader.h"
#include "input/ProteinHolder.h"
#include "util/Console.h"
#include "util/NumberText.h"
#include "util/ProgressBar.h"
#include "util/tools.h"

namespace {

uint32_t clampTo32(uint64_t v)
{
    return v > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : uint32_t(v);
}

} // namespace

bool readSimilarityList(ProteinHolder& registry, unsigned i, unsigned j, const std::string& file, unsigned first,
                        double nullValue, std::vector<ListedScore>& listed)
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
    const unsigned second = first == i ? j : i;

    bool failed = false;
    {
        ProgressBar bar(clampTo32(uint64_t(nj + 1) * (ni + 1)));
        std::string line, nameA, nameB, valueText, extra;
        while (in.next(line)) {
            const unsigned lineNo = in.lineNo();
            std::istringstream fields(line);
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

            double v = nullValue;
            bool lineOk = true;
            if (!valueText.empty()) {
                if (!parseFiniteReal(valueText, v)) {
                    Console::Error("ReadSEQSIMMatrix ERROR: Invalid similarity on line %u: '%s'\n", lineNo,
                                   valueText.c_str());
                    lineOk = false;
                }
            }
            const double d = 1.0 - std::min(1.0, std::max(0.0, v));

            fixProteinName(nameA);
            fixProteinName(nameB);
            const ProteinNode* a = registry.Get(first, nameA, false);
            const ProteinNode* b = registry.Get(second, nameB, false);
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
            const ProteinNode* inI = first == i ? a : b;
            const ProteinNode* inJ = first == i ? b : a;
            listed.push_back(ListedScore{inJ->id, inI->id, d});
        }
    }
    if (failed || in.failed()) {
        Console::Error("ReadSEQSIMMatrix: There were errors.\n");
        listed.clear();
        return false;
    }
    // A pair listed again takes the value of its last line.
    sortListedScores(listed, true);
    Console::Info("ReadSEQSIMMatrix: ... Done!\n");
    return true;
}
