/*
 * Loads the matrix of one pair of groups into the registry: its size, then H + W protein entries,
 * then H rows of W numbers. The entries are read from the text even when a work file supplies the
 * numbers, because they register the nodes and give them their matrix index. All parts come from
 * one stream in that order, so the row reader starts exactly where the entry loop stopped.
 */
#include "input/BlastMatrixReader.h"

#include <cstdio>
#include <new>

#include "input/LineReader.h"
#include "input/LineScanner.h"
#include "input/ProteinHolder.h"
#include "util/Console.h"
#include "util/ProgressBar.h"
#include "util/WorkFile.h"
#include "util/tools.h"

namespace {

// Each fault has its own value because Read words its message from it, together with the row and
// column at which reading stopped.
enum class RowsResult { Ok, MissingLine, ShortLine, BadValue, NulByte };

// Reads the h x w numbers that follow the entry list; on failure row and col tell where.
RowsResult readBLASTRows(std::istream& in, Matrix<double>& m, unsigned& row, unsigned& col)
{
    std::string line;
    std::getline(in, line); // rest of the line the entries ended on
    ProgressBar bar(m.height);
    for (row = 0; row < m.height; ++row) {
        bool got = bool(std::getline(in, line));
        if (got)
            chompNewline(line);
        // Blank lines are skipped only before the first row. A later blank line counts as a row
        // and is not passed over.
        while (row == 0 && got && line.empty()) {
            got = bool(std::getline(in, line));
            if (got)
                chompNewline(line);
        }
        if (!got)
            return RowsResult::MissingLine;
        // A NUL would end the line early: its value read in part, the rest unseen.
        if (line.find('\0') != std::string::npos)
            return RowsResult::NulByte;
        LineScanner scan(line);
        // The row is filled through a plain pointer, which relies on the matrix keeping the values
        // of a row side by side.
        double* values = &m.at(row, 0);
        for (col = 0; col < m.width; ++col) {
            if (scan.AtEnd())
                return RowsResult::ShortLine;
            if (!scan.NextDouble(values[col]))
                return RowsResult::BadValue;
        }
        bar.Step();
    }
    return RowsResult::Ok;
}

// Next white-space separated token of the stream as an unsigned number.
bool readUnsigned(std::istream& in, unsigned& value)
{
    // Extracting straight into an unsigned would accept "-1" and wrap it to a huge value, so the
    // token is taken as text and handed whole to parseUnsigned.
    std::string token;
    return bool(in >> token) && parseUnsigned(token.data(), token.data() + token.size(), value);
}

// The work file of a raw matrix; none is written when work files are off.
void writeWorkfile(const ProteinHolder& registry, const Matrix<double>& m, const std::string& path,
                   const std::string& record)
{
    // The test of the setting comes first, so nothing is written when work files are off. A failed
    // write only leaves out the message: the matrix is already in memory and Read still succeeds.
    if (!registry.settings.noWorkfiles && m.writeToFile(path, true, record))
        Console::Info("ReadBLASTMatrix: Wrote work file %s\n", path.c_str());
}

} // namespace

bool BlastMatrixReader::Read(ProteinHolder& registry, unsigned a, unsigned b, const std::string& file, bool useWorkfile)
{
    // Set before any check, so the flag stays set even when the load fails.
    registry.hasBLAST = true;
    const unsigned N = unsigned(registry.nodesByName.size());
    // Together the two tests also keep a below N, which the per-group look-ups and pairIndex need.
    if (a >= b || b >= N) {
        Console::Error("ReadBLASTMatrix ERROR: Invalid group pair (%u, %u) for %u groups\n", a, b, N);
        return false;
    }
    LineReader reader("ReadBLASTMatrix", file);
    if (!reader.isOpen())
        return false;
    std::istream& in = reader.stream();
    unsigned H = 0, W = 0;
    if (!readUnsigned(in, H) || !readUnsigned(in, W)) {
        Console::Error("ReadBLASTMatrix ERROR: %s does not begin with the matrix height and width\n", file.c_str());
        return false;
    }
    Console::Info("ReadBLASTMatrix: w = %u, h = %u\n", W, H);
    if (H == 0 || W == 0)
        return false;

    // Added in 64 bits: in 32 bits a height of 4294967295 and a width of 1 would wrap to 0 and no
    // entry would be read.
    const unsigned long long entries = (unsigned long long)H + W;
    unsigned good = 0, fails = 0;
    std::string codeText, name;
    for (unsigned long long k = 0; k < entries; ++k) {
        if (!(in >> codeText >> name)) {
            Console::Error("ReadBLASTMatrix ERROR: %s ends inside its entry list (%llu of %llu entries read)\n",
                           file.c_str(), k, entries);
            return false;
        }
        unsigned code = 0;
        parseUnsigned(codeText.data(), codeText.data() + codeText.size(), code);
        if (code != 1 && code != 2) {
            Console::Error("ReadBLASTMatrix: group is wrong\n");
            return false;
        }
        const unsigned g = code == 1 ? a : b;
        fixProteinName(name);
        if (!isNameWord(name)) {
            Console::Error("ReadBLASTMatrix ERROR: %s entry %llu: the protein name \"%s\" is empty (names are cut at "
                           "their first '|') or holds a control character\n",
                           file.c_str(), k + 1, name.c_str());
            return false;
        }
        ProteinNode* node = registry.Get(g, name, true);
        // A node that cannot be had is counted and the loop goes on, so the stream stays in step
        // and the matrix is still loaded. The closing test of fails then makes Read return false.
        if (!node) {
            ++fails;
            continue;
        }
        registry.blastEntries[g].push_back(node);
        // The index is the node's place in the list of its own group, not in the file: with empty
        // lists and the codes 1, 1, 2, the third entry gets index 0 in group b.
        node->blastIndex = int(registry.blastEntries[g].size() - 1);
        ++good;
    }
    Console::Info("ReadBLASTMatrix: %u good, %u fails\n", good, fails);
    Console::Info("ReadBLASTMatrix: Loading Matrix (%u entries)...\n", H * W);

    const unsigned p = pairIndex(a, b, N);
    // Makes room for every pair at once: 4 groups give 4 x 3 / 2 = 6 matrices. The reference m is
    // taken only afterwards, since growing the vector may move its elements.
    if (registry.blastMatrices.size() <= p)
        registry.blastMatrices.resize(size_t(N) * (N - 1) / 2);
    Matrix<double>& m = registry.blastMatrices[p];
    const std::string workfile = file + ".bin";
    // The record holds the fingerprint of the source and accompanies the work file both when it is
    // read and when it is written. It stays empty when no work file is wanted.
    const std::string record = useWorkfile ? "BLAST matrix of " + sourceFingerprint(file) : std::string();
    bool cached = useWorkfile && m.readFromFile(workfile, record);
    // A work file of another matrix under this name cannot serve these entries.
    if (cached && (m.height != H || m.width != W)) {
        m.clear();
        cached = false;
    }
    if (cached)
        Console::Info("ReadBLASTMatrix: Read work file %s for %s\n", workfile.c_str(), file.c_str());
    if (!cached) {
        // Height and width come straight from the file, so an absurd size has to end in a message
        // here rather than in an exception that leaves Read.
        try {
            m.resize(W, H);
        } catch (const std::bad_alloc&) {
            Console::Error("ReadBLASTMatrix ERROR: Not enough memory for a %u x %u matrix\n", H, W);
            return false;
        }
        Console::Info("ReadBLASTMatrix: Reading text (may take a while)...\n");
        unsigned row = 0, col = 0;
        const RowsResult r = readBLASTRows(in, m, row, col);
        if (r != RowsResult::Ok) {
            // An incomplete matrix must not pass the size check of Prepare.
            m.clear();
            if (r == RowsResult::MissingLine)
                Console::Error("ReadBLASTMatrix - not enough lines (%u of %u)\n", row, H);
            else if (r == RowsResult::BadValue)
                Console::Error("ReadBLASTMatrix ERROR: %s matrix row %u: value %u is not a finite number\n",
                               file.c_str(), row + 1, col + 1);
            else if (r == RowsResult::NulByte)
                Console::Error("ReadBLASTMatrix ERROR: %s matrix row %u: a NUL byte, which no text line holds\n",
                               file.c_str(), row + 1);
            else
                Console::Error("ReadBLASTMatrix - matrix line %u too short (%u of %u)\n", row, col, W);
            return false;
        }
        if (useWorkfile)
            writeWorkfile(registry, m, workfile, record);
    }
    Console::Info("ReadBLASTMatrix: ... Done!\n");
    return fails == 0;
}
