#pragma once
// Console output of the code under test, collected from the console sink (every level, in order).
#include <string>

#include "util/Console.h"

namespace korvel_test {

// Runs f with the console collected and returns what it printed.
template <typename F>
std::string captured(F&& f)
{
    Console::Capture capture;
    f();
    return capture.Text();
}

// Collects the console from now until stopCapture(), which returns what was printed.
void startCapture();
std::string stopCapture();

// Keeps the console quiet for its lifetime (also when an assertion returns early).
struct QuietStdout {
    Console::Capture capture;
};

// Console output without the progress bar's redraws ("\r[...] n% (a/b)\r" plus its final line feed).
std::string withoutProgressBars(const std::string& text);

} // namespace korvel_test
