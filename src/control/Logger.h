#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

class ProgramState;

// Tab-separated statistics log of the best agent, appended every _interval iterations.
class Logger {
public:
    explicit Logger(const ProgramState& state) : _state(state) {}
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
    bool open(const std::string& file, bool append);
    void log();
    int close();

    FILE* _file = nullptr;
    uint32_t _linesSinceFlush = 0;
    uint32_t _interval = 1;
    const ProgramState& _state;
};
