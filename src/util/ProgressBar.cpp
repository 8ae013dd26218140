#include "util/ProgressBar.h"

#include <cstdio>

ProgressBar::ProgressBar(uint32_t total, FILE* out) : _total(total), _out(out)
{
    Print();
}

ProgressBar::~ProgressBar()
{
    fputc('\n', _out);
    fflush(_out);
}

void ProgressBar::Step(bool force)
{
    ++_done;
    Update(force);
}

void ProgressBar::Update(bool force)
{
    if (_total == 0) {
        _percent = 0;
    } else {
        const uint64_t p = uint64_t(_done) * 100u / _total;
        _percent = p > 100 ? 100 : uint32_t(p);
    }
    if (force || _percent != _lastPercent)
        Print();
}

void ProgressBar::Print()
{
    char bar[51];
    const uint32_t fill = _percent / 2;
    for (uint32_t i = 0; i < 50; ++i)
        bar[i] = i < fill ? '=' : ' ';
    bar[50] = '\0';
    fprintf(_out, "\r[%s] %3u%% (%u/%u)\r", bar, _percent, _done, _total);
    fflush(_out);
    _lastPercent = _percent;
}
