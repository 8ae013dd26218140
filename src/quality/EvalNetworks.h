#pragma once
#include <string>
#include <vector>

#include "config/UserSettings.h"
#include "input/ProteinHolder.h"
#include "quality/EvalOptions.h"

// The networks an alignment is judged on, read with the registry's own readers
// and numbered as korvel numbers them (identifiers 1..n in byte order of the names).
// The readers print their progress on standard output, as they do in korvel.
class EvalNetworks {
public:
    EvalNetworks();

    // The networks of the command line, read in the order given.
    bool FromOptions(const EvalOptions& options);
    // The GRPNUM, GRPNAMES, NTW, NTWSIF, NTWEDGELIST and NTWGW lines of a korvel state
    // file; every other line is skipped. File names are used as written there.
    bool FromStateFile(const std::string& file);

    const ProteinHolder& holder() const { return _holder; }
    unsigned groupCount() const { return unsigned(_holder.groupNames.size()); }
    // Set when a load failed: names the file (and line) and what was wrong.
    const std::string& error() const { return _error; }

private:
    bool _Read(NetworkSource::Kind kind, unsigned group, const std::string& file, const std::string& where);
    // Checks that no network is empty and numbers the nodes.
    bool _Finish();

    UserSettings _settings;
    ProteinHolder _holder;
    std::string _error;
};
