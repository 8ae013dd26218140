// korvel-graphlets: the graphlet signature (73 node-orbit counts) of every node of a network.
#include <cstdio>
#include <string>
#include <vector>

#include "config/UserSettings.h"
#include "graphlets/OrbitCounter.h"
#include "input/NetworkReader.h"
#include "input/ProteinHolder.h"
#include "util/Console.h"
#include "util/ProgressBar.h"
#include "util/tools.h"

namespace {

const char* const USAGE =
    "Usage: korvel-graphlets [--sif | --gw] NETWORK [--threads N] [--quiet] > SIGNATURES\n"
    "Writes one line per node of the network: its name and the counts of the 73 node orbits of the\n"
    "graphlets of 2 to 5 nodes, the signature file that korvel --grsig reads.\n"
    "  NETWORK      an edge list (two names per line), a SIF file with --sif, a LEDA graph with --gw\n"
    "  --threads N  worker threads (default 0 = one per processor core)\n"
    "  --quiet      no progress bar (it is drawn on standard error)\n";

struct Options {
    std::string file;
    enum { EDGELIST, SIF, GW } format = EDGELIST;
    unsigned threads = 0;
    bool quiet = false;
    bool help = false;
};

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
        arg.erase(0, arg.find_first_not_of('-'));
        if (arg == "sif" || arg == "gw") {
            o.format = arg == "sif" ? Options::SIF : Options::GW;
        } else if (arg == "threads") {
            if (i + 1 >= argc || !parseUnsigned(argv[i + 1], o.threads)) {
                error = "--threads needs a number";
                return false;
            }
            ++i;
        } else if (arg == "quiet") {
            o.quiet = true;
        } else if (arg == "help" || arg == "h") {
            o.help = true;
        } else {
            error = std::string("unknown option \"") + argv[i] + "\"";
            return false;
        }
    }
    if (!o.help && o.file.empty()) {
        error = "no network file given";
        return false;
    }
    return true;
}

int fail(const std::string& message)
{
    Console::Error("korvel-graphlets: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        Console::Write(Console::Level::Info, USAGE);
        return 0;
    }
    Options options;
    std::string error;
    if (!parse(argc, argv, options, error)) {
        Console::Error("korvel-graphlets: %s\n(korvel-graphlets --help lists the options)\n", error.c_str());
        return 2;
    }
    if (options.help) {
        Console::Write(Console::Level::Info, USAGE);
        return 0;
    }

    UserSettings settings;
    settings.groupCount = 1;
    ProteinHolder network(settings);
    network.SetupGroups(1);
    // Standard output holds only the signatures: the readers' reports stay unseen (their errors and
    // warnings go to standard error), and the bar is drawn on standard error.
    Console::Route(Console::Level::Info, nullptr);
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
    network._SetupNodeIDs();

    const std::vector<ProteinNode*>& nodes = network.nodesById[0];
    std::vector<std::pair<unsigned, unsigned>> edges;
    for (const ProteinNode* u : nodes)
        for (const Node* v : u->neighbors)
            edges.emplace_back(u->id - 1, static_cast<const ProteinNode*>(v)->id - 1);
    OrbitCounter counter(unsigned(nodes.size()), edges);

    std::vector<uint64_t> counts;
    {
        const uint64_t total = counter.ProgressTotal();
        // The bar counts in 32 bits.
        const uint64_t scale = total / 0xFFFFFFFFull + 1;
        ProgressBar bar(uint32_t(total / scale));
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
        const uint64_t* c = &counts[size_t(u->id - 1) * OrbitCounter::ORBITS];
        for (unsigned k = 0; k < OrbitCounter::ORBITS; ++k) {
            line += ' ';
            line += std::to_string(c[k]);
        }
        line += '\n';
        fputs(line.c_str(), stdout);
    }
    fflush(stdout);
    return ferror(stdout) ? 1 : 0;
}
