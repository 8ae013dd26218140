#pragma once
#include <string>
#include <vector>

struct AlgorithmSettings;
struct SettingRow;

// Where the command line set each configuration key: by an option (--pop, --recommended, ...) or
// by -c key=value; and the values of the run options that set no key (--maxiter, --save, ...),
// of which the last counts. A -c value is applied at preparation, after everything else, so the
// last -c of a key wins over every option and over a resumed state file; without one the last
// option wins, until a resumed state file's V line replaces it. Every value given and not used is
// said once, as a warning that names both, except a switch's (an option without a value, such as
// --recommended or --localsearch): adjusting what a switch sets by later options or -c is how
// switches are meant to be used.
class SettingSources {
public:
    // The option about to be recorded sets the key, also where the value is the one it had.
    void assigns(const char* key);
    // The keys whose values the option changed or that it assigns; text is the option as given
    // ("--pop 10"), a switch when it takes no value. False when it set no key.
    bool addOption(const std::string& text, bool isSwitch, const AlgorithmSettings& before,
                   const AlgorithmSettings& after);
    // A run option that sets no key, by name ("maxiter") and as given ("--maxiter 5").
    void addRunOption(const std::string& name, const std::string& text);
    // A -c setting; text as given ("-c weightGED=0.5"), value as parsed.
    void addConfig(const std::string& text, const SettingRow& row, double value);
    // For one process of several that run the same command line: the lines of the command line
    // are said by one of them (saysCommandLine), and the lines of the start (a state file's
    // values, unused weights), which may differ between them, are held for held() instead of
    // being said.
    void forIsland(bool saysCommandLine);
    const std::vector<std::string>& held() const { return _held; }
    // Lines of the start (preparation, a resumed state file), each ending in '\n': said, or held
    // on an island.
    void sayFromStart(const std::string& lines);
    // After the command line: a line for each key that it gives different values.
    void reportCommandLine() const;
    // Before a state file's V line sets the key from current to value: a line when an option gave
    // the current value and no -c replaces the state file's.
    void reportStateValue(const SettingRow& row, const AlgorithmSettings& current, double value);
    // A line when the command line gave the key a value that the run does not use (current), for
    // the reason why.
    void reportUnused(const SettingRow& row, const AlgorithmSettings& current, const char* why);

private:
    struct Entry {
        const SettingRow* row;  // null for a run option
        std::string value;      // with every digit it needs; a run option's text
        std::string source;
        bool config;
        bool fromSwitch;
        std::string runOption;  // a run option's name
    };
    // The entry whose value the command line leaves for the key (or run option), or null.
    const Entry* winner(const SettingRow* row, const std::string& runOption = std::string()) const;
    static std::string describe(const Entry& e);
    static std::string exact(const SettingRow& row, double value);
    bool reportOnce(const SettingRow* row);

    std::vector<Entry> _entries;
    std::vector<const SettingRow*> _assigned;
    bool _island = false;
    bool _saysCommandLine = true;
    std::vector<std::string> _held;
    std::vector<const SettingRow*> _reported;
};
