/*
 * Builds, converts, reads and stores score tables that are either a padded dense matrix or sorted
 * pairs per row plus a rule for the rest. The main assign builds the sparse form, counting the
 * pairs into row offsets, and lets applyForm turn it dense through fillRow; makeDense and
 * assignDense skip the sparse stage. A non-null _denseData marks the dense form and a width of 0
 * an empty table. Work files carry the sparse form alone, and a loaded payload passes its checks
 * before assign replaces the old table, so a failed load changes nothing.
 */
#include "precalc/PairScoreTable.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "util/Console.h"
#include "util/WorkFile.h"

namespace {

const uint32_t SPARSE_MAGIC = 0x2E535458; // "XTS." on disk
// A dense table that stays in a core's cache reads fastest. Larger ones are read at random
// positions, one cache miss per read, where the listed pairs of a row mostly share one line:
// measured on networks of 1000 nodes (8 MiB per table), the listed form made rounds faster.
const uint64_t DENSE_BYTES_ALWAYS = 256ull << 10;

// Fixed part of the sparse work file's payload, followed by row 0, column 0, the row offsets,
// the columns and the values.
struct SparseHead {
    uint32_t width;
    uint32_t height;
    uint64_t count;
    double background;
};

// Bytes of the whole payload, in 64 bits so that the caller can compare them with a 32-bit limit.
// For w = 3, h = 3 and 2 pairs: 24 for the head, 48 for row 0 and column 0, 16 for four offsets
// and 24 for the pairs, 112 in total.
uint64_t payloadBytes(uint32_t w, uint32_t h, uint64_t count)
{
    return sizeof(SparseHead) + (uint64_t(w) + h) * sizeof(double) + (uint64_t(h) + 1) * sizeof(uint32_t) +
           count * (sizeof(uint32_t) + sizeof(double));
}

} // namespace

uint64_t PairScoreTable::denseBytes(uint32_t w, uint32_t h)
{
    return w == 0 || h == 0 ? 0 : (uint64_t(h) << fastMatrixShiftFor(w)) * sizeof(double);
}

uint64_t PairScoreTable::sparseBytes(uint32_t w, uint32_t h, size_t listed)
{
    return (uint64_t(w) + h) * sizeof(double) + (uint64_t(h) + 1) * sizeof(uint32_t) +
           listed * (sizeof(uint32_t) + sizeof(double));
}

bool PairScoreTable::prefersDense(uint32_t w, uint32_t h, size_t listed)
{
    // A dense cell costs 8 bytes and a listed pair 12, so with the factor 2 a large table turns
    // dense once about a third of its padded cells are listed, or a little earlier because of the
    // borders and offsets.
    const uint64_t dense = denseBytes(w, h);
    return dense <= DENSE_BYTES_ALWAYS || dense <= 2 * sparseBytes(w, h, listed);
}

double PairScoreTable::_degreeValue(uint32_t x, uint32_t y) const
{
    return nodeDegreeDistance(_degree.first[x], _degree.second[y]) * _degree.weight + _background;
}

void PairScoreTable::clear()
{
    _width = _height = 0;
    _dense.clear();
    _denseData = nullptr;
    _shift = 0;
    for (std::vector<double>* v : {&_rowZero, &_columnZero})
        std::vector<double>().swap(*v);
    for (std::vector<uint32_t>* v : {&_offsets, &_columns})
        std::vector<uint32_t>().swap(*v);
    std::vector<double>().swap(_values);
    _background = 0.0;
    _degree = DegreeTerm();
}

void PairScoreTable::fillRow(uint32_t y, double* out) const
{
    if (_denseData) {
        std::copy(_dense.row(y), _dense.row(y) + _width, out);
        return;
    }
    // Row 0 is answered before column 0, so that (0, 0) comes from _rowZero as in operator().
    if (y == 0) {
        std::copy(_rowZero.begin(), _rowZero.end(), out);
        return;
    }
    out[0] = _columnZero[y];
    if (_degree.weight != 0.0)
        for (uint32_t x = 1; x < _width; ++x)
            out[x] = _degreeValue(x, y);
    else
        std::fill(out + 1, out + _width, _background);
    const uint32_t* columns = rowColumns(y);
    const double* values = rowValues(y);
    for (uint32_t k = 0, n = rowSize(y); k < n; ++k)
        out[columns[k]] = values[k];
}

bool PairScoreTable::findListed(uint32_t x, uint32_t y, double& value) const
{
    // The search gives the row's size n when x is absent; value is then left as it was.
    const uint32_t n = rowSize(y), at = findSortedColumn(rowColumns(y), n, x);
    if (at == n)
        return false;
    value = rowValues(y)[at];
    return true;
}

void PairScoreTable::valueRange(double& lo, double& hi) const
{
    lo = hi = 0.0;
    if (empty())
        return;
    bool first = true;
    auto take = [&](double v) {
        lo = first ? v : std::min(lo, v);
        hi = first ? v : std::max(hi, v);
        first = false;
    };
    if (_denseData) {
        for (uint32_t y = 0; y < _height; ++y)
            for (const double* v = _dense.row(y); v != _dense.row(y) + _width; ++v)
                take(*v);
        return;
    }
    for (double v : _rowZero)
        take(v);
    for (double v : _columnZero)
        take(v);
    for (size_t k = 0, n = listedCount(); k < n; ++k)
        take(_values[k]);
    // The rule's two ends are taken even if every interior pair is listed, so the bounds can be
    // wider than the elements. Background 0.5 with weight 2 adds 0.5 and 2.5 without computing a
    // distance.
    if (_width > 1 && _height > 1) {
        take(_background);
        take(_background + _degree.weight);
    }
}

void PairScoreTable::assign(uint32_t w, uint32_t h, std::vector<double> rowZero, std::vector<double> columnZero,
                            double background, const std::vector<ListedScore>& listed, const DegreeTerm& degree,
                            Form form)
{
    clear();
    if (w == 0 || h == 0)
        return;
    _width = w;
    _height = h;
    _rowZero = std::move(rowZero);
    _columnZero = std::move(columnZero);
    _background = background;
    _degree = degree;
    _offsets.assign(size_t(h) + 1, 0);
    _columns.reserve(listed.size() + SORTED_COLUMNS_PAD);
    _values.reserve(listed.size() + 1);
    for (const ListedScore& e : listed) {
        _columns.push_back(e.x);
        _values.push_back(e.value);
        // Row y is counted at y + 1, so that the running sum leaves each row's start at its own
        // index: pairs in rows 1, 1 and 3 with h = 4 give 0 0 2 0 1, then 0 0 2 2 3. This holds
        // only for pairs that arrive sorted by row.
        ++_offsets[e.y + 1];
    }
    _columns.resize(listed.size() + SORTED_COLUMNS_PAD, 0);
    // A miss in the last row still makes operator() read one value past the listed ones, so a
    // spare element must exist.
    _values.push_back(0.0);
    for (uint32_t y = 1; y <= h; ++y)
        _offsets[y] += _offsets[y - 1];
    applyForm(form);
}

// Converts in one direction only: a table that is already dense, or empty, stays as it is whatever
// form is asked for.
void PairScoreTable::applyForm(Form form)
{
    if (!_denseData && _width &&
        (form == Form::DENSE || (form == Form::AUTOMATIC && prefersDense(_width, _height, listedCount()))))
        _densify();
}

void PairScoreTable::assign(uint32_t w, uint32_t h, double border, double corner, double background,
                            const std::vector<ListedScore>& listed, const DegreeTerm& degree, Form form)
{
    std::vector<double> rowZero(w, border), columnZero(h, border);
    if (w && h)
        rowZero[0] = columnZero[0] = corner;
    assign(w, h, std::move(rowZero), std::move(columnZero), background, listed, degree, form);
}

void PairScoreTable::_densify()
{
    // The matrix is built aside because fillRow still reads the sparse members. clear then
    // releases them and drops the degree term's pointers; the size is saved first since clear
    // zeroes it.
    FastMatrix<double> dense;
    dense.resize(_width, _height);
    for (uint32_t y = 0; y < _height; ++y)
        fillRow(y, dense.row(y));
    const uint32_t w = _width, h = _height;
    clear();
    _width = w;
    _height = h;
    _dense.data.swap(dense.data);
    _dense.shift = dense.shift;
    _dense.width = w;
    _dense.height = h;
    _shift = _dense.shift;
    _denseData = _dense.data.data();
}

// Look-ups go through _denseData, which is set here once: callers may write elements through the
// returned reference but must not resize it.
FastMatrix<double>& PairScoreTable::makeDense(uint32_t w, uint32_t h, double fill)
{
    clear();
    _dense.resize(w, h, fill);
    if (w && h) {
        _width = w;
        _height = h;
        _shift = _dense.shift;
        _denseData = _dense.data.data();
    }
    return _dense;
}

void PairScoreTable::assignDense(const Matrix<double>& m)
{
    FastMatrix<double>& t = makeDense(m.width, m.height);
    for (uint32_t y = 0; y < m.height; ++y)
        std::copy(&m.data[size_t(y) * m.width], &m.data[size_t(y) * m.width] + m.width, t.row(y));
}

bool PairScoreTable::writeToFile(const std::string& path, const std::string& record) const
{
    // False without a message for what the file format cannot express: a dense or empty table, or
    // one whose degree term points to data outside it.
    if (_denseData || _width == 0 || _degree.weight != 0.0)
        return false;
    const size_t count = listedCount();
    const uint64_t bytes = payloadBytes(_width, _height, count);
    if (bytes > 0xFFFFFFFFull) {
        Console::Error("ERROR: PairScoreTable::writeToFile(%s) - table too large for a work file (%zu pairs)\n",
                       path.c_str(), count);
        return false;
    }
    std::vector<unsigned char> payload(bytes);
    unsigned char* out = payload.data();
    auto put = [&out](const void* data, size_t n) {
        if (n)
            memcpy(out, data, n);
        out += n;
    };
    const SparseHead head{_width, _height, uint64_t(count), _background};
    put(&head, sizeof(head));
    put(_rowZero.data(), _rowZero.size() * sizeof(double));
    put(_columnZero.data(), _columnZero.size() * sizeof(double));
    put(_offsets.data(), _offsets.size() * sizeof(uint32_t));
    put(_columns.data(), count * sizeof(uint32_t));
    put(_values.data(), count * sizeof(double));
    return writeWorkFile(path, SPARSE_MAGIC, payload.data(), 1, uint32_t(bytes), 1, true, record);
}

bool PairScoreTable::readFromFile(const std::string& path, const std::string& record, uint32_t w, uint32_t h,
                                  Form form)
{
    std::vector<unsigned char> payload;
    const WorkFileRead result = readWorkFile(path, SPARSE_MAGIC, 1, [&](uint32_t bytes, uint32_t rows) -> void* {
        if (rows != 1 || bytes < sizeof(SparseHead))
            return nullptr;
        try {
            payload.resize(bytes);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return payload.data();
    }, record);
    if (result != WorkFileRead::READ)
        return false;
    SparseHead head;
    memcpy(&head, payload.data(), sizeof(head));
    // Another network under a colliding name, or a payload that does not describe one table.
    if (head.width != w || head.height != h || w == 0 || h == 0 || head.count > payload.size() ||
        payload.size() != payloadBytes(w, h, head.count))
        return false;
    const unsigned char* in = payload.data() + sizeof(head);
    auto take = [&in](void* data, size_t n) {
        if (n)
            memcpy(data, in, n);
        in += n;
    };
    std::vector<double> rowZero(w), columnZero(h);
    std::vector<uint32_t> offsets(size_t(h) + 1);
    std::vector<ListedScore> listed(head.count);
    take(rowZero.data(), w * sizeof(double));
    take(columnZero.data(), h * sizeof(double));
    take(offsets.data(), offsets.size() * sizeof(uint32_t));
    // Row 0 has no listed pairs, its elements being in rowZero, so the first two offsets must both
    // be 0.
    if (offsets[0] != 0 || offsets[1] != 0 || offsets[h] != head.count)
        return false;
    const unsigned char* columns = in;
    const unsigned char* values = in + head.count * sizeof(uint32_t);
    for (uint32_t y = 1; y < h; ++y) {
        if (offsets[y + 1] < offsets[y] || offsets[y + 1] > head.count)
            return false;
        for (uint32_t k = offsets[y]; k < offsets[y + 1]; ++k) {
            ListedScore& e = listed[k];
            e.y = y;
            // Copied bytewise, as the values can start at an address that is no multiple of 8,
            // after an odd number of 4-byte offsets and columns.
            memcpy(&e.x, columns + size_t(k) * sizeof(uint32_t), sizeof(uint32_t));
            memcpy(&e.value, values + size_t(k) * sizeof(double), sizeof(double));
            // Columns must lie in 1 to w - 1 and rise strictly within a row, which the sorted
            // search depends on.
            if (e.x == 0 || e.x >= w || (k > offsets[y] && e.x <= listed[k - 1].x))
                return false;
        }
    }
    payload = std::vector<unsigned char>();
    assign(w, h, std::move(rowZero), std::move(columnZero), head.background, listed, DegreeTerm(), form);
    return true;
}
