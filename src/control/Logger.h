#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

class MatchingAgent;

// Tab-separated statistics log of the best agent, appended every _interval iterations.
class Logger {
public:
    Logger() = default;
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
    // Opens the log and writes its header for the pairs of groupCount groups; a line is then
    // due every interval iterations (every one for 0).
    bool open(const std::string& file, bool append, unsigned groupCount, unsigned interval);
    bool due(uint32_t iteration) const { return _file && iteration % _interval == 0; }
    // Appends the line of a due iteration; seconds is the running time of the whole state.
    void log(uint32_t iteration, uint32_t seconds, const MatchingAgent& best);
    int close();

    FILE* _file = nullptr;
    uint32_t _interval = 1;
};
