#pragma once
#include <string>
#include <vector>

#include "config/UserSettings.h"
#include "input/ProteinHolder.h"
#include "quality/EvalOptions.h"
#include "quality/SimilarityHits.h"

// The networks an alignment is judged on, read with the registry's own readers
// and numbered as korvel numbers them (identifiers 1..n in byte order of the names).
// The readers print their progress on standard output, as they do in korvel.
class EvalNetworks {
public:
    EvalNetworks();

    // The networks of the command line, read in the order given.
    bool FromOptions(const EvalOptions& options);
    // The GRPNUM, GRPNAMES, NTW, NTWSIF, NTWEDGELIST and NTWGW lines of a korvel state
    // file, and its SEQSIM and BLASTTAB lines as pair lists; every other line is skipped. File
    // names are used as written there.
    bool FromStateFile(const std::string& file);

    const ProteinHolder& holder() const { return _holder; }
    // The similarity lists of the command line (--seqsim, --blast-tab) or the state file.
    const std::vector<PairListSource>& pairLists() const { return _pairLists; }
    unsigned groupCount() const { return unsigned(_holder.groupNames.size()); }
    // Set when a load failed: names the file (and line) and what was wrong.
    const std::string& error() const { return _error; }

private:
    bool read(NetworkSource::Kind kind, unsigned group, const std::string& file, const std::string& where);
    // Checks that no network is empty and numbers the nodes.
    bool finish();

    // Resolves "G1 G2 Gf file" by group names into _pairLists.
    bool addPairList(const std::vector<std::string>& values);

    UserSettings _settings;
    std::vector<PairListSource> _pairLists;
    ProteinHolder _holder;
    std::string _error;
};
