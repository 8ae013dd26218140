#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Dense row-major table: element (row r, column c) is data[r * width + c].
// Copied by value; readFromFile/writeToFile give it the binary work-file form.
template <typename T>
class Matrix {
public:
    std::vector<T> data;
    uint32_t width = 0;   // columns
    uint32_t height = 0;  // rows

    // Sizes the table to w columns and h rows, every element zero.
    void resize(uint32_t w, uint32_t h)
    {
        width = w;
        height = h;
        data.assign(size_t(w) * h, T());
    }
    // Releases the storage; width and height become 0.
    void clear()
    {
        std::vector<T>().swap(data);
        width = height = 0;
    }
    T& at(uint32_t row, uint32_t col) { return data[size_t(row) * width + col]; }
    const T& at(uint32_t row, uint32_t col) const { return data[size_t(row) * width + col]; }

    // Binary work file: header, optional LZF payload, Adler-32 of the raw element bytes.
    // Written under a temporary name in the same directory and renamed into place, so a
    // reader never sees a partial file. False (and no file) when the write fails; tables
    // beyond 4 GiB of elements do not fit the format and are refused. The record says what the
    // table was built from (see WorkFile.h).
    bool writeToFile(const std::string& path, bool compress, const std::string& record = std::string()) const;
    // False without a message, matrix untouched, for a missing, foreign or unfinished file;
    // false with a message, matrix untouched, for a file of another record; false with a message
    // and the matrix emptied for a damaged payload. One block read.
    bool readFromFile(const std::string& path, const std::string& record = std::string());
};
