#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// The one way to the console. Every message has a level; errors and warnings go to standard
// error, information and progress to standard output, unless a program routes a level elsewhere
// (a tool whose standard output is its result sends information nowhere and progress to standard
// error). Writing is serialised, so lines of worker threads never interleave; a message to
// standard error first flushes standard output, so that both keep their order in a shared pipe.
class Console {
public:
    enum class Level { Error, Warning, Info, Progress };

    static void Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void Warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void Info(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The text as it is (a progress bar's redraw, a prepared block).
    static void Write(Level level, const std::string& text);
    // Sends a level to stream (stdout or stderr), or nowhere for nullptr.
    static void Route(Level level, FILE* stream);
    // The default routes again.
    static void ResetRoutes();
    // For a signal handler: write(2) on the level's descriptor, without lock or stdio.
    static void WriteFromSignal(Level level, const char* text);

    // While it lives, every message is collected here, with its level, instead of being written
    // (routes are ignored). One at a time.
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        // Everything collected, in order.
        std::string Text() const;
        // What was collected at one level, in order.
        std::string Text(Level level) const;

    private:
        friend class Console;
        std::vector<std::pair<Level, std::string>> _parts;
    };

private:
    static void put(Level level, const char* text, size_t length);
    static void putFormatted(Level level, const char* format, va_list args);
};
