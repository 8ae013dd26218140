/*
 * Starts a program with fork and execv, collects both its output streams through pipes in a single
 * poll loop, and reaps it for its exit status. The same loop sends the scheduled signals and
 * enforces the time limit, so no helper thread is needed. The other ways to run a program only
 * fill in the options or filter the output, and all end in that one function.
 */
#include "support/ProgramRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvel_test {

RunResult runKorvel(const std::vector<std::string>& args, const std::string& cwd)
{
    RunOptions options;
    options.cwd = cwd;
    return runKorvel(args, options);
}

RunResult runKorvel(const std::vector<std::string>& args, const RunOptions& options)
{
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        // _exit leaves the exit handlers and buffered output copied from the parent alone. Status
        // 127 stands for a failed chdir as well as a failed execv.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
            _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(options.binary.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(options.binary.c_str(), argv.data());
        _exit(127);
    }
    // The parent must give up its write ends, or read would never report end of file and the loop
    // below would not end when the child does.
    close(outPipe[1]);
    close(errPipe[1]);

    RunResult result;
    using Clock = std::chrono::steady_clock;
    size_t nextSignal = 0;
    size_t searchFrom = 0;
    bool armed = false;  // the next signal's text was seen; it goes at fireAt
    Clock::time_point fireAt;
    const auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        // One pass can send several signals, when their texts have already arrived and their
        // delays are over.
        while (nextSignal < options.signalsOn.size()) {
            const SignalAt& s = options.signalsOn[nextSignal];
            if (!armed) {
                const size_t at = result.out.find(s.after, searchFrom);
                if (at == std::string::npos) {
                    // The text may arrive split over two reads, so the next search starts its
                    // length before the end: with 100 bytes read and a text of 8, at 92.
                    searchFrom = result.out.size() > s.after.size() ? result.out.size() - s.after.size() : 0;
                    break;
                }
                searchFrom = at + s.after.size();
                armed = true;
                fireAt = Clock::now() + std::chrono::milliseconds(s.delayMs);
            }
            if (Clock::now() < fireAt)
                break;
            // The child is reaped only after the loop, so pid still names it even if it has
            // already exited.
            kill(pid, s.signal);
            armed = false;
            ++nextSignal;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        // A silent child wakes nobody, so the wait is cut to the earliest of one second, the
        // deadline and a pending fireAt.
        auto wake = std::min(deadline, now + std::chrono::seconds(1));
        if (armed)
            wake = std::min(wake, fireAt);
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
        const int r = poll(fds, 2, int(waitMs));
        if (r < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read like data, because the pipe can still hold bytes; only a read of 0
            // marks its end. poll skips entries whose descriptor is negative.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[65536];
            const ssize_t n = read(fds[i].fd, buf, sizeof(buf));
            if (n > 0) {
                sinks[i]->append(buf, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Pipes are still open here after a timeout or a failed poll.
    for (pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A child ended by a signal keeps status -1 and reports the signal in termSignal, SIGKILL
    // after the timeout kill.
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus))
        result.termSignal = WTERMSIG(wstatus);
    return result;
}

std::string withoutPoolLines(const std::string& out)
{
    std::string kept;
    // rfind from position 0 matches at the start of the line only. Each kept line gets a line
    // feed, even a last one that had none.
    for (const std::string& line : splitLines(out))
        if (line.rfind("Worker thread #", 0) != 0 && line.rfind("ThreadPool", 0) != 0)
            kept += line + "\n";
    return kept;
}

RunResult run(const std::vector<std::string>& args, const RunOptions& options)
{
    RunResult r = runKorvel(args, options);
    r.out = withoutPoolLines(r.out);
    return r;
}

RunResult run(const std::vector<std::string>& args, const std::string& cwd)
{
    RunOptions options;
    options.cwd = cwd;
    return run(args, options);
}

size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search resumes behind each match, so "aa" occurs twice in "aaaa". what must not be
    // empty, or the search would not move on.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

RunResult runTool(const std::string& binary, const std::vector<std::string>& args, const ScratchDir& dir)
{
    RunOptions options;
    options.binary = binary;
    options.cwd = dir.path();
    return runKorvel(args, options);
}

} // namespace korvel_test
