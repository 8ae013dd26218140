// korvel-eval: the quality of a multiple network alignment.
#include <cstdio>
#include <iostream>

#include "control/CmdHelp.h"
#include "quality/AlignmentReader.h"
#include "quality/AlignmentTableReader.h"
#include "quality/EvalNetworks.h"
#include "quality/EvalOptions.h"
#include "quality/QualityReport.h"
#include "quality/SimilarityHits.h"
#include "quality/TruthGroups.h"
#include "util/Console.h"

namespace {

// The returned 1 becomes the exit status wherever main calls this; a command line that fails to
// parse ends with 2 instead.
int fail(const std::string& message)
{
    Console::Error("korvel-eval: %s\n", message.c_str());
    return 1;
}

} // namespace

// Works in one pass: settle the options, load the networks, read the pair lists, the alignment and
// the optional truth groups, then count and print. Each reader resolves its file against the
// holder inside networks, so the networks must be loaded first.
int main(int argc, char** argv)
{
    EvalOptions options;
    if (argc < 2) {
        Console::Write(Console::Level::Info, EvalOptions::Usage());
        return 0;
    }
    if (!options.Parse(argc, argv)) {
        Console::Error("korvel-eval: %s\n(korvel-eval --help lists the options)\n", options.error.c_str());
        return 2;
    }
    // Help and version are written at Info level, so they must come before that level is routed to
    // nullptr further down.
    if (options.help) {
        Console::Write(Console::Level::Info, EvalOptions::Usage());
        return 0;
    }
    if (options.version) {
        Console::Write(Console::Level::Info, CmdHelp::Version("korvel-eval"));
        return 0;
    }

    EvalNetworks networks;
    // Standard output holds only the report: the readers' progress stays unseen (their errors and
    // warnings go to standard error).
    Console::Route(Console::Level::Info, nullptr);
    Console::Route(Console::Level::Progress, nullptr);
    // A state file, when named, replaces the network options as the source of the networks.
    const bool loaded =
        options.resumeFile.empty() ? networks.FromOptions(options) : networks.FromStateFile(options.resumeFile);
    if (!loaded)
        return fail(networks.error());
    // Checked before any list is read, so that a bound with nothing to work on ends the run early.
    if (options.hitBound && networks.pairLists().empty())
        return fail("--hit-bound needs similarity lists: --seqsim or --blast-tab, or a state file that names them");
    SimilarityHits hits;
    for (const PairListSource& list : networks.pairLists())
        if (!hits.Read(networks.holder(), list))
            return fail(hits.error());
    // Stays empty without a truth pairs file; the later calls on it are made all the same, and
    // only the table output tests for emptiness.
    SimilarityHits orthologs;
    if (!options.truthPairsFile.empty() && !orthologs.ReadOrthologPairs(networks.holder(), options.truthPairsFile))
        return fail(orthologs.error());

    // A mapping file takes precedence: the alignment file is read only when no mapping file is
    // named.
    Alignment alignment;
    if (!options.mappingFile.empty()) {
        AlignmentReader reader(networks.holder());
        if (!reader.Read(options.mappingFile, alignment))
            return fail(reader.error());
    } else {
        AlignmentTableReader reader(networks.holder());
        if (!reader.Read(options.alignmentFile, alignment))
            return fail(reader.error());
    }

    TruthGroups truth;
    const bool withTruth = !options.truthFile.empty();
    if (withTruth && !truth.Read(options.truthFile, networks.holder()))
        return fail(truth.error());

    // The report gets a null pointer when there is no truth file, rather than an empty set of
    // groups.
    const QualityReport report(networks.holder(), alignment, withTruth ? &truth : nullptr);
    hits.Count(alignment);
    if (options.hitBound)
        hits.Bound(networks.holder());
    orthologs.Count(alignment);
    // The TSV form calls both pair printers unconditionally, while the table form leaves out a
    // section without pairs. The last argument is false for the similarity hits and true for the
    // ortholog pairs.
    if (options.tsv) {
        report.PrintTSV(std::cout);
        hits.PrintTSV(std::cout, networks.holder(), false);
        orthologs.PrintTSV(std::cout, networks.holder(), true);
    } else {
        report.PrintTable(std::cout, options.mappingFile.empty() ? options.alignmentFile : options.mappingFile,
                          options.truthFile);
        if (!hits.pairs().empty())
            hits.PrintTable(std::cout, networks.holder(), false);
        if (!orthologs.pairs().empty())
            orthologs.PrintTable(std::cout, networks.holder(), true);
    }
    // Flushing first brings out a write error still hidden by the buffer, such as a full disk, so
    // that the exit status can report it.
    std::cout.flush();
    return std::cout ? 0 : 1;
}
