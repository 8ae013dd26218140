#pragma once
#include <cstdint>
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
    // Bytes of the file read so far (compressed bytes for a compressed file).
    uint64_t fileOffset() const { return _buf.fileOffset(); }
    // After the last line: false, with a message naming the reader and the file, when a
    // compressed file was damaged (its text ends early).
    bool endedCleanly();

private:
    GzFileBuf _buf;
    std::istream _in;
    const char* _reader;
    std::string _file;
    bool _open;
    bool _failed = false;
    unsigned _lineNo = 0;
};
