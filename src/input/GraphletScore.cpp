/*
 * Computes a distance between two nodes from their orbit counts and reads those counts from
 * signature files into the nodes' prototypes. The distance adds up, orbit by orbit, the weighted
 * gap between the stored logarithms of the two counts relative to the larger count, then divides
 * by a fixed total weight. The reader fills in the counts but not the logarithms, so these must be
 * set before a distance is asked for.
 */
#include "input/GraphletScore.h"

#include <cmath>
#include <cstdio>

#include "input/LineReader.h"
#include "input/LineScanner.h"
#include "input/ProteinHolder.h"
#include "util/Console.h"
#include "util/tools.h"

namespace {

// Weight of an orbit from the number of orbits it depends on: rarer, more dependent orbits count less.
double orbitWeight(double dependencies)
{
    // The argument must be at least 1. A value of 1 gives the full weight 1, and 73 would give 0;
    // the largest one used below, 72, still leaves about 0.003.
    return 1.0 - std::log(dependencies) / std::log(73.0);
}

// Fixed rather than the exact weight sum (30.2473199...): stored distance tables depend on it,
// and being slightly larger it keeps every distance below 1.
const double GRAPHLET_WEIGHT_DIVISOR = 30.24731991;

// ln(k + 2) for small counts; most orbit counts are small, so this spares nearly every logarithm.
class LogPlusTwoTable {
public:
    static const unsigned SIZE = 4096;
    LogPlusTwoTable()
    {
        for (unsigned k = 0; k < SIZE; ++k)
            _values[k] = std::log(double(k) + 2.0);
    }
    // Both branches use the same formula, so SIZE changes the speed but not the result.
    double operator()(uint64_t k) const { return k < SIZE ? _values[k] : std::log(double(k) + 2.0); }

private:
    double _values[SIZE];
};

// Filled at program start, as are the weights below, so distances can be computed only once static
// initialisation is over.
const LogPlusTwoTable logPlusTwo;

} // namespace

// Entry k weighs graphletCounts[k], so the order must be that of the counts in a signature.
// Changing an entry changes the weight sum, which the fixed divisor does not follow.
const double graphlet_weights[NodePrototype::GRAPHLET_ORBITS] = {
    orbitWeight(1),  orbitWeight(2),  orbitWeight(2),  orbitWeight(4),  orbitWeight(3),  orbitWeight(4),
    orbitWeight(3),  orbitWeight(3),  orbitWeight(6),  orbitWeight(5),  orbitWeight(8),  orbitWeight(7),
    orbitWeight(11), orbitWeight(12), orbitWeight(15), orbitWeight(4),  orbitWeight(6),  orbitWeight(5),
    orbitWeight(4),  orbitWeight(5),  orbitWeight(6),  orbitWeight(6),  orbitWeight(4),  orbitWeight(4),
    orbitWeight(9),  orbitWeight(11), orbitWeight(14), orbitWeight(6),  orbitWeight(10), orbitWeight(12),
    orbitWeight(10), orbitWeight(8),  orbitWeight(12), orbitWeight(10), orbitWeight(9),  orbitWeight(7),
    orbitWeight(9),  orbitWeight(12), orbitWeight(10), orbitWeight(13), orbitWeight(23), orbitWeight(21),
    orbitWeight(21), orbitWeight(21), orbitWeight(13), orbitWeight(12), orbitWeight(19), orbitWeight(20),
    orbitWeight(24), orbitWeight(14), orbitWeight(13), orbitWeight(21), orbitWeight(17), orbitWeight(24),
    orbitWeight(27), orbitWeight(28), orbitWeight(16), orbitWeight(37), orbitWeight(28), orbitWeight(37),
    orbitWeight(43), orbitWeight(32), orbitWeight(25), orbitWeight(36), orbitWeight(31), orbitWeight(42),
    orbitWeight(55), orbitWeight(56), orbitWeight(55), orbitWeight(37), orbitWeight(62), orbitWeight(69),
    orbitWeight(72),
};

double calcGraphletDistance(const ProteinNode* a, const ProteinNode* b)
{
    // Both nodes must have a prototype, as the pointers are followed without a test.
    const NodePrototype& pa = *a->proto;
    const NodePrototype& pb = *b->proto;
    double sum = 0.0;
    for (unsigned k = 0; k < NodePrototype::GRAPHLET_ORBITS; ++k) {
        const uint64_t ca = pa.graphletCounts[k], cb = pb.graphletCounts[k];
        // Equal counts add exactly 0, so their logarithm is not needed.
        if (ca == cb)
            continue;
        // The counts differ here, so the larger one is at least 1 and the divisor at least ln 3.
        // Taking the larger also makes the distance the same in both directions.
        sum += graphlet_weights[k] * std::fabs(pa.graphletLogs[k] - pb.graphletLogs[k])
               / logPlusTwo(ca > cb ? ca : cb);
    }
    return sum / GRAPHLET_WEIGHT_DIVISOR;
}

bool ProteinHolder::ReadGraphletSigs(const std::string& file, unsigned group)
{
    // Set before the checks, so it stays set even when the file cannot be read.
    hasGraphletSigs = true;
    if (!checkGroup("ReadGraphletSigs", group))
        return false;
    LineReader in("ReadGraphletSigs", file);
    if (!in.isOpen())
        return false;
    // One slot per group; resizing keeps the file names recorded for other groups.
    graphletSigFiles.resize(nodesByName.size());
    graphletSigFiles[group] = file;
    std::string line, name, count;
    unsigned entries = 0;
    uint64_t scratch[NodePrototype::GRAPHLET_ORBITS];
    while (in.next(line)) {
        const unsigned lineNo = in.lineNo();
        if (line.empty())
            continue;
        LineScanner scan(line);
        if (!scan.Next(name)) {
            Console::Error("ReadGraphletSigs ERROR: name empty?!\n");
            return false;
        }
        fixProteinName(name);
        if (!in.CheckName(name))
            return false;
        NodePrototype* proto = getProto(name, group);
        // The first signature of a name wins; a duplicate is still parsed so that its faults show.
        const bool duplicate = proto->hasGraphletSig;
        if (duplicate)
            Console::Warning("ReadGraphletSigs: Ignoring duplicate for %s\n", name.c_str());
        // Counts are stored as they are parsed, so a duplicate needs a place of its own or it
        // would overwrite the first signature number by number.
        uint64_t* counts = duplicate ? scratch : proto->graphletCounts;
        for (unsigned k = 0; k < NodePrototype::GRAPHLET_ORBITS; ++k) {
            if (!scan.Next(count)) {
                Console::Error("ReadGraphletSigs(%s) Line %u: Expected more data at index %u\n", file.c_str(), lineNo,
                               k);
                return false;
            }
            if (!parseUnsigned64(count.data(), count.data() + count.size(), counts[k])) {
                Console::Error("ReadGraphletSigs(%s) Line %u: the count \"%s\" at index %u is not a whole number from 0 "
                               "to 18446744073709551615\n",
                               file.c_str(), lineNo, count.c_str(), k);
                return false;
            }
        }
        if (!scan.AtEnd())
            Console::Warning("ReadGraphletSigs(%s) Line %u: Excess data at end of line\n", file.c_str(), lineNo);
        // The flag is set only after all counts have been parsed. A line that fails halfway leaves
        // some counts written but the prototype not marked as having a signature.
        if (!duplicate) {
            proto->hasGraphletSig = true;
            ++entries;
        }
    }
    // The loop ends in the same way at the end of the file and on a read error; only this test
    // tells them apart.
    if (in.failed() || !in.endedCleanly())
        return false;
    Console::Info("ReadGraphletSigs: %s -> %u entries\n", file.c_str(), entries);
    return true;
}
