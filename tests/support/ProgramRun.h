#pragma once
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/ScratchDir.h"

// Runs the built korvel binary (or another of the built tools) as a child process and collects
// what it printed.
namespace korvel_test {

// A signal sent delayMs after standard output shows `after` (searched behind the text that
// fired the previous signal; an empty text fires at once). Signal 0 only marks the place.
struct SignalAt {
    std::string after;
    int signal;
    unsigned delayMs = 0;
};

struct RunOptions {
    // The program to run: korvel, or another of the built tools (KORVEL_GEN_BINARY, ...).
    std::string binary = KORVEL_BINARY;
    // Working directory of the child (the scratch directory of the test).
    std::string cwd;
    // Sent in the order listed.
    std::vector<SignalAt> signalsOn;
    // The child is killed (SIGKILL) when it runs longer; timedOut is then set.
    unsigned timeoutSeconds = 240;
};

struct RunResult {
    int status = -1;      // exit status when the child exited normally
    int termSignal = 0;   // signal that ended the child, or 0
    bool timedOut = false;
    std::string out;
    std::string err;
};

RunResult runKorvel(const std::vector<std::string>& args, const RunOptions& options);
// Shorthand: run in cwd without signals.
RunResult runKorvel(const std::vector<std::string>& args, const std::string& cwd);

// The output without the lines of the thread pool, whose workers print concurrently with
// the main thread.
std::string withoutPoolLines(const std::string& out);
// runKorvel with withoutPoolLines applied to the output, for tests that compare it.
RunResult run(const std::vector<std::string>& args, const RunOptions& options);
RunResult run(const std::vector<std::string>& args, const std::string& cwd);
// Non-overlapping occurrences of what in text.
size_t countOf(const std::string& text, const std::string& what);

// Runs binary with args inside dir.
RunResult runTool(const std::string& binary, const std::vector<std::string>& args, const ScratchDir& dir);

} // namespace korvel_test
