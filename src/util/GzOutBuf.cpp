/*
 * Collects characters in _in and, when that is full, on a sync or in finish(), lets _deflate
 * compress them and pass each block of _out to the sink. finish() has to come before destruction,
 * since the destructor only releases zlib's state.
 */
#include "util/GzOutBuf.h"

#include <zlib.h>

GzOutBuf::GzOutBuf(std::streambuf* sink) : _sink(sink), _z(new z_stream_s())
{
    // 15 + 16: the largest window, with the gzip header and trailer.
    _ok = deflateInit2(_z.get(), Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    setp(_in, _in + sizeof(_in));
}

GzOutBuf::~GzOutBuf()
{
    deflateEnd(_z.get());
}

bool GzOutBuf::_deflate(int flush)
{
    if (!_ok || _finished)
        return false;
    _z->next_in = reinterpret_cast<Bytef*>(pbase());
    _z->avail_in = uInt(pptr() - pbase());
    int status = Z_OK;
    // A completely filled _out may mean that zlib holds more, so another pass follows; Z_FINISH
    // must also reach Z_STREAM_END.
    do {
        _z->next_out = reinterpret_cast<Bytef*>(_out);
        _z->avail_out = uInt(sizeof(_out));
        status = deflate(_z.get(), flush);
        const std::streamsize produced = std::streamsize(sizeof(_out) - _z->avail_out);
        if (status == Z_STREAM_ERROR || (produced > 0 && _sink->sputn(_out, produced) != produced)) {
            _ok = false;
            return false;
        }
    } while (_z->avail_in > 0 || _z->avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    setp(_in, _in + sizeof(_in));
    return true;
}

GzOutBuf::int_type GzOutBuf::overflow(int_type c)
{
    if (!_deflate(Z_NO_FLUSH))
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int GzOutBuf::sync()
{
    // With Z_NO_FLUSH zlib may keep data back, so a sync does not bring everything to the sink.
    return _deflate(Z_NO_FLUSH) ? 0 : -1;
}

bool GzOutBuf::finish()
{
    const bool ok = _deflate(Z_FINISH);
    _finished = true;
    return ok;
}
