// korvel-gen: writes a family of related PPI-like networks with known truth.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "control/CmdHelp.h"
#include "generator/NetworkFamilyGenerator.h"
#include "util/Console.h"
#include "util/HelpLine.h"
#include "util/tools.h"

namespace {

// Turns the command line into a FamilyParams, lets NetworkFamilyGenerator build and write the
// networks, and then prints a summary that ends in a korvel command line for the files just
// written. main matches argv against one option table whose setters write straight into its local
// variables; a setter that returns false becomes a usage error. Validate() sees the parameters
// after the whole command line is read and before the generator is constructed. The exit status is
// 0 on success, help or version, 1 when the files cannot be written and 2 for a bad command line.
const char* const USAGE_HEAD =
    "Usage: korvel-gen --out DIR [options]\n"
    "Writes a family of related PPI-like networks with known truth into DIR:\n"
    "net1.el ... netN.el (edge lists), netA-netB.sim per pair (similarity lists,\n"
    "first column from the lower-numbered network) and truth.txt (one group per\n"
    "line: group id, then member names).\n"
    "\n"
    "Options:\n";

// Accepts a decimal number that fills the whole text, and leaves out untouched on failure. The
// check for a leading minus is needed because strtoull accepts one and wraps the value: -1 would
// become 18446744073709551615.
bool parseSeed(const char* text, uint64_t& out)
{
    // strtoull sets errno on overflow but does not clear it on success, so an old value would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-')
        return false;
    out = v;
    return true;
}

// Checks syntax alone: the text must be consumed to its end, so "0.5x" and "" both fail and leave
// out unchanged.
bool parseDouble(const char* text, double& out)
{
    char* end = nullptr;
    const double v = strtod(text, &end);
    if (end == text || *end != '\0')
        return false;
    out = v;
    return true;
}

// Splits at commas, so "300" gives one entry and "300,250,400" gives three. When a piece fails to
// parse, out keeps the entries read before it, so the caller has to drop the result, as main does
// by exiting.
bool parseNodeList(const std::string& text, std::vector<unsigned>& out)
{
    out.clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        unsigned v;
        // For the last piece comma is npos, which makes the length huge; substr cuts it off at the
        // end of the text.
        if (!parseUnsigned(text.substr(start, comma - start).c_str(), v))
            return false;
        out.push_back(v);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// Returns the exit status so that main can report and leave in one statement.
int usageError(const std::string& message)
{
    Console::Error("korvel-gen: %s\n(korvel-gen --help lists the options)\n", message.c_str());
    return 2;
}

// Reads the finished networks, so it has to run after Generate().
void printSummary(const NetworkFamilyGenerator& gen, const std::string& dir)
{
    const auto& nets = gen.networks();
    const unsigned N = unsigned(nets.size());
    Console::Info("korvel-gen: family of %u networks from an ancestral network of %u nodes (seed %llu)\n", N,
                  gen.ancestor().nodeCount(), (unsigned long long)gen.params().seed);
    for (unsigned g = 0; g < N; ++g) {
        const FamilyGraph& net = nets[g];
        // An edge adds to the degree of two nodes: 600 edges on 300 nodes give a mean of 4.00.
        const double mean = 2.0 * double(net.edgeCount()) / net.nodeCount();
        Console::Info("  %s: %u nodes, %zu edges; degree mean %.2f, max %u (random graph of this density: about %u);"
                      " clustering %.3f (random graph: %.3f)\n",
                      gen.NetworkName(g).c_str(), net.nodeCount(), net.edgeCount(), mean, net.MaxDegree(),
                      RandomGraphMaxDegree(net.nodeCount(), mean), net.AverageClustering(), net.Density());
    }
    // back() needs a non-empty string, which main ensures by refusing an empty outDir. "out"
    // becomes "out/", while "out/" stays as it is.
    const std::string base = dir.back() == '/' ? dir : dir + "/";
    Console::Info("Files in %s: ", dir.c_str());
    for (unsigned g = 0; g < N; ++g)
        Console::Info("%s ", gen.EdgeListFile(g).c_str());
    Console::Info("%s, one similarity list per pair (%s ...)\n", NetworkFamilyGenerator::TruthFile(),
                  gen.SimilarityFile(0, 1).c_str());
    Console::Info("Align with:\n  korvel --grnum %u --groups", N);
    for (unsigned g = 0; g < N; ++g)
        Console::Info(" %s", gen.NetworkName(g).c_str());
    for (unsigned g = 0; g < N; ++g)
        Console::Info(" --edgelist %s %s%s", gen.NetworkName(g).c_str(), base.c_str(), gen.EdgeListFile(g).c_str());
    // Visits unordered pairs with the lower number first, the order in which the similarity files
    // are written: three networks give 0-1, 0-2 and 1-2. Network a is named a second time because
    // its members fill the first column.
    for (unsigned a = 0; a < N; ++a)
        for (unsigned b = a + 1; b < N; ++b)
            Console::Info(" --seqsim %s %s %s %s%s", gen.NetworkName(a).c_str(), gen.NetworkName(b).c_str(),
                          gen.NetworkName(a).c_str(), base.c_str(), gen.SimilarityFile(a, b).c_str());
    Console::Info(" ...\n");
}

} // namespace

int main(int argc, char** argv)
{
    FamilyParams params;
    std::string outDir;
    bool quiet = false;
    bool help = false;
    bool version = false;
    // One row per option: the parser takes its value with set (none for a flag) and the usage
    // shows its line.
    struct Option {
        const char* name;
        const char* params;
        const char* help;
        std::function<bool(const char*)> set;
    };
    // The returned setter keeps a reference to the field, so params has to outlive the option
    // table; both are locals of main.
    const auto rate = [](double& field) { return [&field](const char* v) { return parseDouble(v, field); }; };
    // An empty second column marks a flag. Flag setters return the true they have just assigned,
    // so they cannot fail, while the setter of --out fails on an empty directory name. The order
    // of the rows is also their order in the help text.
    const Option options[] = {
        {"out", "DIR", "output directory (created when missing)",
         [&](const char* v) { return !(outDir = v).empty(); }},
        {"networks", "N", "number of networks (default 3)", [&](const char* v) { return parseUnsigned(v, params.networks); }},
        {"nodes", "n[,n2,...]", "nodes of every network, or one count per network (default 300)",
         [&](const char* v) { return parseNodeList(v, params.nodes); }},
        {"ancestral", "n", "nodes of the ancestral network (default 4/5 of the smallest network)",
         [&](const char* v) { return parseUnsigned(v, params.ancestralNodes) && params.ancestralNodes > 0; }},
        {"attach", "m", "edges of each node added to the ancestral network (default 2)",
         [&](const char* v) { return parseUnsigned(v, params.attachEdges); }},
        {"triangle", "p", "chance that a new edge closes a triangle (default 0.5)", rate(params.triangleClosure)},
        {"dup", "r", "node duplications per node and tree branch (default 0.05)", rate(params.duplication)},
        {"loss", "r", "node losses per node and tree branch (default 0.05)", rate(params.loss)},
        {"edge-loss", "r", "edges lost per edge and tree branch (default 0.1)", rate(params.edgeLoss)},
        {"edge-gain", "r", "edges gained per edge and tree branch (default 0.1)", rate(params.edgeGain)},
        {"inherit", "p", "chance that a duplicate keeps each edge (default 0.5)", rate(params.inheritance)},
        {"sim-mean", "s", "mean similarity of related nodes (default 0.7)", rate(params.simMean)},
        {"sim-noise", "s", "standard deviation of that similarity (default 0.15)", rate(params.simNoise)},
        {"false-hits", "f", "unrelated pairs listed, per node of the smaller network (default 0.2)",
         rate(params.falseHits)},
        {"seed", "S", "random seed (default 1); the same seed writes the same files",
         [&](const char* v) { return parseSeed(v, params.seed); }},
        {"quiet", "", "print nothing but errors", [&](const char*) { return quiet = true; }},
        {"help", "", "print this help", [&](const char*) { return help = true; }},
        {"h", "", "the same as --help", [&](const char*) { return help = true; }},
        {"version", "", "print the version and the commit it was built from",
         [&](const char*) { return version = true; }},
    };
    // Options are applied from left to right, so a repeated option overwrites its earlier value.
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        const Option* found = nullptr;
        // A one-letter name has its terminator at name[1] and takes a single dash: "h" matches -h,
        // "out" matches --out.
        for (const Option& o : options)
            if (opt == std::string(o.name[1] ? "--" : "-") + o.name)
                found = &o;
        if (!found)
            return usageError("unknown option " + opt);
        const bool flag = found->params[0] == '\0';
        if (!flag && i + 1 >= argc)
            return usageError("option " + opt + " needs a value");
        // The next argument is taken as the value even when it starts with a dash, so "--seed -1"
        // is reported as a bad value and not as an unknown option.
        const char* value = flag ? nullptr : argv[++i];
        // The message builds a string from value, which is null for a flag. A new flag's setter
        // must therefore return true.
        if (!found->set(value))
            return usageError("bad value '" + std::string(value) + "' for " + opt);
        // Stops at the first help or version flag, so later arguments are not examined and a
        // missing --out is not reported.
        if (help || version)
            break;
    }
    if (help) {
        std::string text = USAGE_HEAD;
        for (const Option& o : options)
            text += helpLine(o.name, o.params, o.help);
        Console::Write(Console::Level::Info, text);
        return 0;
    }
    if (version) {
        Console::Write(Console::Level::Info, CmdHelp::Version("korvel-gen"));
        return 0;
    }
    if (outDir.empty())
        return usageError("--out DIR is required");
    // An empty string means the parameters are acceptable; other text goes to the user as the
    // usage error.
    const std::string invalid = params.Validate();
    if (!invalid.empty())
        return usageError(invalid);

    NetworkFamilyGenerator gen(params);
    gen.Generate();
    std::string error;
    if (!gen.WriteFiles(outDir, error)) {
        Console::Error("korvel-gen: %s\n", error.c_str());
        return 1;
    }
    // --quiet suppresses the summary alone; errors have been printed by this point.
    if (!quiet)
        printSummary(gen, outDir);
    return 0;
}
