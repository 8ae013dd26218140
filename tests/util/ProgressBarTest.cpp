/*
 * Checks the exact text a ProgressBar prints, captured from the console. Each bar lives in an
 * inner block so that the newline written when it goes out of scope is captured too.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/Console.h"
#include "util/ProgressBar.h"

namespace {

// Builds one expected redraw, 50 cells wide; fill must not exceed 50, or the unsigned subtraction
// wraps.
std::string bar(unsigned fill, const char* counts)
{
    return "\r[" + std::string(fill, '=') + std::string(50 - fill, ' ') + "] " + counts + "\r";
}

} // namespace

TEST(ProgressBar, RedrawsOnlyWhenThePercentageChanges)
{
    korvel_test::startCapture();
    {
        ProgressBar p(3);
        p.Step();
        p.Step();
        p.Step();
        p.Step();       // beyond the total: stays at 100 %, no redraw
        p.Step(true);   // forced redraw shows the growing count
    }
    const std::string out = korvel_test::stopCapture();
    EXPECT_EQ(out, bar(0, "  0% (0/3)") + bar(16, " 33% (1/3)") + bar(33, " 66% (2/3)") +
                       bar(50, "100% (3/3)") + bar(50, "100% (5/3)") + "\n");
}

TEST(ProgressBar, ZeroTotalStaysAtZeroPercent)
{
    korvel_test::startCapture();
    {
        ProgressBar p(0);
        p.Step();
        p.Step(true);
    }
    EXPECT_EQ(korvel_test::stopCapture(), bar(0, "  0% (0/0)") + bar(0, "  0% (2/0)") + "\n");
}

TEST(ProgressBar, LargeTotalsDoNotWrap)
{
    korvel_test::startCapture();
    {
        ProgressBar p(100000000u);
        // Set directly to avoid stepping that far. 99999999 * 100 exceeds 32 bits; a wrapped
        // product would give 14 % instead of 99 %.
        p._done = 99999999u;
        p.Update();
    }
    const std::string out = korvel_test::stopCapture();
    EXPECT_NE(out.find(" 99% (99999999/100000000)"), std::string::npos) << out;
}
