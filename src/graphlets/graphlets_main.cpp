// korvel-graphlets: the graphlet signature (73 node-orbit counts) of every node of a network.
#include <cstdio>
#include <string>
#include <vector>

#include "config/UserSettings.h"
#include "control/CmdHelp.h"
#include "graphlets/OrbitCounter.h"
#include "input/NetworkReader.h"
#include "input/ProteinHolder.h"
#include "util/Console.h"
#include "util/HelpLine.h"
#include "util/ProgressBar.h"
#include "util/tools.h"

namespace {

// Ends with the options heading, so usage can append the option lines directly.
const char* const USAGE_HEAD =
    "Usage: korvel-graphlets [--sif | --gw] NETWORK [--threads N] [--quiet] > SIGNATURES\n"
    "Writes one line per node of the network: its name and the counts of the 73 node orbits of the\n"
    "graphlets of 2 to 5 nodes, the signature file that korvel --grsig reads. NETWORK is an edge\n"
    "list (two names per line), a SIF file with --sif, a LEDA graph with --gw.\n"
    "\n"
    "Options:\n";

// The initial values are what a command line with only a file name gets; threads = 0 is handed on
// to Count unchanged.
struct Options {
    std::string file;
    enum { EDGELIST, SIF, GW } format = EDGELIST;
    unsigned threads = 0;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// One row per option: its line in the usage, and what it sets (value is null for a flag).
struct OptionRow {
    // Written without dashes, because parse strips them before comparing.
    const char* name;
    // An empty string marks a flag; any other text makes parse take the next argument as the
    // value.
    const char* params;
    const char* help;
    // False means the value was refused. Parse looks at the result only for options with a value.
    bool (*set)(Options& o, const char* value);
};

// The lambdas capture nothing, so they convert to plain function pointers. The format rows use the
// comma operator to return true after assigning an enumerator. If both --sif and --gw are given,
// the later one wins.
const OptionRow OPTION_ROWS[] = {
    {"sif", "", "the network is a SIF file", [](Options& o, const char*) { return (o.format = Options::SIF), true; }},
    {"gw", "", "the network is a LEDA graph", [](Options& o, const char*) { return (o.format = Options::GW), true; }},
    {"threads", "N", "worker threads (default 0 = one per processor core)",
     [](Options& o, const char* v) { return parseUnsigned(v, o.threads); }},
    {"quiet", "", "no progress bar (it is drawn on standard error)",
     [](Options& o, const char*) { return o.quiet = true; }},
    {"help", "", "print this help", [](Options& o, const char*) { return o.help = true; }},
    {"h", "", "the same as --help", [](Options& o, const char*) { return o.help = true; }},
    {"version", "", "print the version and the commit it was built from",
     [](Options& o, const char*) { return o.version = true; }},
};

// Built from the same table that parse searches, so a new row shows up in the help by itself.
std::string usage()
{
    std::string text = USAGE_HEAD;
    for (const OptionRow& row : OPTION_ROWS)
        text += helpLine(row.name, row.params, row.help);
    return text;
}

// On failure returns false with the reason in error; options read before that point stay set in o.
// An argument not starting with a dash is the network file, and just one is accepted.
bool parse(int argc, char** argv, Options& o, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.empty() || arg[0] != '-') {
            if (!o.file.empty()) {
                error = "more than one network file (\"" + o.file + "\" and \"" + arg + "\")";
                return false;
            }
            o.file = arg;
            continue;
        }
        // One dash or several are treated alike. A lone "-" becomes empty, matches no row and is
        // reported as unknown.
        arg.erase(0, arg.find_first_not_of('-'));
        const OptionRow* row = nullptr;
        for (const OptionRow& r : OPTION_ROWS)
            if (arg == r.name)
                row = &r;
        if (!row) {
            error = std::string("unknown option \"") + argv[i] + "\"";
            return false;
        }
        const bool flag = row->params[0] == '\0';
        // The bounds test comes first, so argv[i + 1] is read only if it exists. For an option
        // with a value, set has already stored it when this condition is evaluated; the else
        // branch below then only skips the value.
        if (!flag && (i + 1 >= argc || !row->set(o, argv[i + 1]))) {
            error = "--" + arg + " needs a number";
            return false;
        }
        if (flag)
            row->set(o, nullptr);
        else
            ++i;
    }
    // Help and version requests work without a network file.
    if (!o.help && !o.version && o.file.empty()) {
        error = "no network file given";
        return false;
    }
    return true;
}

// Status 1 is for failures after the command line was accepted; main returns 2 for a bad command
// line.
int fail(const std::string& message)
{
    Console::Error("korvel-graphlets: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        Console::Write(Console::Level::Info, usage());
        return 0;
    }
    Options options;
    std::string error;
    if (!parse(argc, argv, options, error)) {
        Console::Error("korvel-graphlets: %s\n(korvel-graphlets --help lists the options)\n", error.c_str());
        return 2;
    }
    // Help and version text is written at Info level, so both must be handled before that level is
    // routed to nullptr. Help wins if both are given.
    if (options.help) {
        Console::Write(Console::Level::Info, usage());
        return 0;
    }
    if (options.version) {
        Console::Write(Console::Level::Info, CmdHelp::Version("korvel-graphlets"));
        return 0;
    }

    UserSettings settings;
    settings.groupCount = 1;
    ProteinHolder network(settings);
    network.SetupGroups(1);
    // Standard output holds only the signatures: the readers' reports stay unseen (their errors and
    // warnings go to standard error), and the bar is drawn on standard error.
    Console::Route(Console::Level::Info, nullptr);
    // With --quiet the bar is still created and updated below; only its output level is routed
    // nowhere.
    Console::Route(Console::Level::Progress, options.quiet ? nullptr : stderr);
    bool ok = false;
    switch (options.format) {
    case Options::EDGELIST:
        ok = NetworkReader::ReadEdgeList(network, options.file, 0);
        break;
    case Options::SIF:
        ok = NetworkReader::ReadSif(network, options.file, 0);
        break;
    case Options::GW:
        ok = NetworkReader::ReadGw(network, options.file, 0);
        break;
    }
    if (!ok)
        return fail("cannot read network file " + options.file);
    const auto& byName = network.nodesByName[0];
    if (byName.empty())
        return fail(options.file + ": the network has no nodes");
    // Comes before the first use of nodesById and of the id fields, on which the edge list and the
    // output rows depend.
    network.setupNodeIDs();

    const std::vector<ProteinNode*>& nodes = network.nodesById[0];
    // Ids start at 1 and the counter's nodes at 0, hence the - 1. An edge listed at both of its
    // ends goes in twice, which is fine because the counter ignores repeats.
    std::vector<std::pair<unsigned, unsigned>> edges;
    for (const ProteinNode* u : nodes)
        for (const Node* v : u->neighbors)
            edges.emplace_back(u->id - 1, static_cast<const ProteinNode*>(v)->id - 1);
    OrbitCounter counter(unsigned(nodes.size()), edges);

    std::vector<uint64_t> counts;
    {
        // The inner block ends the bar's lifetime before the first signature is written.
        const uint64_t total = counter.ProgressTotal();
        // The bar counts in 32 bits.
        const uint64_t scale = total / 0xFFFFFFFFull + 1;
        // The scale is at least 1, so the divisions are defined. A total of 10,000,000,000 gives
        // scale 2 + 1 = 3 and a bar length of 3,333,333,333, which fits in 32 bits.
        ProgressBar bar(uint32_t(total / scale));
        // Kept in unscaled units: dividing each report separately would drop its remainder and
        // leave the bar short. Count reports from one thread at a time, so no lock is needed.
        uint64_t done = 0;
        counter.Count(options.threads, counts, [&](uint64_t units) {
            done += units;
            bar._done = uint32_t(done / scale);
            bar.Update();
        });
    }

    std::string line;
    for (const ProteinNode* u : nodes) {
        line = u->proto->name;
        // Start of the node's row: id 3 begins at 2 · 73 = 146. The cast makes the product size_t
        // rather than 32-bit unsigned, which would wrap beyond about 58.8 million nodes.
        const uint64_t* c = &counts[size_t(u->id - 1) * OrbitCounter::ORBITS];
        for (unsigned k = 0; k < OrbitCounter::ORBITS; ++k) {
            line += ' ';
            line += std::to_string(c[k]);
        }
        line += '\n';
        fputs(line.c_str(), stdout);
    }
    // Buffered output may fail only when it is flushed, for example on a full disk, so the flush
    // has to come before ferror decides the exit status.
    fflush(stdout);
    return ferror(stdout) ? 1 : 0;
}
