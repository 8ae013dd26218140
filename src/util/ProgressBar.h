#pragma once
#include <cstdint>
#include <mutex>

// One-line console bar redrawn in place: "\r[====    ] nnn% (done/total)\r", written at the
// console's progress level (standard output unless the program routes it elsewhere). Step and
// Update may be called by several threads at once.
class ProgressBar {
public:
    explicit ProgressBar(uint32_t total);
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

private:
    void update(bool force);
    std::mutex _lock;
};
