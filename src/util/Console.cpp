/*
 * Formats messages and sends them, one at a time under a single mutex, to the stream of their
 * level or into a live capture. The printf-style calls meet in putFormatted, which hands the
 * finished text to put, while Write goes to put directly. Route keeps a second table of bare
 * descriptors in step with the streams, because WriteFromSignal may touch neither the mutex nor
 * stdio.
 */
#include "util/Console.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include <unistd.h>

namespace {

constexpr int LEVELS = 4;

std::mutex& lock()
{
    // Built on first use, so a message from another file's static constructor already finds a
    // working mutex.
    static std::mutex m;
    return m;
}

FILE* defaultRoute(Console::Level level)
{
    return level == Console::Level::Error || level == Console::Level::Warning ? stderr : stdout;
}

FILE* routes[LEVELS] = { stderr, stderr, stdout, stdout };
// The descriptors of the routes, for the signal handler (-1: nowhere).
volatile sig_atomic_t descriptors[LEVELS] = { STDERR_FILENO, STDERR_FILENO, STDOUT_FILENO, STDOUT_FILENO };
Console::Capture* capture = nullptr;

} // namespace

void Console::Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    putFormatted(Level::Error, format, args);
    va_end(args);
}

void Console::Warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    putFormatted(Level::Warning, format, args);
    va_end(args);
}

void Console::Info(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    putFormatted(Level::Info, format, args);
    va_end(args);
}

void Console::Write(Level level, const std::string& text)
{
    put(level, text.data(), text.size());
}

void Console::Route(Level level, FILE* stream)
{
    std::lock_guard<std::mutex> guard(lock());
    // What the old stream still buffers goes out before the switch, ahead of anything written to
    // the new one.
    if (FILE* old = routes[int(level)])
        fflush(old);
    routes[int(level)] = stream;
    descriptors[int(level)] = stream ? fileno(stream) : -1;
}

void Console::ResetRoutes()
{
    // Route takes the mutex for each level, so it must not be held here: std::mutex is not
    // recursive.
    for (Level level : { Level::Error, Level::Warning, Level::Info, Level::Progress })
        Route(level, defaultRoute(level));
}

void Console::WriteFromSignal(Level level, const char* text)
{
    const int fd = descriptors[int(level)];
    if (fd < 0)
        return;
    size_t n = strlen(text);
    while (n > 0) {
        // write may take only part of the text: of 10 bytes with 4 taken, text moves on by 4 and 6
        // remain.
        const ssize_t w = write(fd, text, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text += w;
        n -= size_t(w);
    }
}

void Console::putFormatted(Level level, const char* format, va_list args)
{
    char small[512];
    va_list again;
    // The first vsnprintf uses up args, so the copy for a second pass has to be taken before it.
    va_copy(again, args);
    const int n = vsnprintf(small, sizeof(small), format, args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // n excludes the terminator: 511 characters still fit in small, 512 would be cut and are
    // formatted again into a string of 513 bytes.
    if (size_t(n) < sizeof(small)) {
        put(level, small, size_t(n));
    } else {
        std::string text(size_t(n) + 1, '\0');
        vsnprintf(&text[0], text.size(), format, again);
        put(level, text.data(), size_t(n));
    }
    va_end(again);
}

void Console::put(Level level, const char* text, size_t length)
{
    std::lock_guard<std::mutex> guard(lock());
    if (capture) {
        capture->_parts.emplace_back(level, std::string(text, length));
        return;
    }
    FILE* stream = routes[int(level)];
    if (!stream)
        return;
    if (stream != stdout)
        fflush(stdout);
    fwrite(text, 1, length, stream);
    // Progress redraws in place and ends without a line break: show it now.
    if (level == Level::Progress)
        fflush(stream);
}

Console::Capture::Capture()
{
    std::lock_guard<std::mutex> guard(lock());
    capture = this;
}

Console::Capture::~Capture()
{
    std::lock_guard<std::mutex> guard(lock());
    capture = nullptr;
}

std::string Console::Capture::Text() const
{
    // Other threads may be appending to _parts through put, which holds the same mutex.
    std::lock_guard<std::mutex> guard(lock());
    std::string all;
    for (const auto& part : _parts)
        all += part.second;
    return all;
}

std::string Console::Capture::Text(Level level) const
{
    std::lock_guard<std::mutex> guard(lock());
    std::string text;
    for (const auto& part : _parts)
        if (part.first == level)
            text += part.second;
    return text;
}
