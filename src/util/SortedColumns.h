#pragma once
#include <cstdint>
#include <cstring>

// Look-up of values in a short ascending run of distinct columns below 2^31 (a sparse table's
// row) without a branch that depends on the data: a scan that stops at the element mispredicts
// its exit about once per look-up, and so does a test of whether the element was found, which
// costs more than the compares a scan saves. The last SORTED_COLUMNS_PAD columns of a run are
// counted in one pass of fixed length, so an array that holds runs must stay readable that many
// elements past the end of its last run.
constexpr uint32_t SORTED_COLUMNS_PAD = 8;

// at[k]: the index of x[k] in columns[0 .. n), or n where it is not there. Several columns of
// one run are found in one pass, the halving steps and the lane mask shared.
template <unsigned K>
inline void findSortedColumns(const uint32_t* columns, uint32_t n, const uint32_t (&x)[K], uint32_t (&at)[K])
{
    // Halving keeps the first column not below x[k] within [base[k], base[k] + len].
    const uint32_t* base[K];
    for (unsigned k = 0; k < K; ++k)
        base[k] = columns;
    uint32_t len = n;
    while (len > SORTED_COLUMNS_PAD) {
        const uint32_t half = len / 2;
        for (unsigned k = 0; k < K; ++k)
            base[k] += half & (0u - uint32_t(base[k][half - 1] < x[k]));
        len -= half;
    }
    // Two times four lanes of signed compares (what every vector unit has): -1 where true.
    typedef int32_t Lanes __attribute__((vector_size(16)));
    static_assert(SORTED_COLUMNS_PAD == 8, "two groups of four lanes");
    const Lanes low = {0, 1, 2, 3}, high = {4, 5, 6, 7};
    const Lanes insideLow = low < int32_t(len), insideHigh = high < int32_t(len);
    for (unsigned k = 0; k < K; ++k) {
        Lanes first, second;
        memcpy(&first, base[k], sizeof(first));
        memcpy(&second, base[k] + 4, sizeof(second));
        const int32_t target = int32_t(x[k]);
        const Lanes below = ((first < target) & insideLow) + ((second < target) & insideHigh);
        const int32_t count = -(below[0] + below[1] + below[2] + below[3]);
        const uint32_t a = uint32_t(base[k] - columns) + uint32_t(count);
        // a <= n, and columns[n] is readable (the padding): where a = n either answer is n.
        const uint32_t found = uint32_t(columns[a] == x[k]);
        at[k] = a ^ ((a ^ n) & (found - 1));
    }
}

// Index of x in columns[0 .. n), or n when x is not there.
inline uint32_t findSortedColumn(const uint32_t* columns, uint32_t n, uint32_t x)
{
    uint32_t at[1];
    findSortedColumns(columns, n, {x}, at);
    return at[0];
}

// a where take is true, b otherwise, chosen by a mask rather than a branch.
inline double pickDouble(bool take, double a, double b)
{
    uint64_t x, y;
    memcpy(&x, &a, sizeof(x));
    memcpy(&y, &b, sizeof(y));
    const uint64_t mask = 0 - uint64_t(take);
    const uint64_t bits = (x & mask) | (y & ~mask);
    double out;
    memcpy(&out, &bits, sizeof(out));
    return out;
}
