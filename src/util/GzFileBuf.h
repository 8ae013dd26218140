#pragma once
#include <cstdint>
#include <streambuf>
#include <string>

// A read-only stream buffer over a file that may be gzip-compressed: zlib unpacks a compressed
// file (also several concatenated members) and passes any other file through as it is, so that
// every reader takes both alike.
class GzFileBuf : public std::streambuf {
public:
    GzFileBuf() = default;
    ~GzFileBuf() override;
    GzFileBuf(const GzFileBuf&) = delete;
    GzFileBuf& operator=(const GzFileBuf&) = delete;

    // False when the file cannot be opened.
    bool open(const std::string& path);
    bool isOpen() const { return _file != nullptr; }
    // False when the file could not be read to its end (a damaged compressed file).
    bool failed() const { return _failed; }
    // Bytes of the file (compressed ones for a compressed file) read so far: for progress bars.
    uint64_t fileOffset() const;

protected:
    int_type underflow() override;

private:
    void* _file = nullptr;  // gzFile
    bool _failed = false;
    char _buffer[1 << 16];
};
