#include "input/LineReader.h"

#include <cstdio>

#include "util/Console.h"
#include "util/tools.h"

LineReader::LineReader(const char* reader, const std::string& file) : _in(file), _open(bool(_in))
{
    if (!_open)
        Console::Error("%s ERROR: File not found: %s\n", reader, file.c_str());
}

bool LineReader::next(std::string& line)
{
    if (!std::getline(_in, line))
        return false;
    ++_lineNo;
    chompNewline(line);
    return true;
}
