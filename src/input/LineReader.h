#pragma once
#include <fstream>
#include <string>

// The text lines of one input file, numbered from 1, for the readers' messages.
class LineReader {
public:
    // Opens the file; when it cannot, prints "<reader> ERROR: File not found: <file>".
    LineReader(const char* reader, const std::string& file);
    bool isOpen() const { return _open; }
    // Next line without its line end (CR and LF); false at the end of the file, and for a line
    // with a NUL byte in it (which the fields after it would silently lose), with a message
    // naming the file and the line.
    bool next(std::string& line);
    // True when the protein name, as cut at its first '|', is one that every table and list can
    // hold (isNameWord); false, with a message naming the file and line, and the file failed.
    bool CheckName(const std::string& name);
    // A line was refused: the file is not to be taken.
    bool failed() const { return _failed; }
    // Number of the line that next() returned last.
    unsigned lineNo() const { return _lineNo; }
    // For the readers that take whitespace-separated tokens across lines.
    std::istream& stream() { return _in; }

private:
    std::ifstream _in;
    const char* _reader;
    std::string _file;
    bool _open;
    bool _failed = false;
    unsigned _lineNo = 0;
};
