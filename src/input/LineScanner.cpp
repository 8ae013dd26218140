#include "input/LineScanner.h"

#include <cctype>
#include <cstdlib>

static bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

void LineScanner::_SkipBlanks()
{
    while (*_p != '\0' && isBlank(*_p))
        ++_p;
}

const char* LineScanner::_FieldEnd() const
{
    const char* e = _p;
    while (*e != '\0' && !isBlank(*e))
        ++e;
    return e;
}

bool LineScanner::AtEnd()
{
    _SkipBlanks();
    return *_p == '\0';
}

bool LineScanner::Next(std::string& field)
{
    if (AtEnd())
        return false;
    const char* e = _FieldEnd();
    field.assign(_p, e);
    _p = e;
    return true;
}

bool LineScanner::ParseUnsigned64(const char* begin, const char* end, uint64_t& value)
{
    if (begin == end)
        return false;
    uint64_t v = 0;
    for (const char* c = begin; c != end; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        const unsigned digit = unsigned(*c - '0');
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

bool LineScanner::ParseUnsigned(const char* begin, const char* end, unsigned& value)
{
    uint64_t v = 0;
    if (!ParseUnsigned64(begin, end, v) || v > 0xFFFFFFFFull)
        return false;
    value = unsigned(v);
    return true;
}

bool LineScanner::NextUnsigned(unsigned& value)
{
    if (AtEnd())
        return false;
    const char* e = _FieldEnd();
    const bool ok = ParseUnsigned(_p, e, value);
    _p = e;
    return ok;
}

bool LineScanner::NextUnsigned64(uint64_t& value)
{
    if (AtEnd())
        return false;
    const char* e = _FieldEnd();
    const bool ok = ParseUnsigned64(_p, e, value);
    _p = e;
    return ok;
}

bool LineScanner::NextDouble(double& value)
{
    if (AtEnd())
        return false;
    const char* e = _FieldEnd();
    char* stop = nullptr;
    const double v = std::strtod(_p, &stop);
    const bool ok = stop == e;
    _p = e;
    if (!ok)
        return false;
    value = v;
    return true;
}
