#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Local time as "YYYY-MM-DD_hh-mm-ss".
std::string generateTimestampStr();
// The value as printf writes it in the format (one double conversion), or "NA" when it is not a
// number: a measure of nothing to measure, such as the edge correctness of a pair with a network
// without edges (0/0).
std::string numberOrNA(double value, const char* format);
// A name that a table field, a blank-separated line and a console line can all hold: not empty,
// no byte below 0x21 (blanks, tabs, line ends, NUL and the other control characters) and no DEL.
bool isNameWord(std::string_view name);
// Cuts the name at its first '|'.
void fixProteinName(std::string& name);
// Removes trailing CR and LF characters.
void chompNewline(std::string& line);
void strToLower(std::string& text);
// Splits off count leading fields, each ended by one blank; rest is what follows the last.
// False (outputs untouched) when the text has fewer blanks.
bool splitFields(const std::string& text, unsigned count, std::vector<std::string>& fields, std::string& rest);
// splitFields for one field: splits at the first blank.
bool splitString(const std::string& text, std::string& first, std::string& rest);
// The text [begin, end) as a base-10 number that fits 32 bits: digits only, no sign, no blank.
// False (out untouched) otherwise.
bool parseUnsigned(const char* begin, const char* end, unsigned& out);
// The same in 64-bit unsigned range.
bool parseUnsigned64(const char* begin, const char* end, uint64_t& out);
// The same for a whole NUL-terminated text.
bool parseUnsigned(const char* text, unsigned& out);
// Adler-32 (RFC 1950) continued from adler (start with 1).
uint32_t adler32Update(uint32_t adler, const void* data, size_t len);
// Binomial coefficient (n over k), exact wherever the result fits 32 bits: every partial
// product is itself a binomial coefficient.
unsigned binomial(unsigned n, unsigned k);
// Place of the pair of groups (i, j), i < j, among the n * (n - 1) / 2 pairs of n groups.
inline unsigned pairIndex(unsigned i, unsigned j, unsigned n)
{
    return i * (2 * n - i - 1) / 2 + (j - i - 1);
}
