#pragma once
#include <cstdint>
#include <string_view>

// Whole-field number parsing: a text is taken only when all of it is one number, with no blank,
// sign or text before or after it; anything else leaves out untouched and returns false.

// Decimal digits only, within 64 bits.
bool parseWholeCount(std::string_view text, uint64_t& out);
// An optional '-' and decimal digits, within 64 bits.
bool parseWholeInteger(std::string_view text, int64_t& out);
// A finite decimal number (fixed or with an exponent); inf, nan, hexadecimal and values beyond the
// type's range are refused.
bool parseFiniteReal(std::string_view text, double& out);
bool parseFiniteReal(std::string_view text, float& out);
