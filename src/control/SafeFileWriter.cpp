/*
 * Output collects in a fixed buffer, passing through the gzip stage first when there is one, and
 * reaches the temporary by write(). open() has to succeed before anything is written, since the
 * descriptor is -1 until then. The first write error sticks and makes commit() fail; a failed
 * commit or an early destruction removes the temporary.
 */
#include "control/SafeFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

SafeFileWriter::FdBuf::FdBuf()
{
    setp(_space, _space + SIZE);
}

bool SafeFileWriter::FdBuf::_writeAll(const char* p, size_t n)
{
    while (n > 0 && !failed) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            // A signal stopped the call before it took a byte, so the same piece is tried again.
            if (errno == EINTR)
                continue;
            savedErrno = errno;
            failed = true;
            break;
        }
        // write() may take fewer bytes than asked; the loop goes on with the rest.
        p += w;
        n -= size_t(w);
    }
    return !failed;
}

bool SafeFileWriter::FdBuf::_drain()
{
    const bool ok = _writeAll(pbase(), size_t(pptr() - pbase()));
    // Emptied after a failure too: the bytes are lost, but failed stays set and commit() refuses
    // the file.
    setp(_space, _space + SIZE);
    return ok;
}

SafeFileWriter::FdBuf::int_type SafeFileWriter::FdBuf::overflow(int_type c)
{
    if (!_drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int SafeFileWriter::FdBuf::sync()
{
    return _drain() ? 0 : -1;
}

std::streamsize SafeFileWriter::FdBuf::xsputn(const char* s, std::streamsize n)
{
    const size_t room = size_t(epptr() - pptr());
    if (size_t(n) <= room) {
        memcpy(pptr(), s, size_t(n));
        pbump(int(n));
        return n;
    }
    // Long pieces (whole mapping lines) bypass the buffer.
    if (!_drain() || !_writeAll(s, size_t(n)))
        return 0;
    return n;
}

SafeFileWriter::SafeFileWriter(const std::string& path, bool gzip)
    : _path(path), _tmpPath(path + ".tmp"), _gzip(gzip ? new GzOutBuf(&_buf) : nullptr), _out(&_buf)
{
    if (_gzip)
        _out.rdbuf(_gzip.get());
}

SafeFileWriter::~SafeFileWriter()
{
    _discard();
}

void SafeFileWriter::_discard()
{
    if (_buf.fd < 0)
        return;
    ::close(_buf.fd);
    _buf.fd = -1;
    ::unlink(_tmpPath.c_str());
}

bool SafeFileWriter::open()
{
    _buf.fd = ::open(_tmpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (_buf.fd < 0) {
        _buf.savedErrno = errno;
        return false;
    }
    return true;
}

bool SafeFileWriter::commit()
{
    if (_buf.fd < 0)
        return false;
    _out.flush();
    // finish() comes after the flush and _buf is drained after it, so what the gzip stage hands
    // down last is in the file before the sync.
    bool ok = _out.good() && (!_gzip || (_gzip->finish() && _buf.pubsync() == 0)) && !_buf.failed;
    // Synced before the rename, or a crash could leave the target's name on incomplete data.
    if (ok && ::fsync(_buf.fd) != 0) {
        _buf.savedErrno = errno;
        ok = false;
    }
    if (!ok) {
        _discard();
        return false;
    }
    const int fd = _buf.fd;
    // Cleared first, so that the destructor neither closes the descriptor again nor unlinks the
    // path.
    _buf.fd = -1;
    if (::close(fd) != 0 || ::rename(_tmpPath.c_str(), _path.c_str()) != 0) {
        _buf.savedErrno = errno;
        ::unlink(_tmpPath.c_str());
        return false;
    }
    return true;
}

std::string SafeFileWriter::error() const
{
    return _buf.savedErrno ? strerror(_buf.savedErrno) : "unknown error";
}
