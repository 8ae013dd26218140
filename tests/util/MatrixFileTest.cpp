/*
 * Exercises saving and loading a Matrix as a file with a 28-byte header of seven 32-bit fields
 * followed by the payload. The tests write with writeToFile, check the raw bytes through field(),
 * and load them back with readInto, which also returns any printed message. Damaged or mismatched
 * copies must be refused, and the last test runs several writers and a reader on one path. Every
 * test works in the scratch directory dir, so a directory listing also shows whether a write left
 * extra files behind.
 */
#include <atomic>
#include <cstring>
#include <thread>

#include <gmock/gmock.h>

#include "support/Console.h"
#include "support/Files.h"
#include "support/ScratchDir.h"
#include "util/Matrix.h"
#include "util/tools.h"

using namespace korvel_test;
using ::testing::HasSubstr;

namespace {

// Assembles a little-endian header field from its highest byte down, so field 2 comes from offsets
// 11, 10, 9 and 8. The cast to unsigned char stops a byte such as 0xFF from being sign-extended
// over the bits already gathered. The text must hold at least index * 4 + 4 bytes.
uint32_t field(const std::string& bytes, unsigned index)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | (unsigned char)bytes[index * 4 + i];
    return v;
}

class WorkFile : public ScratchDirTest {
protected:
    // Rows 0, 7, 14 and so on are all zero, which gives the compressor long runs, while the other
    // cells vary. With seed 1.5, row 1, column 2 holds 1.5 + 0.5 - 0.5 = 1.5.
    static Matrix<double> sample(uint32_t w, uint32_t h, double seed)
    {
        Matrix<double> m;
        m.resize(w, h);
        for (uint32_t r = 0; r < h; ++r)
            for (uint32_t c = 0; c < w; ++c)
                m.at(r, c) = (r % 7 == 0) ? 0.0 : seed + r * 0.5 - c * 0.25;
        return m;
    }
    // Reads path into m and returns what it printed.
    template <typename T>
    static std::string readInto(Matrix<T>& m, const std::string& path, bool expectOk)
    {
        // Starts as the opposite of the expected result, so the check below passes only if the
        // read really assigned it.
        bool ok = !expectOk;
        const std::string out = captured([&] { ok = m.readFromFile(path); });
        EXPECT_EQ(ok, expectOk);
        return out;
    }
};

TEST_F(WorkFile, RoundTripRawAndCompressedWithExactHeader)
{
    const Matrix<double> m = sample(37, 23, 1.5);
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        const std::string path = dir + "/m.bin";
        ASSERT_TRUE(m.writeToFile(path, compress));
        const std::string bytes = readFile(path);
        EXPECT_EQ(bytes.substr(0, 4), "XTM.");
        EXPECT_EQ(field(bytes, 1), compress ? 1u : 0u);
        EXPECT_EQ(field(bytes, 2), 8u);
        EXPECT_EQ(field(bytes, 4), 37u);
        EXPECT_EQ(field(bytes, 5), 23u);
        // The checksum covers the uncompressed elements in both modes, whereas field 3 counts the
        // payload bytes as stored, after any compression.
        EXPECT_EQ(field(bytes, 6), adler32Update(1, m.data.data(), m.data.size() * 8));
        EXPECT_EQ(field(bytes, 3), bytes.size() - 28);
        if (!compress) {
            EXPECT_EQ(bytes.substr(28), std::string((const char*)m.data.data(), m.data.size() * 8));
        }
        Matrix<double> back;
        EXPECT_EQ(readInto(back, path, true), "");
        EXPECT_EQ(back.width, 37u);
        EXPECT_EQ(back.height, 23u);
        EXPECT_EQ(back.data, m.data);
        // Both rounds write the same path, so this also shows that overwriting leaves no second
        // file.
        EXPECT_EQ(listDir(dir), std::vector<std::string>{"m.bin"});
    }

    Matrix<unsigned char> bytesMatrix;
    bytesMatrix.resize(5, 4);
    // Row 3, column 4 is the last cell of a matrix 5 wide and 4 high, so losing the final byte
    // would show.
    bytesMatrix.at(3, 4) = 1;
    ASSERT_TRUE(bytesMatrix.writeToFile(dir + "/c.bin", true));
    Matrix<unsigned char> back;
    readInto(back, dir + "/c.bin", true);
    EXPECT_EQ(back.data, bytesMatrix.data);
    EXPECT_EQ(field(readFile(dir + "/c.bin"), 2), 1u);
}

TEST_F(WorkFile, ZerosCompressWell)
{
    Matrix<double> m;
    m.resize(1000, 1000);
    ASSERT_TRUE(m.writeToFile(dir + "/z.bin", true));
    const std::string bytes = readFile(dir + "/z.bin");
    EXPECT_EQ(field(bytes, 1), 1u);
    // One million doubles take 8,000,000 bytes raw; the payload must shrink to less than a
    // fortieth of that.
    EXPECT_LT(field(bytes, 3), 200000u);
    Matrix<double> back;
    readInto(back, dir + "/z.bin", true);
    EXPECT_EQ(back.data, m.data);
}

TEST_F(WorkFile, IncompressibleDataStaysRaw)
{
    Matrix<unsigned char> m;
    m.resize(256, 16);
    uint32_t x = 12345;
    for (unsigned char& b : m.data) {
        // A linear congruential step modulo 2^32. The top byte is used because the low bits of
        // such a generator repeat after short periods, which a compressor could exploit.
        x = x * 1103515245u + 12345u;
        b = (unsigned char)(x >> 24);
    }
    ASSERT_TRUE(m.writeToFile(dir + "/r.bin", true));
    const std::string bytes = readFile(dir + "/r.bin");
    // Compression was requested, yet the flag says raw and the payload is the full 256 * 16 = 4096
    // bytes. A reader must therefore go by the header, not by what the writer was asked for.
    EXPECT_EQ(field(bytes, 1), 0u);
    EXPECT_EQ(field(bytes, 3), 4096u);
}

// Rejected files: the message (or none) and an empty matrix, whatever it held before.
TEST_F(WorkFile, DamagedFilesAreRejected)
{
    const Matrix<double> m = sample(20, 10, 3.0);
    const std::string good = dir + "/good.bin", packed = dir + "/packed.bin", bad = dir + "/bad.bin";
    ASSERT_TRUE(m.writeToFile(good, false));
    ASSERT_TRUE(m.writeToFile(packed, true));
    const std::string raw = readFile(good), lzf = readFile(packed);
    ASSERT_EQ(raw.size(), 28u + 1600u);

    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> messages; // empty: rejected without a message
    };
    std::string magic0 = raw, flipped = raw, flippedLzf = lzf, oversized = raw, sizeZero = raw;
    memset(&magic0[0], 0, 4);
    // One changed bit inside the payload leaves the header and all sizes valid, so only the
    // checksum can reveal it.
    flipped[28 + 777] ^= 0x10;
    flippedLzf[lzf.size() - 3] ^= 0x5A;
    // Offset 12 is the low byte of field 3: 1600 is 0x640, which becomes 0x6FF, or 1791, while 20
    // * 10 doubles still need 1600.
    oversized[12] = char(0xFF); // payload size no longer that of the table
    memset(&sizeZero[12], 0, 4);
    const std::string rd = "ERROR: Matrix::readFromFile('" + bad + "') - ";
    // Each message is looked up as a substring. The raw truncation joins both lines into one
    // string, so they must be adjacent; the compressed one lists them separately, so other output
    // may stand between. For damaged compressed data just the common prefix is required, since the
    // wording after it is left open.
    const Case cases[] = {
        {"magic 0", magic0, {}},
        {"header cut", raw.substr(0, 20), {}},
        {"payload size 0", sizeZero, {}},
        {"payload size disagrees", oversized, {}},
        {"flipped byte", flipped, {rd + "checksum mismatch\n"}},
        {"truncated", raw.substr(0, 28 + 1000), {rd + "failed to read enough data\n" + rd + "checksum mismatch\n"}},
        {"truncated compressed", lzf.substr(0, lzf.size() - 5),
         {rd + "failed to read enough data\n", rd + "checksum mismatch\n"}},
        {"damaged compressed", flippedLzf, {rd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(bad, c.bytes);
        Matrix<double> back = sample(2, 2, 1.0);
        const std::string out = readInto(back, bad, false);
        if (c.messages.empty()) {
            EXPECT_EQ(out, "");
        }
        for (const std::string& msg : c.messages)
            EXPECT_THAT(out, HasSubstr(msg));
        // Clearing is checked just for the cases that print something, where reading got as far as
        // the payload. A silent rejection comes from the header and need not touch the matrix.
        if (!c.messages.empty()) {
            EXPECT_EQ(back.width, 0u);
            EXPECT_EQ(back.height, 0u);
            EXPECT_TRUE(back.data.empty());
        }
    }
    Matrix<double> none;
    EXPECT_EQ(readInto(none, dir + "/absent.bin", false), "");
}

TEST_F(WorkFile, ElementSizeMustMatch)
{
    Matrix<unsigned char> bytes;
    bytes.resize(8, 8);
    ASSERT_TRUE(bytes.writeToFile(dir + "/u8.bin", false));
    // One column by eight doubles equals the 8 * 8 single bytes above in payload size, so the
    // element size field has to tell the two files apart.
    ASSERT_TRUE(sample(1, 8, 2.0).writeToFile(dir + "/f64.bin", false)); // also 64 payload bytes
    Matrix<double> asDouble = sample(3, 3, 1.0);
    EXPECT_EQ(readInto(asDouble, dir + "/u8.bin", false), "");
    EXPECT_EQ(asDouble.width, 3u); // a header rejection leaves the matrix alone
    Matrix<unsigned char> asBytes;
    EXPECT_EQ(readInto(asBytes, dir + "/f64.bin", false), "");
}

TEST_F(WorkFile, EmptyMatrixWritesAHeaderTheReaderRejects)
{
    // Width 0 and width 5 both have no cells at height 0. The file is then a bare header, marked
    // raw despite the request to compress, and its payload size of 0 is what the reader refuses.
    for (uint32_t w : {0u, 5u}) {
        Matrix<double> m;
        m.resize(w, 0);
        ASSERT_TRUE(m.writeToFile(dir + "/e.bin", true));
        const std::string bytes = readFile(dir + "/e.bin");
        ASSERT_EQ(bytes.size(), 28u);
        EXPECT_EQ(field(bytes, 3), 0u);
        EXPECT_EQ(field(bytes, 1), 0u);
        Matrix<double> back;
        EXPECT_EQ(readInto(back, dir + "/e.bin", false), "");
    }
}

TEST_F(WorkFile, UnwritablePathFailsQuietlyAndLeavesNothing)
{
    const Matrix<double> m = sample(4, 4, 1.0);
    // Starts true so that the failure has to come from the call itself.
    bool ok = true;
    EXPECT_EQ(captured([&] { ok = m.writeToFile(dir + "/no/such/dir/m.bin", true); }), "");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(listDir(dir).empty());
}

// Writers of one name never interleave: every successful read is one complete matrix.
TEST_F(WorkFile, ConcurrentWritersNeverMixTheirData)
{
    const std::string path = dir + "/shared.bin";
    std::vector<Matrix<double>> versions;
    // Seeds 10, 20, 30 and 40 make the nonzero rows differ between versions, so a mixture of two
    // would equal none of them.
    for (int v = 0; v < 4; ++v)
        versions.push_back(sample(300, 300, 10.0 * (v + 1)));
    std::atomic<bool> stop(false);
    std::atomic<unsigned> goodReads(0), badReads(0);
    const std::string out = captured([&] {
        std::thread reader([&] {
            while (!stop) {
                Matrix<double> m;
                // A failed read is not counted, as the file may not exist before the first writer
                // finishes. A successful read that matches no version counts as bad.
                if (m.readFromFile(path)) {
                    bool known = false;
                    for (const Matrix<double>& v : versions)
                        known = known || v.data == m.data;
                    (known ? goodReads : badReads)++;
                }
            }
        });
        std::vector<std::thread> writers;
        for (int v = 0; v < 4; ++v)
            writers.emplace_back([&, v] {
                // Odd rounds compress and even ones do not, so files of different length and
                // format replace each other under the reader.
                for (int k = 0; k < 15; ++k)
                    EXPECT_TRUE(versions[v].writeToFile(path, (k & 1) != 0));
            });
        for (std::thread& t : writers)
            t.join();
        // Set only after all writers have joined, so the reader keeps running through the last
        // write. It must be joined before this lambda returns, because it uses stop by reference
        // and its output has to land in the capture.
        stop = true;
        reader.join();
    });
    EXPECT_EQ(out.find("checksum"), std::string::npos) << out;
    EXPECT_EQ(badReads, 0u);
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"shared.bin"});
}

} // namespace
