/*
 * Entries are kept in the order given, and winner() picks the one that counts for a key or run
 * option. Values are compared as exact text, which is why -c and state file values go through the
 * same row formatting as those of options. assigns() comes before the addOption() it belongs to,
 * which uses up the list. The reports compare the winner with the entries or values that differ
 * from it.
 */
#include "control/SettingSources.h"

#include <algorithm>

#include "config/AlgorithmSettings.h"
#include "config/SettingsTable.h"
#include "util/Console.h"

void SettingSources::assigns(const char* key)
{
    _assigned.push_back(SettingsTable::find(key));
}

bool SettingSources::addOption(const std::string& text, bool isSwitch, const AlgorithmSettings& before,
                               const AlgorithmSettings& after)
{
    bool any = false;
    for (const SettingRow* row = SettingsTable::begin(); row != SettingsTable::end(); ++row) {
        const std::string value = row->format(after, true);
        // An option that repeats the current value leaves the text unchanged, so only a preceding
        // assigns() gets it recorded.
        if (value != row->format(before, true) ||
            std::find(_assigned.begin(), _assigned.end(), row) != _assigned.end()) {
            _entries.push_back({row, value, text, false, isSwitch, std::string()});
            any = true;
        }
    }
    // Cleared even when nothing was recorded, or the next option would be credited with these
    // keys.
    _assigned.clear();
    return any;
}

void SettingSources::addRunOption(const std::string& name, const std::string& text)
{
    // The row is null for run options, so the name alone tells them apart in winner().
    _entries.push_back({nullptr, text, text, false, false, name});
}

void SettingSources::addConfig(const std::string& text, const SettingRow& row, double value)
{
    _entries.push_back({&row, exact(row, value), text, true, false, std::string()});
}

void SettingSources::forIsland(bool saysCommandLine)
{
    _island = true;
    _saysCommandLine = saysCommandLine;
}

void SettingSources::reportCommandLine() const
{
    if (!_saysCommandLine)
        return;
    std::vector<const Entry*> done;
    for (const Entry& e : _entries) {
        // Never null, because e itself matches the search.
        const Entry& used = *winner(e.row, e.runOption);
        if (std::find(done.begin(), done.end(), &used) != done.end())
            continue;
        // All entries of a key lead to the same winner, so remembering winners gives one line per
        // key.
        done.push_back(&used);
        std::vector<std::string> unused;
        for (const Entry& other : _entries) {
            const std::string text = describe(other);
            // Equal values are no conflict, and a repeated text is listed once. With -c k=1 -c k=2
            // -c k=1 the last one wins and only -c k=2 is named as overridden.
            if (other.row == e.row && other.runOption == e.runOption && other.value != used.value &&
                !other.fromSwitch && std::find(unused.begin(), unused.end(), text) == unused.end())
                unused.push_back(text);
        }
        if (unused.empty())
            continue;
        std::string list = unused[0];
        for (size_t i = 1; i < unused.size(); ++i)
            list += " and " + unused[i];
        Console::Warning("Settings: %s overrides %s\n", describe(used).c_str(), list.c_str());
    }
}

void SettingSources::reportStateValue(const SettingRow& row, const AlgorithmSettings& current, double value)
{
    const Entry* used = winner(&row);
    const std::string stateValue = exact(row, value);
    // reportOnce() is tested last because it marks the key as reported; earlier it would use up
    // the key's one line without saying it.
    if (!used || used->config || stateValue == row.format(current, true) || !reportOnce(&row))
        return;
    sayFromStart(std::string("Settings: the state file's ") + row.name + "=" + stateValue + " overrides " +
                 describe(*used) + " (a -c setting wins over the state file)\n");
}

void SettingSources::reportUnused(const SettingRow& row, const AlgorithmSettings& current, const char* why)
{
    const Entry* used = winner(&row);
    if (!used || used->value == row.format(current, true) || !reportOnce(&row))
        return;
    sayFromStart("Settings: " + describe(*used) + " is not used: " + why + "\n");
}

const SettingSources::Entry* SettingSources::winner(const SettingRow* row, const std::string& runOption) const
{
    const Entry* option = nullptr;
    const Entry* config = nullptr;
    for (const Entry& e : _entries)
        if (e.row == row && e.runOption == runOption)
            (e.config ? config : option) = &e;
    // Later entries replaced earlier ones in the loop, so each pointer holds the last of its kind.
    return config ? config : option;
}

std::string SettingSources::describe(const Entry& e)
{
    // The text of a -c or run option already shows its value. An option may set several keys, so
    // the key and value go in front of it.
    return e.config || !e.row ? e.source : std::string(e.row->name) + "=" + e.value + " from " + e.source;
}

std::string SettingSources::exact(const SettingRow& row, double value)
{
    // Stored in scratch settings and read back, so the text shows the value as the setting would
    // hold it.
    AlgorithmSettings settings;
    row.store(settings, value);
    return row.format(settings, true);
}

bool SettingSources::reportOnce(const SettingRow* row)
{
    // The list is shared by both callers, so a key reported for a state file is not reported again
    // as unused.
    if (std::find(_reported.begin(), _reported.end(), row) != _reported.end())
        return false;
    _reported.push_back(row);
    return true;
}

void SettingSources::sayFromStart(const std::string& lines)
{
    if (_island)
        _held.push_back(lines);
    else
        Console::Write(Console::Level::Warning, lines);
}
