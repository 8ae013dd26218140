#pragma once
#include <istream>
#include <string>

#include "util/GzFileBuf.h"

// The text lines of one input file, numbered from 1, for the readers' messages. A gzip-compressed
// file is read as the text it holds.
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
    // Bytes of the file read so far (compressed bytes for a compressed file).
    uint64_t fileOffset() const { return _buf.fileOffset(); }
    // After the last line: false, with a message naming the reader and the file, when a
    // compressed file was damaged (its text ends early).
    bool endedCleanly();

private:
    GzFileBuf _buf;
    std::istream _in;
    bool _open;
    unsigned _lineNo = 0;
    const char* _reader;
    std::string _file;
};
