#pragma once
#include <memory>
#include <streambuf>

struct z_stream_s;

// A write-only stream buffer that gzip-compresses what it is given (zlib, its fastest level) into
// another stream buffer: files that GzFileBuf, gunzip and zcat read. finish() writes the end.
class GzOutBuf : public std::streambuf {
public:
    explicit GzOutBuf(std::streambuf* sink);
    ~GzOutBuf() override;
    GzOutBuf(const GzOutBuf&) = delete;
    GzOutBuf& operator=(const GzOutBuf&) = delete;

    // Compresses what is buffered and writes the end of the compressed stream; false when the
    // sink refused a write (then as after every later call).
    bool finish();

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool _deflate(int flush);

    std::streambuf* _sink;
    std::unique_ptr<z_stream_s> _z;
    bool _ok = true;
    bool _finished = false;
    char _in[1 << 16];
    char _out[1 << 16];
};
