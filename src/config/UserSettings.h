#pragma once
#include <string>

#include "config/AlgorithmSettings.h"
#include "config/GroupLayout.h"
#include "config/InputRegistrations.h"
#include "config/RunOptions.h"
#include "config/StateWriter.h"

struct SettingRow;

// Every tunable value of a run, by what it holds: the configuration keys, this run's options, the
// group layout and the registered similarity files. Written by the command line, the state file
// and --config before preparation; read-only afterwards.
class UserSettings : public AlgorithmSettings, public RunOptions, public GroupLayout, public InputRegistrations {
public:
    // The state command of one setting: "V key value".
    static const std::string CommandV;

    // Derives useSeqSim, usePairSeqSim and pairWeightSum, and clears the settings that others
    // leave without effect; always true. Its warnings are printed, or added to warnings where
    // that is given.
    bool CheckAndApply(std::string* warnings = nullptr);
    // Adds one "V key value" line per configuration key, in the state-file order.
    void serialize(StateWriter& out);
    // Applies one configuration key; false, with a message, for an unknown key or a value that
    // is not wholly a number of the key's type within its range.
    bool unserialize(const std::string& key, const std::string& value);
    // The row of the key and the value it reads as; nullptr, with the same messages, when
    // unserialize would refuse them.
    static const SettingRow* Check(const std::string& key, const std::string& value, double& number);

    bool usePairSeqSim = true;
    bool useSeqSim = true;
    double pairWeightSum = 0;
    bool applied = false;
};
