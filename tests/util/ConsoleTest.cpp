#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "util/Console.h"

namespace {

std::string contents(FILE* f)
{
    fflush(f);
    rewind(f);
    std::string text;
    char buf[256];
    for (size_t n; (n = fread(buf, 1, sizeof(buf), f)) > 0;)
        text.append(buf, n);
    return text;
}

// Each level goes where its route points; a level routed nowhere is dropped, and the default
// routes come back afterwards.
TEST(Console, LevelsFollowTheirRoutes)
{
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    ASSERT_TRUE(out && err);
    // Line-buffered as korvel's standard output: the signal path writes past the buffer.
    setvbuf(out, nullptr, _IOLBF, 0);
    Console::Route(Console::Level::Error, err);
    Console::Route(Console::Level::Warning, err);
    Console::Route(Console::Level::Info, out);
    Console::Route(Console::Level::Progress, nullptr);
    Console::Info("info %d\n", 1);
    Console::Warning("WARNING: %s\n", "two");
    Console::Write(Console::Level::Progress, "\r[bar]\r");
    Console::Error("ERROR: %s\n", std::string(600, 'x').c_str());  // longer than the formatting buffer
    Console::WriteFromSignal(Console::Level::Info, "from a handler\n");
    Console::ResetRoutes();
    EXPECT_EQ(contents(out), "info 1\nfrom a handler\n");
    EXPECT_EQ(contents(err), "WARNING: two\nERROR: " + std::string(600, 'x') + "\n");
    fclose(out);
    fclose(err);
}

TEST(Console, CaptureKeepsTheOrderAndTheLevels)
{
    Console::Capture capture;
    Console::Info("a");
    Console::Error("b");
    Console::Warning("c");
    Console::Write(Console::Level::Info, "d");
    EXPECT_EQ(capture.Text(), "abcd");
    EXPECT_EQ(capture.Text(Console::Level::Info), "ad");
    EXPECT_EQ(capture.Text(Console::Level::Error), "b");
    EXPECT_EQ(capture.Text(Console::Level::Warning), "c");
}

} // namespace
