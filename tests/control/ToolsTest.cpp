/*
 * Runs parseUnsigned over a table of texts and checks both its result and what it leaves in the
 * output.
 */
#include <gtest/gtest.h>

#include "control/tools.h"

TEST(Tools, ParseUnsignedTakesOnlyWholeNonNegative32BitNumbers)
{
    const struct {
        const char* text;
        bool ok;
        unsigned value;
    } cases[] = {
        {"0", true, 0},          {"42", true, 42},      {"4294967295", true, 4294967295u},
        {"4294967296", false, 0}, {"-1", false, 0},     {"", false, 0},
        {"12abc", false, 0},     {"abc", false, 0},     {"99999999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        // A value no case yields, so a refused text that still wrote to the output would be
        // noticed.
        unsigned out = 7;
        EXPECT_EQ(parseUnsigned(c.text, out), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(out, c.ok ? c.value : 7u) << '"' << c.text << '"';
    }
}
