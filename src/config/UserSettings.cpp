#include "config/UserSettings.h"

#include <cstdio>
#include <iterator>
#include <sstream>
#include <utility>

const std::string UserSettings::CommandV = "V";

template <typename T>
bool from_str(const std::string& text, T& value)
{
    std::istringstream in(text);
    in >> value;
    if (in.fail()) {
        printf("WARNING: UserSettings failed to convert value '%s'\n", text.c_str());
        return false;
    }
    return true;
}

template bool from_str<float>(const std::string&, float&);
template bool from_str<double>(const std::string&, double&);
template bool from_str<unsigned>(const std::string&, unsigned&);

namespace {

enum class Kind { Double, Float, Unsigned };

// One configuration key: where it lives and how it converts.
struct Key {
    const char* name;
    Kind kind;
    void* (*addr)(UserSettings&);
};

#define KEY_AT(name, kind, member) {name, kind, [](UserSettings& s) -> void* { return &s.member; }}
#define KEY_D(m) KEY_AT(#m, Kind::Double, m)
#define KEY_F(m) KEY_AT(#m, Kind::Float, m)
#define KEY_U(m) KEY_AT(#m, Kind::Unsigned, m)

// State-file order of the keys.
const Key keys[] = {
    KEY_D(weightPairsum),
    KEY_D(weightGraphlets),
    KEY_D(weightGED),
    KEY_D(weightNodeDist),
    KEY_D(weightSeqSim),
    KEY_D(pairWeightGraphlets),
    KEY_D(pairWeightGED),
    KEY_D(pairWeightNodeDist),
    KEY_D(pairWeightSeqSim),
    KEY_D(pairNullValue),
    KEY_D(thresholdBLAST),
    KEY_U(forceUndirectedEdges),
    KEY_U(matchSameNames),
    KEY_D(edgeAddedGEDScore),
    KEY_D(edgeRemovedGEDScore),
    KEY_D(edgeSubstitutedGEDScore),
    KEY_D(edgeFlippedGEDScore),
    KEY_D(edgeDirectedToUndirectedGEDScore),
    KEY_D(edgeUndirectedToDirectedGEDScore),
    KEY_D(nodeAddedGEDScore),
    KEY_D(nodeRemovedGEDScore),
    KEY_F(basicHealth),
    KEY_F(maxHealthDrop),
    KEY_U(maxAgents),
    KEY_D(evo_greedyInitScoreLimit),
    KEY_D(evo_greedyInitPerRound),
    KEY_U(evo_greedyInitOnInit),
    KEY_U(islands_coarseThreadGranularity),
    KEY_AT("islands_algoIterations[ALGO_BEES]", Kind::Unsigned, islands_algoIterations[ALGO_BEES]),
    KEY_AT("islands_algoIterations[ALGO_EVO]", Kind::Unsigned, islands_algoIterations[ALGO_EVO]),
    KEY_F(islands_zoneGranularity),
    KEY_U(islands_minZoneIterations),
    KEY_U(islands_startZoneIslands),
    KEY_U(islands_zoneCheckInterval),
    KEY_U(islands_maxIslandsPerZone),
};

// Keys of later capabilities: written only when they differ from their defaults, so that the
// state file of a run that does not use them reads exactly as before.
const Key laterKeys[] = {
    KEY_U(seededInit),
    KEY_D(localSearchShare),
    KEY_U(localSearchMoves),
    KEY_U(blastTabEValue),
    KEY_U(seqSimTransform),
    KEY_U(seqSimSkipUnknown),
    KEY_U(randomSeed),
    KEY_U(islandCount),
};

#undef KEY_AT
#undef KEY_D
#undef KEY_F
#undef KEY_U

template <typename T>
T& field(UserSettings& s, const Key& k)
{
    return *static_cast<T*>(k.addr(s));
}

// The fewest digits, from 6, that read back as the same value.
template <typename T>
std::string exactDigits(T value)
{
    for (int digits = 6;; ++digits) {
        std::ostringstream out;
        out.precision(digits);
        out << value;
        std::istringstream in(out.str());
        T back;
        in >> back;
        if (digits >= 17 || (!in.fail() && back == value))
            return out.str();
    }
}

// Six significant digits, as state files always had them; a reproducible run writes every
// value exactly instead, so that the resumed run computes with what the saved one did.
std::string formatted(UserSettings& s, const Key& k, bool exact)
{
    std::ostringstream out;
    switch (k.kind) {
    case Kind::Double:
        if (exact)
            return exactDigits(field<double>(s, k));
        out << field<double>(s, k);
        break;
    case Kind::Float:
        if (exact)
            return exactDigits(field<float>(s, k));
        out << field<float>(s, k);
        break;
    case Kind::Unsigned:
        out << field<unsigned>(s, k);
        break;
    }
    return out.str();
}

} // namespace

UserSettings::UserSettings()
    : usePairGED(true),
      usePairSeqSim(true),
      useGED(true),
      useGraphlets(true),
      usePairsum(true),
      useNodeDist(true),
      useSeqSim(true),
      pairWeightSum(0),
      groupCount(0),
      pairCount(0),
      subsetCount(0),
      weightGraphlets(0),
      weightPairsum(0),
      weightGED(1.0),
      weightSeqSim(0),
      weightNodeDist(0),
      thresholdBLAST(1e-6),
      pairWeightGraphlets(1.0),
      pairWeightGED(1.0),
      pairWeightNodeDist(0),
      pairWeightSeqSim(1.0),
      pairNullValue(1.0),
      basicHealth(100.0f),
      maxHealthDrop(100.0f),
      forceUndirectedEdges(1),
      matchSameNames(0),
      edgeAddedGEDScore(1.0),
      edgeRemovedGEDScore(1.0),
      edgeSubstitutedGEDScore(0),
      edgeFlippedGEDScore(0.8),
      edgeDirectedToUndirectedGEDScore(0.2),
      edgeUndirectedToDirectedGEDScore(0.2),
      nodeAddedGEDScore(0),
      nodeRemovedGEDScore(0),
      maxAgents(400),
      evo_greedyInitOnInit(0),
      evo_greedyInitScoreLimit(0.4),
      evo_greedyInitPerRound(0),
      greedyEpsilon(0.001),
      islands_coarseThreadGranularity(0),
      islands_algoIterations{1000, 100},
      islands_zoneGranularity(0.05f),
      islands_minZoneIterations(200),
      islands_startZoneIslands(40),
      islands_zoneCheckInterval(30),
      islands_maxIslandsPerZone(40),
      seededInit(0),
      localSearchShare(0),
      localSearchMoves(2000),
      randomSeed(0),
      islandCount(0),
      maxSeconds(0),
      maxIterations(0),
      maxSameIterations(0),
      threadCount(0),
      noWorkfiles(0),
      noSave(0),
      autosaveSeconds(0),
      logInterval(10),
      acceptEmpty(0),
      createState(0),
      blastTabEValue(0),
      seqSimTransform(0),
      seqSimSkipUnknown(0),
      applied(false)
{
}

bool UserSettings::CheckAndApply()
{
    if (evo_greedyInitPerRound > 0 && double(maxAgents) * evo_greedyInitPerRound < 1.0)
        printf("Settings: WARNING: (evo_greedyInitPerRound * maxAgents) < 1 -- greedy will not be used\n");
    usePairGED = pairWeightGED != 0;
    useGED = weightGED > 0;
    if (seqSimTransform > 4 || seqSimSkipUnknown > 1) {
        printf("Settings: ERROR: seqSimTransform must be 0 to 4 and seqSimSkipUnknown 0 or 1, got %u and %u\n",
               seqSimTransform, seqSimSkipUnknown);
        return false;
    }
    usePairsum = weightPairsum > 0;
    useGraphlets = weightGraphlets > 0;
    useNodeDist = weightNodeDist > 0;
    if (seqSimFiles.empty()) {
        weightSeqSim = 0;
        pairWeightSeqSim = 0;
    }
    applied = true;
    pairWeightSum = ((pairWeightGED + pairWeightGraphlets) + pairWeightNodeDist) + pairWeightSeqSim;
    useSeqSim = weightSeqSim > 0;
    usePairSeqSim = pairWeightSeqSim > 0;
    return true;
}

bool UserSettings::unserialize(const std::string& key, const std::string& value)
{
    for (const auto& table : {std::make_pair(keys, std::size(keys)), std::make_pair(laterKeys, std::size(laterKeys))}) {
        for (size_t i = 0; i < table.second; ++i) {
            const Key& k = table.first[i];
            if (key != k.name)
                continue;
            switch (k.kind) {
            case Kind::Double:
                return from_str(value, field<double>(*this, k));
            case Kind::Float:
                return from_str(value, field<float>(*this, k));
            case Kind::Unsigned:
                return from_str(value, field<unsigned>(*this, k));
            }
        }
    }
    printf("UserSettings::unserialize(): Unknown variable %s = %s\n", key.c_str(), value.c_str());
    return false;
}

void UserSettings::serialize(StateWriter& out)
{
    const bool exact = randomSeed != 0;
    for (const Key& k : keys)
        out.AddCmd(CommandV, std::string(k.name) + " " + formatted(*this, k, exact), true);
    UserSettings defaults;
    for (const Key& k : laterKeys) {
        const std::string value = formatted(*this, k, exact);
        if (value != formatted(defaults, k, exact))
            out.AddCmd(CommandV, std::string(k.name) + " " + value, true);
    }
}
