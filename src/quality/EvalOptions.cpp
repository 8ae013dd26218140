#include "quality/EvalOptions.h"

#include <set>

#include "util/tools.h"

namespace {

bool isOption(const char* arg) { return arg[0] == '-'; }

} // namespace

const char* EvalOptions::Usage()
{
    return "Usage: korvel-eval NETWORKS (--mapping FILE.mmapping | --alignment FILE) [--truth FILE] [--tsv]\n"
           "Reports the quality of a multiple network alignment.\n"
           "NETWORKS are given as for korvel:\n"
           "  --grnum <N> --groups <GName_1> ... <GName_N>\n"
           "  --edgelist <GName> <file> | --sif <GName> <file> | --gw <GName> <file> | --ntw <file>\n"
           "                     (repeated as needed)\n"
           "or read from the group and network lines of a korvel state file:\n"
           "  --resume <file>\n"
           "  --mapping <file>   the alignment, a korvel .mmapping result file\n"
           "  --alignment <file> the alignment as a table (a header line of network names, then one\n"
           "                     line per cluster with a node or - per network, as korvel's .tsv result)\n"
           "                     or as a cluster list (one cluster per line, nodes found by their names)\n"
           "  --truth <file>     orthology groups, one per line: group id, then member protein names\n"
           "  --seqsim <GName1> <GName2> <GNameFirst> <file> | --blast-tab (the same)\n"
           "                     a similarity list or BLAST report of a pair, as korvel takes it: the\n"
           "                     share of the aligned pairs with an entry is reported (also from the\n"
           "                     SEQSIM and BLASTTAB lines of a state file given with --resume)\n"
           "  --tsv              one tab-separated line per measure instead of the table\n";
}

bool EvalOptions::Parse(int argc, const char* const* argv)
{
    // Value options: how many values each takes; --groups takes every following non-option.
    struct OptionInfo {
        const char* name;
        int values;
    };
    static const OptionInfo table[] = {{"grnum", 1},  {"groups", -1},  {"edgelist", 2}, {"sif", 2}, {"gw", 2},  {"ntw", 1},
                                 {"resume", 1}, {"mapping", 1},  {"alignment", 1},  {"truth", 1},    {"seqsim", 4}, {"blast-tab", 4}, {"tsv", 0},  {"help", 0},
                                 {"h", 0}};
    bool sawGrnum = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!isOption(arg)) {
            error = std::string("unexpected argument \"") + arg + "\"";
            return false;
        }
        std::string name = arg;
        name.erase(0, name.find_first_not_of('-'));
        const OptionInfo* info = nullptr;
        for (const OptionInfo& s : table)
            if (name == s.name)
                info = &s;
        if (!info) {
            error = "unknown option \"" + std::string(arg) + "\"";
            return false;
        }
        std::vector<std::string> values;
        while (i + 1 < argc && !isOption(argv[i + 1]) && (info->values < 0 || int(values.size()) < info->values))
            values.push_back(argv[++i]);
        if (info->values >= 0 && int(values.size()) < info->values) {
            error = "option --" + name + " needs " + std::to_string(info->values) + " value(s)";
            return false;
        }
        for (const std::string& v : values)
            if (v.empty()) {
                error = "option --" + name + " has an empty value";
                return false;
            }
        if (name == "grnum") {
            if (!parseUnsigned(values[0].c_str(), groupCount) || groupCount < 2) {
                error = "--grnum needs a number of at least 2, not \"" + values[0] + "\"";
                return false;
            }
            sawGrnum = true;
        } else if (name == "groups") {
            groupNames = values;
        } else if (name == "edgelist" || name == "sif" || name == "gw") {
            const NetworkSource::Kind kind =
                name == "sif" ? NetworkSource::SIF : name == "gw" ? NetworkSource::GW : NetworkSource::EDGELIST;
            sources.push_back({kind, values[0], values[1]});
        } else if (name == "ntw") {
            sources.push_back({NetworkSource::NTW, "", values[0]});
        } else if (name == "resume") {
            resumeFile = values[0];
        } else if (name == "mapping") {
            mappingFile = values[0];
        } else if (name == "alignment") {
            alignmentFile = values[0];
        } else if (name == "truth") {
            truthFile = values[0];
        } else if (name == "seqsim" || name == "blast-tab") {
            pairLists.push_back(values);
        } else if (name == "tsv") {
            tsv = true;
        } else {
            help = true;
        }
    }
    if (help)
        return true;
    const bool fromCmdline = sawGrnum || !groupNames.empty() || !sources.empty();
    if (!resumeFile.empty() && fromCmdline) {
        error = "give the networks either with --resume or with --grnum/--groups and the network options, not both";
        return false;
    }
    if (resumeFile.empty()) {
        if (!sawGrnum || groupNames.empty() || sources.empty()) {
            error = "the networks are missing: give --grnum, --groups and network files, or --resume";
            return false;
        }
        if (groupNames.size() != groupCount) {
            error = "--groups names " + std::to_string(groupNames.size()) + " networks, --grnum says " +
                    std::to_string(groupCount);
            return false;
        }
        std::set<std::string> distinct(groupNames.begin(), groupNames.end());
        if (distinct.size() != groupNames.size()) {
            error = "--groups names a network twice";
            return false;
        }
    }
    if (mappingFile.empty() == alignmentFile.empty()) {
        error = mappingFile.empty() ? "--mapping FILE is required, or --alignment FILE for a table or cluster list"
                                    : "give the alignment either with --mapping or with --alignment, not both";
        return false;
    }
    return true;
}
