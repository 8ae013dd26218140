/*
 * Feeds a stream from zlib: open leaves the get area empty, so the first read lands in underflow,
 * which refills _buffer block by block until gzread delivers nothing more.
 */
#include "util/GzFileBuf.h"

#include <zlib.h>

GzFileBuf::~GzFileBuf()
{
    if (_file)
        gzclose(static_cast<gzFile>(_file));
}

bool GzFileBuf::open(const std::string& path)
{
    _file = gzopen(path.c_str(), "rb");
    if (_file)
        gzbuffer(static_cast<gzFile>(_file), 1 << 17);
    setg(_buffer, _buffer, _buffer);
    return _file != nullptr;
}

uint64_t GzFileBuf::fileOffset() const
{
    return _file ? uint64_t(gzoffset(static_cast<gzFile>(_file))) : 0;
}

GzFileBuf::int_type GzFileBuf::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (!_file)
        return traits_type::eof();
    gzFile file = static_cast<gzFile>(_file);
    const int got = gzread(file, _buffer, sizeof(_buffer));
    if (got <= 0) {
        // A compressed file cut short ends without a hard error, as Z_BUF_ERROR.
        int error = Z_OK;
        gzerror(file, &error);
        _failed = got < 0 || error != Z_OK;
        // The reader sees the same eof after a complete file and a damaged one, so it has to ask
        // failed() afterwards.
        return traits_type::eof();
    }
    setg(_buffer, _buffer, _buffer + got);
    return traits_type::to_int_type(*gptr());
}
