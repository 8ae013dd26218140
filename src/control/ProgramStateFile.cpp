/*
 * Writes a run's result files and its resumable state, and reads a state back by executing it line
 * by line. A save gathers the best agent and the run's figures once, hands them to one writer
 * function per result file, and then writes the state whatever became of those files. The state is
 * a sequence of command lines: the counters, the collected settings, the agents streamed straight
 * from the solver, then the closing commands. Loading replays those lines in file order, so the
 * order of writing is also the order in which the run is rebuilt.
 */
#include "control/ProgramState.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>

#include "control/ResultPrinter.h"
#include "control/SafeFileWriter.h"
#include "evolution/AlgoBase.h"
#include "util/Console.h"
#include "util/GzFileBuf.h"
#include "util/tools.h"

// The state file and the result files: writing them through temporaries, reading a state back.

bool ProgramState::SaveData()
{
    const UserSettings& s = _userSettings;
    // The time stamp is taken once, so the files of one save share a base name. With a save file
    // "out" the results are "out.tsv" and so on and the state is "out" itself; without one, the
    // state gets the suffix ".state", unless _stateFileName names it.
    const std::string base = s.saveFile.empty() ? s.resultPrefix + generateTimestampStr() : s.saveFile;
    bool written = true;
    if (_writesResults && _solver && !_solver->IsEmpty()) {
        // Holds references to the agent and the tables, not copies, so it is good only while the
        // solver keeps this best agent.
        const RunResults run{*_solver->getBestAgent(), _registry, _dataHolder, _userSettings, _iteration,
                             _runtimeSecsBefore + GetRunningTime()};
        // The &= does not short-circuit: a file that fails leaves the later ones to be written,
        // and the failure still reaches the return value.
        written &= writeResultFile(base + ".mmapping", "Writing resulting mapping to '%s' ...\n", run,
                                    ResultPrinter::AsList);
        written &= writeResultFile(base + ".edges", "Writing aligned edges results to '%s' ...\n", run,
                                    ResultPrinter::AlignedEdges);
        written &= writeResultFile(base + ".tsv", "Writing alignment table to '%s' ...\n", run, ResultPrinter::AsTable);
        if (s.edgeTable)
            written &= writeResultFile(base + ".edgetable.tsv", "Writing the aligned network to '%s' ...\n", run,
                                        ResultPrinter::EdgeTable);
        if (s.clusterOutput) {
            // Built once and captured by reference in both writers below; that works because
            // writeResultFile calls its writer before it returns.
            ResultPrinter::ClusterOutput clusters;
            ResultPrinter::BuildClusters(run, clusters);
            written &= writeResultFile(base + ".clusters.tsv", "Writing ortholog clusters to '%s' ...\n", run,
                                        [&](const RunResults& r, std::ostream& out) {
                                            ResultPrinter::Clusters(r, clusters, out);
                                        });
            if (s.edgeTable)
                written &= writeResultFile(base + ".clusters.edgetable.tsv",
                                            "Writing the network of the clusters to '%s' ...\n", run,
                                            [&](const RunResults& r, std::ostream& out) {
                                                ResultPrinter::ClusterEdgeTable(r, clusters, out);
                                            });
        }
    }
    // --no-save asks for no state file: its absence is no failure.
    const std::string state = !_stateFileName.empty() ? _stateFileName : s.saveFile.empty() ? base + ".state" : base;
    // SaveState stands first so that it runs even when a result file has failed.
    return (SaveState(state) || s.noSave) && written;
}

// The message is a printf format whose single %s takes the file name. The writer returns nothing,
// so success is judged by opening and committing alone.
bool ProgramState::writeResultFile(const std::string& name, const char* message, const RunResults& run,
                                    const std::function<void(const RunResults&, std::ostream&)>& writer)
{
    SafeFileWriter file(name);
    if (!file.open()) {
        Console::Error("Failed to open '%s' for writing!\n", name.c_str());
        return false;
    }
    Console::Info(message, name.c_str());
    writer(run, file.out());
    if (file.commit())
        return true;
    Console::Error("ERROR: Failed to write '%s' (%s); the previous file, if any, is kept.\n", name.c_str(),
                   file.error().c_str());
    return false;
}

// False covers saving being switched off, which prints nothing, as well as an empty name, a failed
// open and a failed commit.
bool ProgramState::SaveState(const std::string& file)
{
    if (_userSettings.noSave)
        return false;
    if (file.empty()) {
        Console::Error("ProgramState::Save() ERROR: No file name set!\n");
        return false;
    }
    // Every return from here on has to clear this flag again.
    _isSaving = 1;
    Console::Info("ProgramState: Saving state to '%s' ...\n", file.c_str());
    // Both lists are written out below; lines left from an earlier save would appear in the file
    // twice.
    _preCommands.clear();
    _postCommands.clear();
    _userSettings.serialize(*this);

    // The agents' mappings are nearly all of a state file's bytes; compressed they take less than half.
    SafeFileWriter writer(file, _userSettings.stateCompression != 0);
    if (!writer.open()) {
        Console::Error("ProgramState: FAILED to open file for writing: %s\n", file.c_str());
        _isSaving = 0;
        return false;
    }
    std::ostream& out = writer.out();
    out << CommandITERATIONS << ' ' << _iteration << '\n';
    // The total over all runs, as a whole number: 100 seconds before this start and 50 since then
    // are written as 150.
    out << CommandRUNTIMESECS << ' ' << uint32_t(_runtimeSecsBefore + GetRunningTime()) << '\n';
    for (const std::list<std::string>* section : {&_preCommands, &_manualList})
        for (const std::string& line : *section)
            out << line << '\n';
    // The population goes straight to the file: held as text first, it would need as much
    // memory again as the agents themselves on large networks.
    _saveOut = &out;
    if (_solver)
        _solver->serialize(*this);
    // The stream belongs to the local writer and ends with this function, so the pointer must not
    // outlive it.
    _saveOut = nullptr;
    // These come after the agents because loading executes lines in order, and they may rely on
    // the population being there.
    for (const std::string& line : _postCommands)
        out << line << '\n';
    const bool ok = writer.commit();
    _isSaving = 0;
    if (!ok) {
        Console::Error(
            "ProgramState: FAILED to write state file '%s' (%s); the previous state file, if any, is kept.\n",
            file.c_str(), writer.error().c_str());
        return false;
    }
    Console::Info("State saved.\n");
    return true;
}

// True only when every line was executed and the file was read to its end. Nothing is rolled back
// on failure: the lines before the failing one have already taken effect.
bool ProgramState::Load(const std::string& file)
{
    if (file.empty()) {
        Console::Info("ProgrmState: No state file specified, starting fresh.\n");
        return false;
    }
    // A compressed state file is read as the text it holds.
    GzFileBuf buf;
    if (!buf.open(file)) {
        // errno is examined before anything is printed, as printing may change it.
        if (errno == ENOENT)
            Console::Warning("ProgramState: State file not found: %s\n", file.c_str());
        else
            Console::Error("ProgramState: Cannot open state file %s: %s\n", file.c_str(), strerror(errno));
        return false;
    }
    std::istream in(&buf);
    Console::Info("ProgramState: Loading state '%s'\n", file.c_str());
    std::string line;
    unsigned lineNo = 0;
    bool failed = false;
    // getline ends the loop in the same way at the end of the file and at a read error;
    // buf.failed() below tells the two apart.
    while (!failed && std::getline(in, line)) {
        chompNewline(line);
        // Editors on some systems start a text file with a byte-order mark.
        if (lineNo == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        // Counts from 1, so that 0 can mean that no line is being loaded.
        _loadLine = ++lineNo;
        if (!execOneLine(line)) {
            Console::Error("ProgramState: Failed to exec \"%s\" (line %u)\n", line.c_str(), lineNo);
            failed = true;
        }
    }
    _loadLine = 0;
    const bool readError = buf.failed();
    // Copied now because the messages below could overwrite errno; if it was 0, the message falls
    // back to EIO.
    const int readErrno = errno;
    // A state read only in part must not be resumed (and later saved over the complete file).
    if (failed) {
        Console::Error("ProgramState: State file %s stops at line %u; it is not resumed\n", file.c_str(), lineNo);
        return false;
    }
    if (readError) {
        Console::Error("ProgramState: Read error in state file %s after line %u: %s\n", file.c_str(), lineNo,
                       strerror(readErrno ? readErrno : EIO));
        return false;
    }
    return true;
}
