#include "util/WorkFile.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include <lzf.h>
#include <unistd.h>

#include "util/Console.h"
#include "util/tools.h"

namespace {

const uint32_t FLAG_LZF = 1;
const uint32_t FLAG_RECORD = 2;
// Longer records are refused on reading, so that a damaged length never asks for gigabytes.
const uint32_t MAX_RECORD = 1u << 16;
const size_t HEADER_FIELDS = 7;
const size_t HEADER_BYTES = HEADER_FIELDS * 4;

enum HeaderField { H_MAGIC, H_FLAGS, H_ELEMSIZE, H_PAYLOAD, H_WIDTH, H_HEIGHT, H_CHECKSUM };

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
typedef std::unique_ptr<FILE, FileCloser> FilePtr;

void putLE32(unsigned char* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = (unsigned char)(v >> (8 * i));
}

uint32_t getLE32(const unsigned char* in)
{
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

// Byte size of a w x h table, or 0 when it cannot be described by the 32-bit payload field
// (liblzf lengths are 32-bit as well).
uint64_t rawBytes(uint32_t w, uint32_t h, uint32_t elemSize)
{
    const uint64_t n = uint64_t(w) * h;
    if (n != 0 && n > 0xFFFFFFFFull / elemSize)
        return 0xFFFFFFFFFFFFFFFFull;
    return n * elemSize;
}

// A name next to the target that no other process or thread uses at the same time, so that a
// finished file only ever appears under its real name through one rename.
std::string temporaryName(const std::string& path)
{
    static std::atomic<unsigned> counter(0);
    return path + ".tmp." + std::to_string(long(getpid())) + "." + std::to_string(counter++);
}

// Writes the header and the (optionally LZF-compressed) bytes to a temporary file, puts the
// magic in place only after everything else reached the disk, then renames the file into place.
bool writeFile(const std::string& path, uint32_t magicValue, const void* data, uint32_t elemSize,
               uint32_t width, uint32_t height, bool compress, const std::string& record)
{
    const uint64_t raw = rawBytes(width, height, elemSize);
    if (raw > 0xFFFFFFFFull) {
        Console::Error("ERROR: Matrix::writeToFile(%s) - matrix too large for a work file (%u x %u)\n", path.c_str(),
                       width, height);
        return false;
    }
    const std::string tmp = temporaryName(path);
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    // Full buffering with a 4 KiB buffer as for every other stream of the system.
    setvbuf(f, nullptr, _IOFBF, 4096);

    uint32_t header[HEADER_FIELDS] = {0, record.empty() ? 0 : FLAG_RECORD, elemSize, uint32_t(raw), width, height,
                                      adler32Update(1, data, size_t(raw))};
    const void* payload = data;
    std::vector<unsigned char> packed;
    if (compress && raw > 0) {
        packed.resize(size_t(raw));
        const unsigned len = lzf_compress(data, unsigned(raw), packed.data(), unsigned(raw));
        if (len != 0 && len < raw) {
            payload = packed.data();
            header[H_PAYLOAD] = len;
            header[H_FLAGS] |= FLAG_LZF;
        }
    }
    unsigned char head[HEADER_BYTES];
    for (size_t i = 0; i < HEADER_FIELDS; ++i)
        putLE32(head + 4 * i, header[i]);

    const size_t payloadBytes = header[H_PAYLOAD];
    // Buffered data may fail only when flushed, so the flush counts as part of the payload write.
    unsigned char recordLength[4];
    putLE32(recordLength, uint32_t(record.size()));
    bool ok = fwrite(head, 1, HEADER_BYTES, f) == HEADER_BYTES
              && (record.empty()
                  || (fwrite(recordLength, 1, 4, f) == 4 && fwrite(record.data(), 1, record.size(), f) == record.size()))
              && (payloadBytes == 0 || fwrite(payload, 1, payloadBytes, f) == payloadBytes) && fflush(f) == 0;
    if (ok) {
        unsigned char magic[4];
        putLE32(magic, magicValue);
        ok = fseek(f, 0, SEEK_SET) == 0 && fwrite(magic, 1, 4, f) == 4;
    }
    ok = (fclose(f) == 0) && ok;
    if (!ok) {
        Console::Error("ERROR: Matrix::writeToFile(%s) - failed to write all data\n", path.c_str());
        remove(tmp.c_str());
        return false;
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        Console::Error("ERROR: Matrix::writeToFile(%s) - failed to move the finished file into place\n", path.c_str());
        remove(tmp.c_str());
        return false;
    }
    return true;
}

// Opens a work file and checks its header; null (no message) for a missing, foreign,
// unfinished or inconsistent file.
FilePtr openWorkFile(const std::string& path, uint32_t magic, uint32_t elemSize, uint32_t header[HEADER_FIELDS])
{
    FilePtr f(fopen(path.c_str(), "rb"));
    if (!f)
        return nullptr;
    setvbuf(f.get(), nullptr, _IOFBF, 4096);
    unsigned char head[HEADER_BYTES];
    if (fread(head, 1, HEADER_BYTES, f.get()) != HEADER_BYTES)
        return nullptr;
    for (size_t i = 0; i < HEADER_FIELDS; ++i)
        header[i] = getLE32(head + 4 * i);
    if (header[H_MAGIC] != magic || header[H_ELEMSIZE] != elemSize || header[H_PAYLOAD] == 0)
        return nullptr;
    // The payload size must agree with the table size, or reading it would overrun the table.
    const uint64_t raw = rawBytes(header[H_WIDTH], header[H_HEIGHT], elemSize);
    if (raw > 0xFFFFFFFFull)
        return nullptr;
    if ((header[H_FLAGS] & FLAG_LZF) ? header[H_PAYLOAD] >= raw : header[H_PAYLOAD] != raw)
        return nullptr;
    return f;
}

// Reads the record that follows the header; false for a damaged one.
bool readRecord(FILE* f, const uint32_t header[HEADER_FIELDS], std::string& record)
{
    record.clear();
    if (!(header[H_FLAGS] & FLAG_RECORD))
        return true;
    unsigned char length[4];
    if (fread(length, 1, 4, f) != 4 || getLE32(length) > MAX_RECORD)
        return false;
    record.resize(getLE32(length));
    return fread(&record[0], 1, record.size(), f) == record.size();
}

// Reads the payload of an opened work file into out (raw bytes of the table).
bool readPayload(FILE* f, const std::string& path, const uint32_t header[HEADER_FIELDS], void* out, size_t raw)
{
    const size_t payloadBytes = header[H_PAYLOAD];
    bool ok = true;
    if (header[H_FLAGS] & FLAG_LZF) {
        std::vector<unsigned char> packed(payloadBytes);
        if (fread(packed.data(), 1, payloadBytes, f) != payloadBytes) {
            Console::Error("ERROR: Matrix::readFromFile('%s') - failed to read enough data\n", path.c_str());
            ok = false;
        } else if (lzf_decompress(packed.data(), unsigned(payloadBytes), out, unsigned(raw)) != raw) {
            Console::Error("ERROR: Matrix::readFromFile('%s') - failed to unpack\n", path.c_str());
            ok = false;
        }
    } else if (fread(out, 1, payloadBytes, f) != payloadBytes) {
        Console::Error("ERROR: Matrix::readFromFile('%s') - failed to read enough data\n", path.c_str());
        ok = false;
    }
    // Compared even after a short read, so a damaged file reports both faults.
    if (adler32Update(1, out, raw) != header[H_CHECKSUM]) {
        Console::Error("ERROR: Matrix::readFromFile('%s') - checksum mismatch\n", path.c_str());
        ok = false;
    }
    return ok;
}

} // namespace

bool writeWorkFile(const std::string& path, uint32_t magic, const void* data, uint32_t elemSize, uint32_t width,
                   uint32_t height, bool compress, const std::string& record)
{
    return writeFile(path, magic, data, elemSize, width, height, compress, record);
}

WorkFileRead readWorkFile(const std::string& path, uint32_t magic, uint32_t elemSize,
                          const std::function<void*(uint32_t width, uint32_t height)>& allocate,
                          const std::string& record)
{
    uint32_t header[HEADER_FIELDS];
    FilePtr f = openWorkFile(path, magic, elemSize, header);
    if (!f)
        return WorkFileRead::ABSENT;
    std::string found;
    if (!readRecord(f.get(), header, found)) {
        Console::Error("ERROR: Matrix::readFromFile('%s') - damaged record of its input\n", path.c_str());
        return WorkFileRead::DAMAGED;
    }
    if (found != record) {
        Console::Info("Work file %s was built from other input or settings: it is rebuilt\n", path.c_str());
        return WorkFileRead::STALE;
    }
    void* out = allocate(header[H_WIDTH], header[H_HEIGHT]);
    if (!out)
        return WorkFileRead::DAMAGED;
    const size_t raw = size_t(rawBytes(header[H_WIDTH], header[H_HEIGHT], elemSize));
    return readPayload(f.get(), path, header, out, raw) ? WorkFileRead::READ : WorkFileRead::DAMAGED;
}

std::string sourceFingerprint(const std::string& path)
{
    FilePtr f(fopen(path.c_str(), "rb"));
    if (!f)
        return std::string();
    std::vector<unsigned char> buffer(1 << 16);
    uint64_t bytes = 0;
    uint32_t sum = 1;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), f.get())) > 0) {
        sum = adler32Update(sum, buffer.data(), got);
        bytes += got;
    }
    if (ferror(f.get()))
        return std::string();
    return "bytes " + std::to_string(bytes) + " adler32 " + std::to_string(sum);
}
