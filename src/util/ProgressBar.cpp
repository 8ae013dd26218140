/*
 * Counts steps and redraws when the whole percentage changes or the caller forces it. Step and
 * Update lock before sharing update(), whereas Print itself takes no lock.
 */
#include "util/ProgressBar.h"

#include <cstdio>

#include "util/Console.h"

ProgressBar::ProgressBar(uint32_t total) : _total(total)
{
    Print();
}

ProgressBar::~ProgressBar()
{
    Console::Write(Console::Level::Progress, "\n");
}

void ProgressBar::Step(bool force)
{
    std::lock_guard<std::mutex> guard(_lock);
    ++_done;
    update(force);
}

void ProgressBar::Update(bool force)
{
    std::lock_guard<std::mutex> guard(_lock);
    update(force);
}

void ProgressBar::update(bool force)
{
    if (_total == 0) {
        _percent = 0;
    } else {
        // In 32 bits the product would wrap from 42949673 steps on.
        const uint64_t p = uint64_t(_done) * 100u / _total;
        _percent = p > 100 ? 100 : uint32_t(p);
    }
    if (force || _percent != _lastPercent)
        Print();
}

void ProgressBar::Print()
{
    char bar[51];
    // Each character stands for two percent: 37% draws 18 signs.
    const uint32_t fill = _percent / 2;
    for (uint32_t i = 0; i < 50; ++i)
        bar[i] = i < fill ? '=' : ' ';
    bar[50] = '\0';
    char line[96];
    snprintf(line, sizeof(line), "\r[%s] %3u%% (%u/%u)\r", bar, _percent, _done, _total);
    Console::Write(Console::Level::Progress, line);
    _lastPercent = _percent;
}
