#include <gtest/gtest.h>

#include "util/tools.h"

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
        unsigned out = 7;
        EXPECT_EQ(parseUnsigned(c.text, out), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(out, c.ok ? c.value : 7u) << '"' << c.text << '"';
    }
}

TEST(Tools, TextHelpers)
{
    const struct {
        const char* raw;
        const char* fixed;
    } names[] = {{"abc|def", "abc"}, {"|abc", ""}, {"abc", "abc"}, {"a|b|c", "a"}, {"", ""}};
    for (const auto& c : names) {
        std::string name = c.raw;
        fixProteinName(name);
        EXPECT_EQ(name, c.fixed) << c.raw;
    }

    std::string line = "x\r\n\r\n";
    chompNewline(line);
    EXPECT_EQ(line, "x");
    line = "a\nb\r";
    chompNewline(line);
    EXPECT_EQ(line, "a\nb");

    std::string first = "keep", rest = "keep";
    EXPECT_FALSE(splitString("noblank", first, rest));
    EXPECT_EQ(first + rest, "keepkeep");
    EXPECT_TRUE(splitString("V a b", first, rest));
    EXPECT_EQ(first, "V");
    EXPECT_EQ(rest, "a b");
    EXPECT_TRUE(splitString("V ", first, rest));
    EXPECT_EQ(rest, "");

    std::string mixed = "UnDirected";
    strToLower(mixed);
    EXPECT_EQ(mixed, "undirected");

    EXPECT_EQ(generateTimestampStr().size(), 19u);
    // RFC 1950 test vector, also when fed in two pieces.
    EXPECT_EQ(adler32Update(1, "Wikipedia", 9), 0x11E60398u);
    EXPECT_EQ(adler32Update(adler32Update(1, "Wiki", 4), "pedia", 5), 0x11E60398u);
}
