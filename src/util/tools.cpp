/*
 * Stateless helpers for text, numbers and checksums. The splitters and parsers report failure
 * through their return value and write their outputs only once the input has been accepted, so a
 * caller keeps its old values on false. The narrower forms delegate: splitString to splitFields,
 * and both parseUnsigned overloads end in parseUnsigned64, which does the digit and overflow
 * checks.
 */
#include "util/tools.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include <zlib.h>

std::string generateTimestampStr()
{
    const time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char buf[64];
    snprintf(buf, sizeof(buf), "%04d-%02d-%02d_%02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

bool isNameWord(std::string_view name)
{
    if (name.empty())
        return false;
    // Without the cast, bytes from 0x80 up, such as those of UTF-8 letters, would be negative
    // where char is signed and be refused.
    for (const char c : name)
        if ((unsigned char)c <= 0x20 || c == 0x7F)
            return false;
    return true;
}

void fixProteinName(std::string& name)
{
    const size_t bar = name.find('|');
    if (bar != std::string::npos)
        name.erase(bar);
}

void chompNewline(std::string& line)
{
    size_t n = line.size();
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n'))
        --n;
    line.resize(n);
}

void strToLower(std::string& text)
{
    // tolower is undefined for negative values other than EOF, hence the inner cast.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
}

bool splitFields(const std::string& text, unsigned count, std::vector<std::string>& fields, std::string& rest)
{
    std::vector<std::string> found;
    size_t pos = 0;
    for (unsigned i = 0; i < count; ++i) {
        // Two blanks in a row yield an empty field: "a", two blanks, "b" with count 2 gives "a"
        // and "", and rest "b".
        const size_t blank = text.find(' ', pos);
        if (blank == std::string::npos)
            return false;
        found.push_back(text.substr(pos, blank - pos));
        pos = blank + 1;
    }
    fields.swap(found);
    rest = text.substr(pos);
    return true;
}

bool splitString(const std::string& text, std::string& first, std::string& rest)
{
    std::vector<std::string> fields;
    if (!splitFields(text, 1, fields, rest))
        return false;
    first = std::move(fields[0]);
    return true;
}

bool parseUnsigned64(const char* begin, const char* end, uint64_t& out)
{
    if (begin == end)
        return false;
    uint64_t v = 0;
    for (const char* c = begin; c != end; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        const unsigned digit = unsigned(*c - '0');
        // Checked before multiplying, since v * 10 + digit would wrap silently. With v at
        // 1844674407370955161 a digit 5 passes and reaches UINT64_MAX, while a 6 is refused.
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    out = v;
    return true;
}

bool parseUnsigned(const char* begin, const char* end, unsigned& out)
{
    uint64_t v = 0;
    if (!parseUnsigned64(begin, end, v) || v > 0xFFFFFFFFull)
        return false;
    out = unsigned(v);
    return true;
}

bool parseUnsigned(const char* text, unsigned& out)
{
    return parseUnsigned(text, text + strlen(text), out);
}

uint32_t adler32Update(uint32_t adler, const void* data, size_t len)
{
    const Bytef* p = static_cast<const Bytef*>(data);
    // zlib takes 32-bit lengths; feed large buffers in chunks.
    while (len > 0) {
        const uInt chunk = len > 0x40000000u ? 0x40000000u : uInt(len);
        adler = uint32_t(adler32(adler, p, chunk));
        p += chunk;
        len -= chunk;
    }
    return adler;
}

std::string numberOrNA(double value, const char* format)
{
    if (std::isnan(value))
        return "NA";
    char text[64];
    snprintf(text, sizeof(text), format, value);
    return text;
}

unsigned binomial(unsigned n, unsigned k)
{
    if (k > n)
        return 0;
    uint64_t r = 1;
    // Multiplying before dividing keeps the division exact: for n = 5 and k = 2, r goes from 1 to
    // 5, then 5 * 4 / 2 = 10.
    for (unsigned t = 0; t < k; ++t)
        r = r * (n - t) / (t + 1);
    return unsigned(r);
}
