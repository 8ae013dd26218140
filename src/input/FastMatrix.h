#pragma once
#include <cstdint>
#include <vector>

// Smallest exponent s with 2^s >= n (0 for n <= 1).
inline uint32_t fastMatrixShiftFor(uint32_t n)
{
    uint32_t s = 0;
    while ((uint64_t(1) << s) < n)
        ++s;
    return s;
}

// Row-wise table whose rows are padded to a power of two: element (x, y) is
// data[x | (y << shift)], so a look-up is one shift and one or.
template <typename T>
class FastMatrix {
public:
    std::vector<T> data;
    uint32_t shift = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    // Sizes the table to w columns and h rows, every element set to fill.
    void resize(uint32_t w, uint32_t h, T fill = T())
    {
        width = w;
        height = h;
        shift = fastMatrixShiftFor(w);
        data.assign(h == 0 || w == 0 ? 0 : (size_t(h) << shift), fill);
    }
    void clear()
    {
        std::vector<T>().swap(data);
        shift = width = height = 0;
    }
    bool empty() const { return width == 0; }
    T& operator()(uint32_t x, uint32_t y) { return data[size_t(x) | (size_t(y) << shift)]; }
    const T& operator()(uint32_t x, uint32_t y) const { return data[size_t(x) | (size_t(y) << shift)]; }
    T* row(uint32_t y) { return data.data() + (size_t(y) << shift); }
    const T* row(uint32_t y) const { return data.data() + (size_t(y) << shift); }
};

// The same record stored column by column: element (x, y) is data[y | (x << shift)],
// shift derived from the height.
template <typename T>
class FastMatrixColumnWise {
public:
    std::vector<T> data;
    uint32_t shift = 0;
    uint32_t width = 0;
    uint32_t height = 0;

    void resize(uint32_t w, uint32_t h, T fill = T())
    {
        width = w;
        height = h;
        shift = fastMatrixShiftFor(h);
        data.assign(h == 0 || w == 0 ? 0 : (size_t(w) << shift), fill);
    }
    void clear()
    {
        std::vector<T>().swap(data);
        shift = width = height = 0;
    }
    bool empty() const { return width == 0; }
    T& operator()(uint32_t x, uint32_t y) { return data[size_t(y) | (size_t(x) << shift)]; }
    const T& operator()(uint32_t x, uint32_t y) const { return data[size_t(y) | (size_t(x) << shift)]; }
    const T* column(uint32_t x) const { return data.data() + (size_t(x) << shift); }
};
