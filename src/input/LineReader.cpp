#include "input/LineReader.h"

#include <cstdio>

#include "util/Console.h"
#include "util/tools.h"

LineReader::LineReader(const char* reader, const std::string& file)
    : _in(&_buf), _open(_buf.open(file)), _reader(reader), _file(file)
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

bool LineReader::endedCleanly()
{
    if (!_buf.failed())
        return true;
    Console::Error("%s ERROR: %s is damaged after line %u (a broken compressed file?)\n", _reader, _file.c_str(), _lineNo);
    return false;
}
