#pragma once
#include <cstdint>
#include <cstdio>

// One-line console bar redrawn in place: "\r[====    ] nnn% (done/total)\r", on standard output
// unless another stream is given (a tool whose standard output is its result draws on stderr).
class ProgressBar {
public:
    explicit ProgressBar(uint32_t total, FILE* out = stdout);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    void Step(bool force = false);
    void Update(bool force = false);
    void Print();

    uint32_t _total;
    uint32_t _done = 0;
    uint32_t _percent = 0;
    uint32_t _lastPercent = 0;
    FILE* _out;
};
