#include "util/tools.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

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
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
}

bool splitString(const std::string& text, std::string& first, std::string& rest)
{
    const size_t blank = text.find(' ');
    if (blank == std::string::npos)
        return false;
    first = text.substr(0, blank);
    rest = text.substr(blank + 1);
    return true;
}

bool parseUnsigned(const char* text, unsigned& out)
{
    errno = 0;
    char* end = nullptr;
    const unsigned long v = strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || v > 0xFFFFFFFFul)
        return false;
    out = unsigned(v);
    return true;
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

unsigned GetNChooseK(unsigned n, unsigned k)
{
    if (k == 0)
        return 1;
    if (n < k)
        return 0;
    if (n == 0 || k == 1)
        return n;
    if (n == k)
        return 1;
    unsigned r = 1;
    for (unsigned i = n - k + 1; i <= n; ++i)
        r *= i;
    for (unsigned i = 1; i <= k; ++i)
        r /= i;
    return r;
}
