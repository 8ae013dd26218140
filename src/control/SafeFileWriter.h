#pragma once
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "util/GzOutBuf.h"

// Writes a file through a temporary sibling (same directory, name + ".tmp") that replaces the
// target only once it is completely written and synced, so an interrupted or failed write never
// destroys the previous version. Not copyable; one writer per file.
class SafeFileWriter {
public:
    // With gzip, what out() is given is written gzip-compressed.
    explicit SafeFileWriter(const std::string& path, bool gzip = false);
    // Removes the temporary when commit() was not reached or failed.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Creates the temporary; false when that is impossible (error() says why).
    bool open();
    std::ostream& out() { return _out; }
    // Flushes, syncs and closes the temporary and renames it over the target; false on any
    // write, sync, close or rename error, in which case the target is left as it was.
    bool commit();
    const std::string& path() const { return _path; }
    // Text of the system error behind the last failure.
    std::string error() const;

private:
    // Unformatted output straight to a file descriptor through a fixed buffer.
    class FdBuf : public std::streambuf {
    public:
        FdBuf();
        int fd = -1;
        int savedErrno = 0;
        bool failed = false;

    protected:
        int_type overflow(int_type c) override;
        int sync() override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;

    private:
        bool _drain();
        bool _writeAll(const char* p, size_t n);
        static const size_t SIZE = 1 << 16;
        char _space[SIZE];
    };

    void _discard();

    std::string _path;
    std::string _tmpPath;
    FdBuf _buf;
    std::unique_ptr<GzOutBuf> _gzip;
    std::ostream _out;
};
