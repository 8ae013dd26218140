#pragma once
// Console output of the code under test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace korvel_test {

// Runs f with standard output captured and returns what it printed.
template <typename F>
std::string captured(F&& f)
{
    fflush(stdout);
    ::testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

// Captures standard output for its lifetime (released also when an assertion returns early).
struct QuietStdout {
    QuietStdout()
    {
        fflush(stdout);
        ::testing::internal::CaptureStdout();
    }
    ~QuietStdout()
    {
        fflush(stdout);
        ::testing::internal::GetCapturedStdout();
    }
};

// Console output without the progress bar's redraws ("\r[...] n% (a/b)\r" plus its final line feed).
std::string withoutProgressBars(const std::string& text);

} // namespace korvel_test
