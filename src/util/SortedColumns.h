#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

// Look-up of values in a short ascending run of distinct columns (a sparse table's row; 32-bit
// columns below 2^31, 16-bit ones below 2^15) without a branch that depends on the data: a scan
// that stops at the element mispredicts its exit about once per look-up, and so does a test of
// whether the element was found, which costs more than the compares a scan saves. The last
// SORTED_COLUMNS_PAD columns of a run are counted in one pass of fixed length, so an array that
// holds runs must stay readable that many elements past the end of its last run.
constexpr uint32_t SORTED_COLUMNS_PAD = 8;

// at[k]: the index of x[k] in columns[0 .. n), or n where it is not there. Several columns of
// one run are found in one pass, the halving steps and the lane mask shared.
template <unsigned K, typename Column>
inline void findSortedColumns(const Column* columns, uint32_t n, const uint32_t (&x)[K], uint32_t (&at)[K])
{
    static_assert(std::is_same<Column, uint32_t>::value || std::is_same<Column, uint16_t>::value, "column type");
    // Halving keeps the first column not below x[k] within [base[k], base[k] + len].
    const Column* base[K];
    for (unsigned k = 0; k < K; ++k)
        base[k] = columns;
    uint32_t len = n;
    while (len > SORTED_COLUMNS_PAD) {
        const uint32_t half = len / 2;
        for (unsigned k = 0; k < K; ++k)
            base[k] += half & (0u - uint32_t(base[k][half - 1] < x[k]));
        len -= half;
    }
    // 16-byte vectors of signed compares (what every vector unit has): -1 where true.
    typedef typename std::make_signed<Column>::type Signed;
    typedef Signed Lanes __attribute__((vector_size(16)));
    constexpr unsigned LANES = 16 / sizeof(Column), VECTORS = SORTED_COLUMNS_PAD / LANES;
    static constexpr Signed LANE[SORTED_COLUMNS_PAD] = {0, 1, 2, 3, 4, 5, 6, 7};
    Lanes inside[VECTORS];
    for (unsigned v = 0; v < VECTORS; ++v) {
        Lanes lane;
        memcpy(&lane, LANE + v * LANES, sizeof(lane));
        inside[v] = lane < Signed(len);
    }
    for (unsigned k = 0; k < K; ++k) {
        const Signed target = Signed(x[k]);
        Lanes below = {};
        for (unsigned v = 0; v < VECTORS; ++v) {
            Lanes run;
            memcpy(&run, base[k] + v * LANES, sizeof(run));
            below += (run < target) & inside[v];
        }
        // The lanes' counts (at most VECTORS each) summed by one multiplication per 8 bytes: the
        // top lane of w x (1 in every lane) is the sum of w's lanes.
        const Lanes counts = -below;
        uint64_t words[2];
        memcpy(words, &counts, sizeof(words));
        constexpr uint64_t EVERY_LANE = sizeof(Column) == 2 ? 0x0001000100010001ull : 0x0000000100000001ull;
        constexpr unsigned TOP = 64 - 8 * sizeof(Column);
        const uint32_t count = uint32_t((words[0] * EVERY_LANE) >> TOP) + uint32_t((words[1] * EVERY_LANE) >> TOP);
        const uint32_t a = uint32_t(base[k] - columns) + count;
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
