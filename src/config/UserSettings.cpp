/*
 * Reads, checks and saves the configuration keys through SettingsTable and derives the values that
 * depend on several of them. Keys come in through unserialize, which stores only what Check
 * accepts; CheckAndApply must run after the last key and similarity file, since it computes from
 * them. serialize writes the members as they then stand, including weights that CheckAndApply has
 * set to 0.
 */
#include "config/UserSettings.h"

#include "config/SettingsTable.h"
#include "util/Console.h"

const std::string UserSettings::CommandV = "V";

bool UserSettings::CheckAndApply(std::string* warnings)
{
    // 400 agents at a share of 0.002 give 0.8 of an agent, hence the warning; a share of 0 asks
    // for none and stays silent.
    if (evo_greedyInitPerRound > 0 && double(maxAgents) * evo_greedyInitPerRound < 1.0) {
        const char* line = "Settings: WARNING: (evo_greedyInitPerRound * maxAgents) < 1 -- greedy will not be used\n";
        if (warnings)
            *warnings += line;
        else
            Console::Write(Console::Level::Warning, line);
    }
    // Must precede the sum below: with the default pair weights it is 3 with a similarity file and
    // 2 without.
    if (seqSimFiles.empty()) {
        weightSeqSim = 0;
        pairWeightSeqSim = 0;
    }
    // An agent that gives its position scores back keeps none to share.
    if (releasePositionScores)
        sharePositionScores = 0;
    applied = true;
    pairWeightSum = ((pairWeightGED + pairWeightGraphlets) + pairWeightNodeDist) + pairWeightSeqSim;
    useSeqSim = weightSeqSim > 0;
    usePairSeqSim = pairWeightSeqSim > 0;
    return true;
}

const SettingRow* UserSettings::Check(const std::string& key, const std::string& value, double& number)
{
    const SettingRow* row = SettingsTable::find(key);
    if (!row) {
        Console::Error("UserSettings::unserialize(): Unknown variable %s = %s\n", key.c_str(), value.c_str());
        return nullptr;
    }
    if (!row->parse(value, number)) {
        Console::Error("UserSettings: %s: \"%s\" is refused, the value must be %s\n", key.c_str(), value.c_str(),
                       row->rangeText().c_str());
        return nullptr;
    }
    return row;
}

bool UserSettings::unserialize(const std::string& key, const std::string& value)
{
    double number = 0;
    const SettingRow* row = Check(key, value, number);
    if (row)
        row->store(*this, number);
    return row != nullptr;
}

void UserSettings::serialize(StateWriter& out)
{
    // A reproducible run writes every value exactly, so that the resumed run computes with what
    // the saved one did; other runs keep the six significant digits state files always had.
    const bool exact = randomSeed != 0;
    const AlgorithmSettings defaults;
    for (const SettingRow& row : SettingsTable()) {
        const std::string value = row.format(*this, exact);
        // Compares texts, not numbers: without a seed, a clusterEdgeWeight of 0.5000001 formats as
        // the default 0.5 and is left out.
        if (row.use != SettingRow::Use::WhenChanged || value != row.format(defaults, exact))
            out.AddCmd(CommandV, std::string(row.name) + " " + value, true);
    }
}
