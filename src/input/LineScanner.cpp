/*
 * Moves one pointer through the line up to its closing zero: a Next call skips blanks, takes the
 * characters up to the following blank and leaves the pointer behind them.
 */
#include "input/LineScanner.h"

#include <cctype>

#include "util/NumberText.h"
#include "util/tools.h"

static bool isBlank(char c)
{
    // Without the cast a byte above 127 could reach isspace as a negative value, which is
    // undefined.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

void LineScanner::skipBlanks()
{
    while (*_p != '\0' && isBlank(*_p))
        ++_p;
}

const char* LineScanner::fieldEnd() const
{
    const char* e = _p;
    while (*e != '\0' && !isBlank(*e))
        ++e;
    return e;
}

bool LineScanner::AtEnd()
{
    skipBlanks();
    return *_p == '\0';
}

bool LineScanner::Next(std::string& field)
{
    if (AtEnd())
        return false;
    const char* e = fieldEnd();
    field.assign(_p, e);
    _p = e;
    return true;
}

bool LineScanner::NextUnsigned(unsigned& value)
{
    if (AtEnd())
        return false;
    const char* e = fieldEnd();
    const bool ok = parseUnsigned(_p, e, value);
    _p = e;
    return ok;
}

bool LineScanner::NextDouble(double& value)
{
    if (AtEnd())
        return false;
    const char* e = fieldEnd();
    // "+1.5" is handed over as "1.5".
    const char* b = *_p == '+' ? _p + 1 : _p;
    _p = e;
    return parseFiniteReal(std::string_view(b, size_t(e - b)), value);
}
