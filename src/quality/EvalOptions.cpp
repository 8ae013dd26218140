/*
 * Turns the argument list of korvel-eval into the fields of EvalOptions and builds the usage text.
 * One table drives both: Parse looks up how many values an option takes, collects them and stores
 * them by name, and Usage prints the same entries. Checks that involve several options wait until
 * all arguments are read, which is what lets them stand in any order. Files are not opened and
 * group names in network options are not resolved here; that is left to the code that loads them.
 */
#include "quality/EvalOptions.h"

#include "config/GroupLayout.h"
#include "util/HelpLine.h"
#include "util/tools.h"

namespace {

// A leading '-' alone decides, so a value such as a file name cannot start with one. An empty
// argument is no option and can be collected as a value, to be refused later by name.
bool isOption(const char* arg) { return arg[0] == '-'; }

// Value options: how many values each takes (--groups takes every following non-option) and
// their line in the usage.
struct OptionInfo {
    // Without dashes, and compared with the argument after its leading dashes are removed.
    const char* name;
    // -1 stands for an open number of values, ended by the next option or the end of the line.
    int values;
    const char* params;
    const char* help;
};

// The order here is the order in the usage. A new entry also needs its own branch in Parse,
// because the last branch there treats every remaining name as a request for help.
const OptionInfo OPTIONS[] = {
    {"grnum", 1, "<N>", "The number of networks."},
    {"groups", -1, "<G1> ... <GN>", "Names the networks."},
    {"edgelist", 2, "<G> <file>", "A network as an edge list."},
    {"sif", 2, "<G> <file>", "A network in SIF format."},
    {"gw", 2, "<G> <file>", "A network as a LEDA graph."},
    {"ntw", 1, "<file>", "Networks in NTW format."},
    {"resume", 1, "<file>", "Instead: the groups and networks of a korvel state file."},
    {"mapping", 1, "<file>", "The alignment, a korvel .mmapping result file."},
    {"alignment", 1, "<file>", "The alignment as a table (korvel's .tsv) or a cluster list, a cluster per line."},
    {"truth", 1, "<file>", "Orthology groups, one per line: group id, then member protein names."},
    {"truth-pairs", 1, "<file>", "Ortholog pairs, two protein names per line: NC on the listed pairs."},
    {"seqsim", 4, "<G1> <G2> <Gfirst> <file>",
     "A similarity list of a pair, as for korvel: the share of aligned pairs it has an entry for."},
    {"blast-tab", 4, "<G1> <G2> <Gquery> <file>", "The same for a BLAST report (also from the state file)."},
    {"hit-bound", 0, "", "With the lists: the highest share with an entry of an alignment that places every node."},
    {"tsv", 0, "", "One tab-separated line per measure instead of the table."},
    {"help", 0, "", "Prints this help."},
    {"h", 0, "", "The same as --help."},
    {"version", 0, "", "Prints the version and the commit it was built from."},
};

} // namespace

std::string EvalOptions::Usage()
{
    std::string text = "Usage: korvel-eval NETWORKS (--mapping FILE.mmapping | --alignment FILE) [--truth FILE] "
                       "[--tsv]\n"
                       "Reports the quality of a multiple network alignment. NETWORKS are given as for korvel\n"
                       "(--grnum, --groups and the network options, repeated as needed) or with --resume.\n"
                       "\n"
                       "Options:\n";
    for (const OptionInfo& o : OPTIONS)
        text += helpLine(o.name, o.params, o.help);
    return text;
}

bool EvalOptions::Parse(int argc, const char* const* argv)
{
    bool sawGrnum = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!isOption(arg)) {
            error = std::string("unexpected argument \"") + arg + "\"";
            return false;
        }
        std::string name = arg;
        // Removes all leading dashes, so "-tsv" and "--tsv" are the same. For "--" alone nothing
        // is left, and the empty name is then reported as unknown.
        name.erase(0, name.find_first_not_of('-'));
        const OptionInfo* info = nullptr;
        for (const OptionInfo& s : OPTIONS)
            if (name == s.name)
                info = &s;
        if (!info) {
            error = "unknown option \"" + std::string(arg) + "\"";
            return false;
        }
        std::vector<std::string> values;
        // Takes no more values than the option needs. With "--tsv x", --tsv takes none and x is
        // reported as an unexpected argument in the next round.
        while (i + 1 < argc && !isOption(argv[i + 1]) && (info->values < 0 || int(values.size()) < info->values))
            values.push_back(argv[++i]);
        // An open-ended option is exempt: --groups without names passes here and is caught by the
        // check for missing networks.
        if (info->values >= 0 && int(values.size()) < info->values) {
            error = "option --" + name + " needs " + std::to_string(info->values) + " value(s)";
            return false;
        }
        // Later checks use an empty string to mean "option not given", so an empty value must not
        // get through.
        for (const std::string& v : values)
            if (v.empty()) {
                error = "option --" + name + " has an empty value";
                return false;
            }
        if (name == "grnum") {
            if (!parseUnsigned(values[0].c_str(), groupCount) || groupCount < GroupLayout::MIN_GROUPS ||
                groupCount > GroupLayout::MAX_GROUPS) {
                error = "--grnum needs a number from " + std::to_string(GroupLayout::MIN_GROUPS) + " to " +
                        std::to_string(GroupLayout::MAX_GROUPS) + ", not \"" + values[0] + "\"";
                return false;
            }
            sawGrnum = true;
        } else if (name == "groups") {
            // A repeated --groups replaces the earlier names, whereas repeated network options add
            // to sources.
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
        } else if (name == "truth-pairs") {
            truthPairsFile = values[0];
        } else if (name == "seqsim" || name == "blast-tab") {
            // Kept as plain text, since the groups may be named further along the command line.
            pairLists.push_back(values);
        } else if (name == "tsv") {
            tsv = true;
        } else if (name == "hit-bound") {
            hitBound = true;
        } else if (name == "version") {
            version = true;
        } else {
            help = true;
        }
    }
    // Help and version need no networks or alignment, so the completeness checks are skipped.
    // Faults in single options have already been reported by then.
    if (help || version)
        return true;
    // sawGrnum is tracked separately from the value; similarity lists do not count as giving
    // networks.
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
        // "--grnum 3 --groups A B" stops here with 2 names against 3. The loader relies on the two
        // agreeing, as it sets up groupCount groups and then names them one by one.
        if (groupNames.size() != groupCount) {
            error = "--groups names " + std::to_string(groupNames.size()) + " networks, --grnum says " +
                    std::to_string(groupCount);
            return false;
        }
        const std::string fault = GroupLayout::CheckGroupNames(groupNames, groupCount);
        if (!fault.empty()) {
            error = "--groups: " + fault;
            return false;
        }
    }
    // Equal emptiness means that neither or both were given, and exactly one is required.
    if (mappingFile.empty() == alignmentFile.empty()) {
        error = mappingFile.empty() ? "--mapping FILE is required, or --alignment FILE for a table or cluster list"
                                    : "give the alignment either with --mapping or with --alignment, not both";
        return false;
    }
    return true;
}
