/*
 * Holds the table of configuration keys and the code that reads it: a row ties a key's name to a
 * member of AlgorithmSettings, with its default, bounds, saving rule and help text. Incoming text
 * passes through find, then parse, which checks type and range, then store, which sets the member;
 * format turns the member back into text. The type of the member pointer (double, float or
 * unsigned) selects how a value is read, stored and written. The AlgorithmSettings constructor
 * sends the defaults through the same rows, so a new key needs a member and a row here.
 */
#include "config/SettingsTable.h"

#include <cfloat>
#include <cstdint>
#include <sstream>

#include "config/AlgorithmSettings.h"
#include "util/NumberText.h"

namespace {

using Use = SettingRow::Use;
using S = AlgorithmSettings;

// As a bound this leaves a double open on that side. rangeText recognises it and leaves it out of
// the message, so weightGED reads "a finite number of at least 0" without an upper limit of
// 1.7976931348623157e+308.
constexpr double ANY = DBL_MAX;
// The open bound of a float field. In a row whose field is a double it would be a real limit, and
// rangeText would print it as a number.
constexpr double ANY_FLOAT = FLT_MAX;
// 2^32 - 1, the largest value of a 32-bit unsigned. parse refuses anything above it, so the cast
// in store cannot wrap. A double holds it exactly, as it does every whole number up to 2^53.
constexpr double ANY_COUNT = 4294967295.0;

// State-file order: the rows written to every file first, those of later capabilities after them.
const SettingRow rows[] = {
    {"weightPairsum", &S::weightPairsum, 0, 0, ANY, Use::Always,
     "Weight of the summed pair scores in the final score."},
    {"weightGraphlets", &S::weightGraphlets, 0, 0, ANY, Use::Always, "Weight of the graphlet term in the final score."},
    {"weightGED", &S::weightGED, 1, 0, ANY, Use::Always, "Weight of the graph edit distance term in the final score."},
    {"weightNodeDist", &S::weightNodeDist, 0, 0, ANY, Use::Always,
     "Weight of the node-degree distance term in the final score."},
    {"weightSeqSim", &S::weightSeqSim, 0, 0, ANY, Use::Always,
     "Weight of the sequence-similarity term in the final score; 0 without a similarity file."},
    {"pairWeightGraphlets", &S::pairWeightGraphlets, 1, 0, ANY, Use::Always,
     "Weight of the graphlet distance in a pair score."},
    {"pairWeightGED", &S::pairWeightGED, 1, 0, ANY, Use::Always, "Weight of the local edit distance in a pair score."},
    {"pairWeightNodeDist", &S::pairWeightNodeDist, 0, 0, ANY, Use::Always,
     "Weight of the node-degree distance in a pair score."},
    {"pairWeightSeqSim", &S::pairWeightSeqSim, 1, 0, ANY, Use::Always,
     "Weight of the sequence-similarity distance in a pair score; 0 without a similarity file."},
    {"pairNullValue", &S::pairNullValue, 1, 0, ANY, Use::Always,
     "Score of a pair with the empty node, or missing from a similarity file."},
    {"thresholdBLAST", &S::thresholdBLAST, 1e-6, 0, ANY, Use::Always,
     "A BLAST value from 0 to this is taken unchanged as the pair score."},
    {"forceUndirectedEdges", &S::forceUndirectedEdges, 1, 0, ANY_COUNT, Use::Always,
     "Any value but 0 stores every edge in both directions (--undirected)."},
    {"matchSameNames", &S::matchSameNames, 0, 0, ANY_COUNT, Use::Carried, "Saved and read back; nothing uses it."},
    {"edgeAddedGEDScore", &S::edgeAddedGEDScore, 1, 0, ANY, Use::Always, "Edit cost of an added edge."},
    {"edgeRemovedGEDScore", &S::edgeRemovedGEDScore, 1, 0, ANY, Use::Always, "Edit cost of a removed edge."},
    {"edgeSubstitutedGEDScore", &S::edgeSubstitutedGEDScore, 0, 0, ANY, Use::Always,
     "Edit cost of a substituted edge."},
    {"edgeFlippedGEDScore", &S::edgeFlippedGEDScore, 0.8, 0, ANY, Use::Always,
     "Edit cost of a directed edge that points the other way."},
    {"edgeDirectedToUndirectedGEDScore", &S::edgeDirectedToUndirectedGEDScore, 0.2, 0, ANY, Use::Always,
     "Edit cost of a directed edge that becomes undirected."},
    {"edgeUndirectedToDirectedGEDScore", &S::edgeUndirectedToDirectedGEDScore, 0.2, 0, ANY, Use::Always,
     "Edit cost of an undirected edge that becomes directed."},
    {"nodeAddedGEDScore", &S::nodeAddedGEDScore, 0, 0, ANY, Use::Always, "Edit cost of an added node."},
    {"nodeRemovedGEDScore", &S::nodeRemovedGEDScore, 0, 0, ANY, Use::Always, "Edit cost of a removed node."},
    {"basicHealth", &S::basicHealth, 100, 0, ANY_FLOAT, Use::Always, "Health of a new agent."},
    {"maxHealthDrop", &S::maxHealthDrop, 100, 0, ANY_FLOAT, Use::Always, "Largest health an agent loses in a round."},
    {"maxAgents", &S::maxAgents, 400, 1, 10000000, Use::Always, "Population size and offspring per round (--pop)."},
    {"evo_greedyInitScoreLimit", &S::evo_greedyInitScoreLimit, 0.4, -ANY, ANY, Use::Carried,
     "Saved and read back; nothing uses it."},
    {"evo_greedyInitPerRound", &S::evo_greedyInitPerRound, 0, 0, 1, Use::Always,
     "Share of each round's offspring built by the greedy initialisation."},
    {"evo_greedyInitOnInit", &S::evo_greedyInitOnInit, 0, 0, 1, Use::Always,
     "1 builds the initial population by the greedy initialisation."},
    {"islands_coarseThreadGranularity", &S::islands_coarseThreadGranularity, 0, 0, ANY_COUNT, Use::Carried,
     "Saved and read back; nothing uses it."},
    {"islands_algoIterations[ALGO_BEES]", &S::islands_algoIterationsBees, 1000, 0, ANY_COUNT, Use::Carried,
     "Saved and read back; nothing uses it."},
    {"islands_algoIterations[ALGO_EVO]", &S::islands_algoIterationsEvo, 100, 0, ANY_COUNT, Use::Carried,
     "Saved and read back; nothing uses it."},
    {"islands_zoneGranularity", &S::islands_zoneGranularity, 0.05, -ANY_FLOAT, ANY_FLOAT, Use::Carried,
     "Saved and read back; nothing uses it."},
    {"islands_minZoneIterations", &S::islands_minZoneIterations, 200, 0, ANY_COUNT, Use::Carried,
     "Saved and read back; nothing uses it."},
    {"islands_startZoneIslands", &S::islands_startZoneIslands, 40, 0, ANY_COUNT, Use::Carried,
     "Saved and read back; nothing uses it."},
    {"islands_zoneCheckInterval", &S::islands_zoneCheckInterval, 30, 0, ANY_COUNT, Use::Carried,
     "Saved and read back; nothing uses it."},
    {"islands_maxIslandsPerZone", &S::islands_maxIslandsPerZone, 40, 0, ANY_COUNT, Use::Carried,
     "Saved and read back; nothing uses it."},
    {"seededInit", &S::seededInit, 0, 0, 1, Use::WhenChanged,
     "1 builds the initial population from node similarity and topology (--seeded)."},
    {"localSearchShare", &S::localSearchShare, 0, 0, 1, Use::WhenChanged,
     "Share of each round's offspring made by local search (--localsearch sets 0.5)."},
    {"localSearchMoves", &S::localSearchMoves, 2000, 1, 1000000, Use::WhenChanged,
     "Moves tried per local search offspring."},
    {"localSearchFirstGroup", &S::localSearchFirstGroup, 0, 0, 1, Use::WhenChanged,
     "1 lets the local search and the polish move the first network's nodes too (--recommended sets 1)."},
    {"localSearchGroupShare", &S::localSearchGroupShare, 0, 0, 1, Use::WhenChanged,
     "Share of the local search and polish moves that move the nodes of two up to half of the networks at once."},
    {"localSearchMatchingShare", &S::localSearchMatchingShare, 0, 0, 1, Use::WhenChanged,
     "Share of the local search offspring that first reassign one network by a matching of the seeded "
     "construction."},
    {"seededPolishMoves", &S::seededPolishMoves, 0, 0, 100000, Use::WhenChanged,
     "Local search moves per node tried on every constructed agent before the search (--recommended sets "
     "100)."},
    {"seededPolishRounds", &S::seededPolishRounds, 1, 1, 100, Use::WhenChanged,
     "Rounds of those moves; each after the first follows a sweep of the construction (--recommended sets 3)."},
    {"seededAgents", &S::seededAgents, 0, 0, 100000, Use::WhenChanged,
     "Least number of agents the seeded construction builds, in whole waves of one per worker; 0 builds two per "
     "worker; 16 in a reproducible run (--recommended sets 8)."},
    {"seededSweeps", &S::seededSweeps, 8, 0, 100, Use::WhenChanged,
     "Sweeps of the seeded construction after its first placement, each reassigning every group by a matching."},
    {"blastTabEValue", &S::blastTabEValue, 0, 0, 1, Use::WhenChanged,
     "0 takes a BLAST report's bit scores as the similarity, 1 its e-values."},
    {"seqSimTransform", &S::seqSimTransform, 0, 0, 4, Use::WhenChanged,
     "How list values become similarities: 0 as given, 1 over the maximum, 2 per protein, 3 by rank, 4 "
     "e-values (--seqsim-transform)."},
    {"seqSimSkipUnknown", &S::seqSimSkipUnknown, 0, 0, 1, Use::WhenChanged,
     "1 skips and counts similarity-list lines that name a protein of neither network."},
    {"stateCompression", &S::stateCompression, 0, 0, 1, Use::WhenChanged,
     "1 writes the state file gzip-compressed; either form loads."},
    {"exactPositionScores", &S::exactPositionScores, 0, 0, 1, Use::WhenChanged,
     "1 caches position scores as doubles, at twice their memory, so that tuples are ranked by exact scores."},
    {"compactPositionScores", &S::compactPositionScores, 0, 0, 1, Use::WhenChanged,
     "1 caches position scores in 16 bits, at half their memory, rounded to 1/65534 of a pair's score range."},
    {"releasePositionScores", &S::releasePositionScores, 0, 0, 1, Use::WhenChanged,
     "1 lets agents at rest give their cached position scores back, computed again when drawn as parents."},
    {"sharePositionScores", &S::sharePositionScores, 0, 0, 1, Use::WhenChanged,
     "1 lets agents at rest share blocks of equal position scores with the agents they were made from."},
    {"seededEdgeWeight", &S::seededEdgeWeight, 0.5, 0, ANY, Use::WhenChanged,
     "Profit of a conserved edge in the seeded construction, beside similarities of at most 1."},
    {"seededMatching", &S::seededMatching, 0, 0, 1, Use::WhenChanged,
     "How the seeded construction solves its matchings: 0 as a minimum-cost flow, 1 by shortest augmenting "
     "paths, many times faster on large networks (an optimum too, with other ties)."},
    {"randomSeed", &S::randomSeed, 0, 0, ANY_COUNT, Use::WhenChanged,
     "Seed of a reproducible run (--seed); 0 seeds from the clock."},
    {"islandCount", &S::islandCount, 0, 0, 1000000, Use::WhenChanged,
     "Islands of the korvel-mpi run that saved the state; 0 for one process."},
    {"clusterOutput", &S::clusterOutput, 0, 0, 1, Use::WhenChanged,
     "1 writes ortholog clusters to base.clusters.tsv at every save (--clusters)."},
    {"clusterMinConfidence", &S::clusterMinConfidence, 0, 0, 1, Use::WhenChanged,
     "Clusters of a lower confidence are left out of the cluster file."},
    {"clusterEdgeWeight", &S::clusterEdgeWeight, 0.5, 0, ANY, Use::WhenChanged,
     "Weight of a conserved edge against a similarity of 1 when a node joins a cluster."},
    {"clusterSupport", &S::clusterSupport, 0.75, 0, 1, Use::WhenChanged,
     "Share of its cluster's other networks that must support a member by a similar member or a conserved edge."},
    {"clusterSimilaritySupport", &S::clusterSimilaritySupport, 0, 0, 1, Use::WhenChanged,
     "Share of its cluster's other networks in which a member needs a similar member."},
    {"clusterMemberSupport", &S::clusterMemberSupport, 0.5, 0, 1, Use::WhenChanged,
     "Share of its cluster's members in the other networks to which a member must be similar."},
    {"clusterFringe", &S::clusterFringe, 1, 0, 1, Use::WhenChanged,
     "1 keeps the members peeled off a cluster as a cluster of their own beside it; 0 leaves them out."},
    {"clusterSplit", &S::clusterSplit, 1, 0, 1, Use::WhenChanged,
     "1 splits a cluster whose networks fall into blocks that no conserved edge joins; 0 keeps it whole."},
    {"operatorReport", &S::operatorReport, 0, 0, 1, Use::WhenChanged,
     "1 adds to the operator statistics, per operator, the offspring tried and made and the rounds it gave a new best agent."},
    {"transplantShare", &S::transplantShare, 0, 0, 1, Use::WhenChanged,
     "Share of the offspring, of those local search leaves, that carry regions of a second parent into a copy of the first (--transplant sets 0.3)."},
    {"transplantRegions", &S::transplantRegions, 32, 1, 1000000, Use::WhenChanged,
     "Regions a transplant offspring tries, each kept only when it lowers the score."},
    {"adaptiveShare", &S::adaptiveShare, 0, 0, 1, Use::WhenChanged,
     "Share of the offspring whose operator is drawn in proportion to the last round's offspring of each operator "
     "among the best fifth of the population (--adaptive sets 0.5); the rest keep the fixed mix."},
    {"differenceSearchShare", &S::differenceSearchShare, 0, 0, 1, Use::WhenChanged,
     "Share of the offspring, of those local search and transplant leave, made by local search moves on the tuples "
     "where a ranked parent and a second parent differ (--difference-search sets 0.3)."},
    {"crossoverFreeTuples", &S::crossoverFreeTuples, 0, 0, 1, Use::WhenChanged,
     "1 makes the octopus crossovers rank only the tuples whose nodes are all still free, the ones they can "
     "take: several times less work per crossover, other draws than 0."},
};

// The fewest digits, from 6, that read back as the same value.
template <typename T>
std::string exactDigits(T value)
{
    // Tries ever longer texts until one reads back as the same value: 0.1 is done at 6 digits,
    // while a double of 1/3 goes on to 16 digits, 0.3333333333333333.
    for (int digits = 6;; ++digits) {
        std::ostringstream out;
        out.precision(digits);
        out << value;
        std::istringstream in(out.str());
        // Reading back into T, and not into a double, keeps floats short: the float nearest 0.05
        // is matched by "0.05" at once, although as a double it differs from 0.05.
        T back;
        in >> back;
        // 17 significant digits are enough to tell any two doubles apart, so the text is accepted
        // there without a check. This also ends the loop for a value that never compares equal or
        // that the stream refuses to read.
        if (digits >= 17 || (!in.fail() && back == value))
            return out.str();
    }
}

// The text of a double or float member; T stays the member's own type, because exactDigits tests
// the round trip in that type.
template <typename T>
std::string formatted(T value, bool exact)
{
    if (exact)
        return exactDigits(value);
    // A fresh stream writes six significant digits, so 0.123456789 becomes 0.123457 and the saved
    // value may differ slightly from the one in memory.
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string numberText(double value)
{
    std::ostringstream out;
    out.precision(17);
    out << value;
    return out.str();
}

} // namespace

// Words the row's type and bounds for the message of a refused value and for the help, leaving out
// bounds that exclude nothing. It reads the same min and max that parse tests, so the text and the
// check agree.
std::string SettingRow::rangeText() const
{
    // The largest finite value of the field's type, which decides whether a bound counts as open.
    const double top = std::holds_alternative<float AlgorithmSettings::*>(field) ? ANY_FLOAT : ANY;
    const std::string kind = isWhole() ? "a whole number" : "a finite number";
    // Open on both sides, as in evo_greedyInitScoreLimit with -ANY and ANY: there is no limit
    // worth naming.
    if (!isWhole() && min <= -top && max >= top)
        return kind;
    // Open upwards only, the usual case of a weight or cost with the bounds 0 and ANY.
    if (!isWhole() && max >= top)
        return kind + " of at least " + numberText(min);
    // Whole numbers arrive here whatever their bounds, so a row that ends at ANY_COUNT names
    // 4294967295 as its limit. A real row that was open only downwards would come here too and
    // print its lower bound in full.
    return kind + " from " + numberText(min) + " to " + numberText(max);
}

// Reads the text in the field's own type first and tests the range afterwards, so that the value
// tested is the value store will put into the member. All three types are handed back as a double,
// which holds each of them without loss.
bool SettingRow::parse(std::string_view text, double& value) const
{
    double v = 0;
    if (isWhole()) {
        // The maximum is compared while n is still an integer, because a double would round counts
        // above 2^53. The cast of max needs a bound that fits 64 bits; the whole-number rows end
        // at ANY_COUNT or below.
        uint64_t n = 0;
        if (!parseWholeCount(text, n) || n > uint64_t(max))
            return false;
        v = double(n);
    } else if (std::holds_alternative<float AlgorithmSettings::*>(field)) {
        // Going through a float rounds before the range test: "0.1" becomes about 0.10000000149,
        // and this is the number that is tested and returned.
        float f = 0;
        if (!parseFiniteReal(text, f))
            return false;
        v = f;
    } else if (!parseFiniteReal(text, v)) {
        return false;
    }
    // Both bounds are allowed values. For a whole number only the minimum can still fail here:
    // maxAgents refuses 0, since its row starts at 1, and takes 1.
    if (v < min || v > max)
        return false;
    // Written last, after every test, which is what leaves the caller's number untouched on a
    // refusal.
    value = v;
    return true;
}

// Sets the member the row points to, with no range test of its own. A value that did not come from
// parse or from the table's defaults must already lie within the bounds, since converting an
// out-of-range double to unsigned is undefined.
void SettingRow::store(AlgorithmSettings& settings, double value) const
{
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(settings.*member)>;
            // The cast gives back exactly what parse read. A default is rounded here instead: 0.05
            // in a float member becomes the nearest float.
            settings.*member = T(value);
        },
        field);
}

// Counterpart of parse and store. UserSettings::serialize writes this text to the state file and
// also compares it with the text of the default, so a change of format here changes which keys are
// saved.
std::string SettingRow::format(const AlgorithmSettings& settings, bool exact) const
{
    return std::visit(
        [&](auto member) {
            // const auto makes the type const unsigned for a whole-number member, which is why the
            // test below names the const type. Whole numbers are written in full, whether exact is
            // set or not.
            const auto value = settings.*member;
            if constexpr (std::is_same_v<decltype(value), const unsigned>)
                return std::to_string(value);
            else
                return formatted(value, exact);
        },
        field);
}

// begin and end let a range-based for run over a SettingsTable object, as serialize does, and let
// the help walk the rows by pointer.
const SettingRow* SettingsTable::begin()
{
    return rows;
}

const SettingRow* SettingsTable::end()
{
    // Counts the rows from the array itself, so an added row is included without further change.
    return rows + sizeof(rows) / sizeof(rows[0]);
}

// Compares the key with each name in turn. The brackets in "islands_algoIterations[ALGO_BEES]" are
// plain characters of the name and not an index, so the key has to be given with them.
const SettingRow* SettingsTable::find(std::string_view name)
{
    // The first match wins. Names must therefore be unique: a second row of the same name could
    // not be reached from here, yet serialize would still write it.
    for (const SettingRow& row : rows)
        if (name == row.name)
            return &row;
    return nullptr;
}

// The defaults are the table's.
AlgorithmSettings::AlgorithmSettings()
{
    // Covers just the members that have a row. UserSettings::serialize builds a fresh object this
    // way to learn what counts as unchanged.
    for (const SettingRow& row : rows)
        row.store(*this, row.defaultValue);
}
