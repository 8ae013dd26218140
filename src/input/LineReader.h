#pragma once
#include <fstream>
#include <string>

// The text lines of one input file, numbered from 1, for the readers' messages.
class LineReader {
public:
    // Opens the file; when it cannot, prints "<reader> ERROR: File not found: <file>".
    LineReader(const char* reader, const std::string& file);
    bool isOpen() const { return _open; }
    // Next line without its line end (CR and LF); false at the end of the file.
    bool next(std::string& line);
    // Number of the line that next() returned last.
    unsigned lineNo() const { return _lineNo; }
    // For the readers that take whitespace-separated tokens across lines.
    std::istream& stream() { return _in; }

private:
    std::ifstream _in;
    bool _open;
    unsigned _lineNo = 0;
};
