/*
 * Checks the small helpers of util/tools.h one by one against fixed inputs: number parsing,
 * binomials, pair numbering, text splitting and the checksum. Where a helper reports failure, the
 * tests also check that its outputs keep their earlier values.
 */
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
        {"+5", false, 0},        {" 5", false, 0},      {"5 ", false, 0},
    };
    for (const auto& c : cases) {
        // The 7 is a marker that must survive each rejected text.
        unsigned out = 7;
        EXPECT_EQ(parseUnsigned(c.text, out), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(out, c.ok ? c.value : 7u) << '"' << c.text << '"';
    }
    // A field inside a longer text.
    const char* line = "17 x";
    // The end pointer is exclusive: line + 2 stops before the blank, and an empty range is
    // refused.
    unsigned out = 0;
    EXPECT_TRUE(parseUnsigned(line, line + 2, out));
    EXPECT_EQ(out, 17u);
    EXPECT_FALSE(parseUnsigned(line, line, out));
}

TEST(Tools, BinomialIsExactWhereverTheResultFits)
{
    struct Case {
        unsigned n, k, expected;
    };
    // k greater than n gives 0. 34 over 17 still fits 32 bits, although a running product on the
    // way to it may not, so the intermediate arithmetic needs more room.
    for (const Case& c : {Case{4, 2, 6}, Case{3, 5, 0}, Case{5, 0, 1}, Case{0, 0, 1}, Case{7, 1, 7}, Case{7, 7, 1},
                          Case{31, 15, 300540195u}, Case{34, 17, 2333606220u}})
        EXPECT_EQ(binomial(c.n, c.k), c.expected) << c.n << " over " << c.k;
}

TEST(Tools, PairIndexNumbersThePairsInOrder)
{
    // Pairs with i < j are numbered row by row from 0. For n = 4, (0,1), (0,2), (0,3) get 0 to 2
    // and (1,2), (1,3), (2,3) get 3 to 5.
    for (unsigned n = 2; n <= 6; ++n) {
        unsigned next = 0;
        for (unsigned i = 0; i < n; ++i)
            for (unsigned j = i + 1; j < n; ++j)
                EXPECT_EQ(pairIndex(i, j, n), next++) << i << "," << j << " of " << n;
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

    // The whole trailing run of carriage returns and newlines goes, but a newline inside the text
    // stays.
    std::string line = "x\r\n\r\n";
    chompNewline(line);
    EXPECT_EQ(line, "x");
    line = "a\nb\r";
    chompNewline(line);
    EXPECT_EQ(line, "a\nb");

    // The split is at the first blank, which is dropped. Without one both outputs stay untouched,
    // while a trailing blank counts as success with an empty rest.
    std::string first = "keep", rest = "keep";
    EXPECT_FALSE(splitString("noblank", first, rest));
    EXPECT_EQ(first + rest, "keepkeep");
    EXPECT_TRUE(splitString("V a b", first, rest));
    EXPECT_EQ(first, "V");
    EXPECT_EQ(rest, "a b");
    EXPECT_TRUE(splitString("V ", first, rest));
    EXPECT_EQ(rest, "");

    std::vector<std::string> fields{"keep"};
    // Each of the three fields must be ended by a blank, and this text has just two. In the next
    // call the doubled blank yields an empty third field.
    EXPECT_FALSE(splitFields("SEQSIM 0 1", 3, fields, rest));
    EXPECT_EQ(fields, std::vector<std::string>{"keep"});
    EXPECT_TRUE(splitFields("0 1  a b", 3, fields, rest));
    EXPECT_EQ(fields, (std::vector<std::string>{"0", "1", ""}));
    EXPECT_EQ(rest, "a b");

    std::string mixed = "UnDirected";
    strToLower(mixed);
    EXPECT_EQ(mixed, "undirected");

    EXPECT_EQ(generateTimestampStr().size(), 19u);
    // RFC 1950 test vector, also when fed in two pieces.
    EXPECT_EQ(adler32Update(1, "Wikipedia", 9), 0x11E60398u);
    EXPECT_EQ(adler32Update(adler32Update(1, "Wiki", 4), "pedia", 5), 0x11E60398u);
}
