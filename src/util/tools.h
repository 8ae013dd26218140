#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Local time as "YYYY-MM-DD_hh-mm-ss".
std::string generateTimestampStr();
// Cuts the name at its first '|'.
void fixProteinName(std::string& name);
// Removes trailing CR and LF characters.
void chompNewline(std::string& line);
void strToLower(std::string& text);
// Splits at the first blank; false (outputs untouched) when there is none.
bool splitString(const std::string& text, std::string& first, std::string& rest);
// The whole text as a base-10 number that fits 32 bits: no minus sign, nothing after the
// digits. False (out untouched) otherwise.
bool parseUnsigned(const char* text, unsigned& out);
// Adler-32 (RFC 1950) continued from adler (start with 1).
uint32_t adler32Update(uint32_t adler, const void* data, size_t len);
// Binomial coefficient (n over k) in unsigned 32-bit arithmetic.
unsigned GetNChooseK(unsigned n, unsigned k);
