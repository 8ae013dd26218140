/*
 * Hands out a text file line by line and counts the lines so that messages can name them. next()
 * returns false both at the end and on a refused line, so a caller's loop has to be followed by
 * failed() and endedCleanly() before its data is taken.
 */
#include "input/LineReader.h"

#include <cstdio>

#include "util/Console.h"
#include "util/tools.h"

LineReader::LineReader(const char* reader, const std::string& file)
    : _in(&_buf), _reader(reader), _file(file), _open(_buf.open(file))
{
    if (!_open)
        Console::Error("%s ERROR: File not found: %s\n", reader, file.c_str());
}

bool LineReader::CheckName(const std::string& name)
{
    if (isNameWord(name))
        return true;
    if (name.empty())
        Console::Error("%s ERROR: %s line %u: a protein name is empty (names are cut at their first '|')\n", _reader,
                       _file.c_str(), _lineNo);
    else
        Console::Error("%s ERROR: %s line %u: the protein name \"%s\" holds a control character\n", _reader,
                       _file.c_str(), _lineNo, name.c_str());
    // Nothing resets this flag, so one bad name fails the file.
    _failed = true;
    return false;
}

bool LineReader::next(std::string& line)
{
    if (!std::getline(_in, line))
        return false;
    // Counted before the NUL check, so that the message names the refused line itself.
    ++_lineNo;
    chompNewline(line);
    if (line.find('\0') != std::string::npos) {
        Console::Error("%s ERROR: %s line %u: a NUL byte, which no text line holds\n", _reader, _file.c_str(), _lineNo);
        _failed = true;
        return false;
    }
    return true;
}

bool LineReader::endedCleanly()
{
    if (!_buf.failed())
        return true;
    Console::Error("%s ERROR: %s cannot be read past line %u (a damaged compressed file, or no file at all)\n",
                   _reader, _file.c_str(), _lineNo);
    return false;
}
