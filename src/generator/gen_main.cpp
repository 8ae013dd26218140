// korvel-gen: writes a family of related PPI-like networks with known truth.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "generator/NetworkFamilyGenerator.h"
#include "util/Console.h"
#include "util/tools.h"

namespace {

const char* const USAGE =
    "Usage: korvel-gen --out DIR [options]\n"
    "Writes a family of related PPI-like networks with known truth into DIR:\n"
    "net1.el ... netN.el (edge lists), netA-netB.sim per pair (similarity lists,\n"
    "first column from the lower-numbered network) and truth.txt (one group per\n"
    "line: group id, then member names).\n"
    "\n"
    "  --out DIR           output directory (created when missing)\n"
    "  --networks N        number of networks (default 3)\n"
    "  --nodes n[,n2,...]  nodes of every network, or one count per network (default 300)\n"
    "  --ancestral n       nodes of the ancestral network (default 4/5 of the smallest network)\n"
    "  --attach m          edges of each node added to the ancestral network (default 2)\n"
    "  --triangle p        chance that a new edge closes a triangle (default 0.5)\n"
    "  --dup r             node duplications per node and tree branch (default 0.05)\n"
    "  --loss r            node losses per node and tree branch (default 0.05)\n"
    "  --edge-loss r       edges lost per edge and tree branch (default 0.1)\n"
    "  --edge-gain r       edges gained per edge and tree branch (default 0.1)\n"
    "  --inherit p         chance that a duplicate keeps each edge (default 0.5)\n"
    "  --sim-mean s        mean similarity of related nodes (default 0.7)\n"
    "  --sim-noise s       standard deviation of that similarity (default 0.15)\n"
    "  --false-hits f      unrelated pairs listed, per node of the smaller network (default 0.2)\n"
    "  --seed S            random seed (default 1); the same seed writes the same files\n"
    "  --quiet             print nothing but errors\n";

bool parseSeed(const char* text, uint64_t& out)
{
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-')
        return false;
    out = v;
    return true;
}

bool parseDouble(const char* text, double& out)
{
    char* end = nullptr;
    const double v = strtod(text, &end);
    if (end == text || *end != '\0')
        return false;
    out = v;
    return true;
}

bool parseNodeList(const std::string& text, std::vector<unsigned>& out)
{
    out.clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        unsigned v;
        if (!parseUnsigned(text.substr(start, comma - start).c_str(), v))
            return false;
        out.push_back(v);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

int usageError(const std::string& message)
{
    Console::Error("korvel-gen: %s\n(korvel-gen --help lists the options)\n", message.c_str());
    return 2;
}

void printSummary(const NetworkFamilyGenerator& gen, const std::string& dir)
{
    const auto& nets = gen.networks();
    const unsigned N = unsigned(nets.size());
    Console::Info("korvel-gen: family of %u networks from an ancestral network of %u nodes (seed %llu)\n", N,
                  gen.ancestor().nodeCount(), (unsigned long long)gen.params().seed);
    for (unsigned g = 0; g < N; ++g) {
        const FamilyGraph& net = nets[g];
        const double mean = 2.0 * double(net.edgeCount()) / net.nodeCount();
        Console::Info("  %s: %u nodes, %zu edges; degree mean %.2f, max %u (random graph of this density: about %u);"
                      " clustering %.3f (random graph: %.3f)\n",
                      gen.NetworkName(g).c_str(), net.nodeCount(), net.edgeCount(), mean, net.MaxDegree(),
                      RandomGraphMaxDegree(net.nodeCount(), mean), net.AverageClustering(), net.Density());
    }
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
    struct RateOption {
        const char* name;
        double* value;
    };
    const RateOption rates[] = {
        {"--triangle", &params.triangleClosure}, {"--dup", &params.duplication},
        {"--loss", &params.loss},                {"--edge-loss", &params.edgeLoss},
        {"--edge-gain", &params.edgeGain},       {"--inherit", &params.inheritance},
        {"--sim-mean", &params.simMean},         {"--sim-noise", &params.simNoise},
        {"--false-hits", &params.falseHits},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "--help" || opt == "-h") {
            Console::Write(Console::Level::Info, USAGE);
            return 0;
        }
        if (opt == "--quiet") {
            quiet = true;
            continue;
        }
        if (i + 1 >= argc)
            return usageError("option " + opt + " needs a value");
        const char* value = argv[++i];
        bool ok = true;
        bool known = true;
        if (opt == "--out") {
            outDir = value;
            ok = !outDir.empty();
        } else if (opt == "--networks") {
            ok = parseUnsigned(value, params.networks);
        } else if (opt == "--nodes") {
            ok = parseNodeList(value, params.nodes);
        } else if (opt == "--ancestral") {
            ok = parseUnsigned(value, params.ancestralNodes) && params.ancestralNodes > 0;
        } else if (opt == "--attach") {
            ok = parseUnsigned(value, params.attachEdges);
        } else if (opt == "--seed") {
            ok = parseSeed(value, params.seed);
        } else {
            known = false;
            for (const RateOption& r : rates)
                if (opt == r.name) {
                    known = true;
                    ok = parseDouble(value, *r.value);
                }
        }
        if (!known)
            return usageError("unknown option " + opt);
        if (!ok)
            return usageError("bad value '" + std::string(value) + "' for " + opt);
    }
    if (outDir.empty())
        return usageError("--out DIR is required");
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
    if (!quiet)
        printSummary(gen, outDir);
    return 0;
}
