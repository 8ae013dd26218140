// korvel-eval: the quality of a multiple network alignment.
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "quality/AlignmentReader.h"
#include "quality/EvalNetworks.h"
#include "quality/EvalOptions.h"
#include "quality/QualityReport.h"
#include "quality/TruthGroups.h"

namespace {

// The network readers report their progress on standard output. While they run
// it goes to a temporary file instead, so that standard output holds only the
// report; it is shown on standard error when the networks could not be read.
class CapturedStdout {
public:
    CapturedStdout() : _file(tmpfile())
    {
        std::cout.flush();
        fflush(stdout);
        _saved = _file ? dup(STDOUT_FILENO) : -1;
        if (_saved >= 0)
            dup2(fileno(_file), STDOUT_FILENO);
    }
    ~CapturedStdout()
    {
        Restore();
        if (_file)
            fclose(_file);
    }
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;

    void Restore()
    {
        if (_saved < 0)
            return;
        std::cout.flush();
        fflush(stdout);
        dup2(_saved, STDOUT_FILENO);
        close(_saved);
        _saved = -1;
    }
    void CopyToStderr()
    {
        Restore();
        if (!_file)
            return;
        rewind(_file);
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof(buf), _file)) > 0;)
            fwrite(buf, 1, n, stderr);
    }

private:
    FILE* _file;
    int _saved;
};

int fail(const std::string& message)
{
    fprintf(stderr, "korvel-eval: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    EvalOptions options;
    if (argc < 2) {
        fputs(EvalOptions::Usage(), stdout);
        return 0;
    }
    if (!options.Parse(argc, argv)) {
        fprintf(stderr, "korvel-eval: %s\n(korvel-eval --help lists the options)\n", options.error.c_str());
        return 2;
    }
    if (options.help) {
        fputs(EvalOptions::Usage(), stdout);
        return 0;
    }

    EvalNetworks networks;
    CapturedStdout readerOutput;
    const bool loaded =
        options.resumeFile.empty() ? networks.FromOptions(options) : networks.FromStateFile(options.resumeFile);
    if (!loaded) {
        readerOutput.CopyToStderr();
        return fail(networks.error());
    }
    readerOutput.Restore();

    Alignment alignment;
    AlignmentReader reader(networks.holder());
    if (!reader.Read(options.mappingFile, alignment))
        return fail(reader.error());

    TruthGroups truth;
    const bool withTruth = !options.truthFile.empty();
    if (withTruth && !truth.Read(options.truthFile, networks.holder()))
        return fail(truth.error());

    const QualityReport report(networks.holder(), alignment, withTruth ? &truth : nullptr);
    if (options.tsv)
        report.PrintTSV(std::cout);
    else
        report.PrintTable(std::cout, options.mappingFile, options.truthFile);
    std::cout.flush();
    return std::cout ? 0 : 1;
}
