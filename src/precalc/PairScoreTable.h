#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/ListedScore.h"
#include "precalc/NodeDistance.h"
#include "util/FastMatrix.h"
#include "util/Matrix.h"
#include "util/SortedColumns.h"

// A score table of one pair of groups: element (x, y) for node x of the first group and node y
// of the second, identifier 0 being the empty slot. Kept either dense (a padded row-wise table)
// or sparse: the listed pairs as a sorted run of columns per row y, row 0 and column 0 as they
// are, and one rule for every other pair (a constant, or a constant plus a weighted node-degree
// distance computed from per-node data). Both forms read exactly the same doubles; the form is
// chosen by size when the table is built, so that large networks cost memory in their listed
// pairs and nodes only.
class PairScoreTable {
public:
    enum class Form { AUTOMATIC, DENSE, SPARSE };

    // The node-degree term of the unlisted pairs: distance(first[x], second[y]) * weight.
    struct DegreeTerm {
        const NodeDegree* first = nullptr;  // by identifier of the first group
        const NodeDegree* second = nullptr;
        double weight = 0.0;
    };

    bool empty() const { return _width == 0; }
    uint32_t width() const { return _width; }
    uint32_t height() const { return _height; }
    bool isDense() const { return _denseData != nullptr; }
    const FastMatrix<double>& denseTable() const { return _dense; }

    double operator()(uint32_t x, uint32_t y) const
    {
        if (_denseData)
            return _denseData[size_t(x) | (size_t(y) << _shift)];
        if (!x || !y)
            return !y ? _rowZero[x] : _columnZero[y];
        const uint32_t first = _offsets[y], n = _offsets[y + 1] - first;
        // The row's values are asked for with its columns: the value read after the search then
        // waits for no second cache miss.
        __builtin_prefetch(_values.data() + first);
        const uint32_t at = findSortedColumn(_columns.data() + first, n, x);
        if (_degree.weight != 0.0)
            return at < n ? _values[first + at] : _degreeValue(x, y);
        // Both values are at hand and one is chosen: whether a pair is listed does not branch.
        return pickDouble(at < n, _values[first + at], _background);
    }

    // Sparse form: the listed pairs of row y (y >= 1), by ascending column, and their values.
    const uint32_t* rowColumns(uint32_t y) const { return _columns.data() + _offsets[y]; }
    const double* rowValues(uint32_t y) const { return _values.data() + _offsets[y]; }
    uint32_t rowSize(uint32_t y) const { return _offsets[y + 1] - _offsets[y]; }
    size_t listedCount() const { return _offsets.empty() ? 0 : _offsets.back(); }
    // Sparse form: whether interior pair (x, y) is listed, and its value when it is.
    bool findListed(uint32_t x, uint32_t y, double& value) const;
    // Sparse form: the element of an interior pair that is not listed.
    double unlisted(uint32_t x, uint32_t y) const
    {
        return _degree.weight != 0.0 ? _degreeValue(x, y) : _background;
    }
    // Sparse form: true when every unlisted interior pair reads background().
    bool uniformUnlisted() const { return _degree.weight == 0.0; }
    double background() const { return _background; }

    // Writes the w elements of row y to out.
    void fillRow(uint32_t y, double* out) const;
    // Bounds of every element (lo = hi = 0 for an empty table). O(w x h) dense, O(listed + w + h)
    // sparse, where the degree term is bounded by its weight (the distance lies in [0, 1)).
    void valueRange(double& lo, double& hi) const;

    void clear();
    // A w x h table (w = first group's nodes + 1): row 0 (x, 0) from rowZero, column 0 (0, y)
    // from columnZero, the listed pairs (sorted by (y, x), each once, interior only) and
    // background (+ the degree term) everywhere else. The form decides dense or sparse; the
    // automatic choice is dense when the padded table is small or most pairs are listed.
    // Time O(listed + w + h) sparse, O(w x h) dense.
    void assign(uint32_t w, uint32_t h, std::vector<double> rowZero, std::vector<double> columnZero,
                double background, const std::vector<ListedScore>& listed, const DegreeTerm& degree, Form form);
    // The same with one value along row 0 and column 0 and another at (0, 0).
    void assign(uint32_t w, uint32_t h, double border, double corner, double background,
                const std::vector<ListedScore>& listed, const DegreeTerm& degree, Form form);
    // Makes a sparse table dense when the form asks for it.
    void applyForm(Form form);
    // Takes a dense table as it is.
    void assignDense(const Matrix<double>& m);
    // A writable dense w x h table, every element fill (tests and hand-made tables).
    FastMatrix<double>& makeDense(uint32_t w, uint32_t h, double fill = 0.0);

    // Whether the automatic choice keeps a w x h table with `listed` pairs dense.
    static bool prefersDense(uint32_t w, uint32_t h, size_t listed);
    // Bytes held by a w x h table with `listed` pairs in either form.
    static uint64_t denseBytes(uint32_t w, uint32_t h);
    static uint64_t sparseBytes(uint32_t w, uint32_t h, size_t listed);

    // Sparse work file (the degree term is not stored): written with the usual header rules and
    // the record of what the table was built from; read gives false without a message for a
    // missing or foreign file or one of another shape, false with a message for a damaged one or
    // one of another record. The form applies to the loaded table.
    bool writeToFile(const std::string& path, const std::string& record) const;
    bool readFromFile(const std::string& path, const std::string& record, uint32_t w, uint32_t h, Form form);

private:
    double _degreeValue(uint32_t x, uint32_t y) const;
    void _densify();

    uint32_t _width = 0, _height = 0;
    FastMatrix<double> _dense;
    const double* _denseData = nullptr;
    uint32_t _shift = 0;
    std::vector<double> _rowZero, _columnZero;
    std::vector<uint32_t> _offsets;  // by row: first listed pair; element h ends the last row
    // The listed pairs' columns and values, row after row. Apart, so that a look-up scans 4-byte
    // columns and reads one value; padded for findSortedColumn and for the value read where
    // nothing was found.
    std::vector<uint32_t> _columns;
    std::vector<double> _values;
    double _background = 0.0;
    DegreeTerm _degree;
};

// Owned tables by pair; every entry exists once the groups are set up.
using PairScoreTables = std::vector<std::unique_ptr<PairScoreTable>>;

// The table of a pair, or null where it was never built (no input for it: width 0). Inline: the
// scoring asks it per position.
inline const PairScoreTable* presentTable(const PairScoreTables& tables, unsigned pair)
{
    return pair < tables.size() && tables[pair] && !tables[pair]->empty() ? tables[pair].get() : nullptr;
}
