#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

struct AlgorithmSettings;

// One row per configuration key: what the parser, the state file, the README key list and the
// help all read.
struct SettingRow {
    enum class Use {
        Always,       // written to every state file
        WhenChanged,  // written only when it differs from its default (keys added later)
        Carried,      // written to every state file; nothing computes with it
    };
    using Field = std::variant<double AlgorithmSettings::*, float AlgorithmSettings::*, unsigned AlgorithmSettings::*>;

    const char* name;
    Field field;
    double defaultValue;
    // The values allowed, both included; whole numbers for an unsigned field.
    double min;
    double max;
    Use use;
    const char* description;

    bool isWhole() const { return std::holds_alternative<unsigned AlgorithmSettings::*>(field); }
    // "a whole number from 1 to 10000000", "a finite number from 0 to 1", "a finite number of at
    // least 0", ...
    std::string rangeText() const;
    // The text as the key's value: the whole text one number of the key's type, within
    // [min, max]. False, value untouched, otherwise.
    bool parse(std::string_view text, double& value) const;
    // Sets the key's member; value is one that parse gave.
    void store(AlgorithmSettings& settings, double value) const;
    // The member's value, as the state file has always written it: the stream's default form
    // (six significant digits), or with every digit the value needs when exact.
    std::string format(const AlgorithmSettings& settings, bool exact) const;
};

// The keys in state-file order.
class SettingsTable {
public:
    static const SettingRow* begin();
    static const SettingRow* end();
    static std::size_t size() { return std::size_t(end() - begin()); }
    // The row of a key (case-sensitive, whole name), nullptr for an unknown key.
    static const SettingRow* find(std::string_view name);
};
