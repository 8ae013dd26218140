#pragma once
#include <cstddef>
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

// Storage shared by both layouts: the inner dimension (columns row-wise, rows column-wise)
// is padded to a power of two, so element (x, y) sits at inner | (outer << shift) and a
// look-up is one shift and one or. The layout is a template argument, so the choice costs
// nothing at run time.
template <typename T, bool ColumnWise>
class FastMatrixStorage {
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
        shift = fastMatrixShiftFor(ColumnWise ? h : w);
        data.assign(h == 0 || w == 0 ? 0 : (size_t(ColumnWise ? w : h) << shift), fill);
    }
    void clear()
    {
        std::vector<T>().swap(data);
        shift = width = height = 0;
    }
    bool empty() const { return width == 0; }
    T& operator()(uint32_t x, uint32_t y) { return data[index(x, y)]; }
    const T& operator()(uint32_t x, uint32_t y) const { return data[index(x, y)]; }

protected:
    size_t index(uint32_t x, uint32_t y) const
    {
        return ColumnWise ? size_t(y) | (size_t(x) << shift) : size_t(x) | (size_t(y) << shift);
    }
};

// Row-wise table: element (x, y) is data[x | (y << shift)], shift derived from the width.
template <typename T>
class FastMatrix : public FastMatrixStorage<T, false> {
public:
    T* row(uint32_t y) { return this->data.data() + (size_t(y) << this->shift); }
    const T* row(uint32_t y) const { return this->data.data() + (size_t(y) << this->shift); }
};

// The same record stored column by column: element (x, y) is data[y | (x << shift)],
// shift derived from the height.
template <typename T>
class FastMatrixColumnWise : public FastMatrixStorage<T, true> {
public:
    const T* column(uint32_t x) const { return this->data.data() + (size_t(x) << this->shift); }
};
