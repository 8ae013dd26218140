/*
 * Checks how the BLAST score matrix of one pair of groups is read from text, cached in a binary
 * work file and refused when the text is broken. Each test builds a fresh Registry, runs the
 * reader inside captured so that its printed lines can be compared, and then inspects the matrix
 * and entry lists left in the holder. Counting the files in the scratch directory shows whether a
 * work file was written.
 */
#include "InputTestSupport.h"

#include "util/WorkFile.h"

using namespace korvel_test;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class BlastReader : public ScratchDirTest {
protected:
    // Reads a fixture copied into the scratch directory (the work file lands next to it).
    bool read(Registry& r, const std::string& name, std::string& out, unsigned a = 0, unsigned b = 1)
    {
        const std::string path = copyFixture("blast/" + name);
        bool ok = false;
        // captured returns the printed text, so the reader's result has to leave the lambda
        // through ok.
        out = captured([&] { ok = BlastMatrixReader::Read(*r, a, b, path, true); });
        return ok;
    }
};

TEST_F(BlastReader, ReadsInterleavedEntriesAndWritesWorkFile)
{
    Registry r({"g1", "g2"});
    std::string out;
    EXPECT_TRUE(read(r, "good.blast", out));
    EXPECT_THAT(out, HasSubstr("ReadBLASTMatrix: w = 3, h = 2\n"
                               "ReadBLASTMatrix: 5 good, 0 fails\n"
                               "ReadBLASTMatrix: Loading Matrix (6 entries)...\n"
                               "ReadBLASTMatrix: Reading text (may take a while)...\n"));
    EXPECT_THAT(out, EndsWith("ReadBLASTMatrix: ... Done!\n"));
    EXPECT_TRUE(r->hasBLAST);
    const Matrix<double>& m = r->blastMatrices[0];
    ASSERT_EQ(m.height, 2u);
    ASSERT_EQ(m.width, 3u);
    // Values lie row by row, so cell (y, x) is data[y * width + x]: 3.5 at index 5 is row 1,
    // column 2.
    EXPECT_EQ(m.data, (std::vector<double>{0.5, 1e-10, -1, 0.25, 0, 3.5}));
    // Entry order decides rows and columns; names are cut at the bar.
    ASSERT_EQ(r->blastEntries[0].size(), 2u);
    ASSERT_EQ(r->blastEntries[1].size(), 3u);
    EXPECT_EQ(r->blastEntries[0][1], r.node(0, "p2"));
    EXPECT_EQ(r->blastEntries[1][1], r.node(1, "q2"));
    // blastIndex is the protein's position among the entries of its own group, from 0: q3 is the
    // third column, p1 the first row.
    EXPECT_EQ(r.node(1, "q3")->blastIndex, 2);
    EXPECT_EQ(r.node(0, "p1")->blastIndex, 0);
    EXPECT_EQ(listDir(dir).size(), 2u); // the text file and its finished work file, no temporary left
    EXPECT_THAT(out, HasSubstr("ReadBLASTMatrix: Wrote work file " + dir + "/good.blast.bin\n"));
}

TEST_F(BlastReader, SecondReadUsesTheWorkFileWhileTheTextIsUnchanged)
{
    std::string out;
    {
        // This registry ends with the block; what stays behind for the reads below is the text and
        // its work file.
        Registry r({"g1", "g2"});
        ASSERT_TRUE(read(r, "good.blast", out));
    }
    const std::string path = dir + "/good.blast", workfile = path + ".bin";
    auto readAgain = [&](Registry& r) {
        bool ok = false;
        out = captured([&] { ok = BlastMatrixReader::Read(*r, 0, 1, path, true); });
        EXPECT_TRUE(ok) << out;
    };
    // Plant a different matrix of the right size, made of this text: a read that uses it shows it.
    Matrix<double> planted;
    // resize takes the width first, while at takes the row first, so (1, 2) is the last cell of
    // this matrix of two rows and three columns.
    planted.resize(3, 2);
    planted.at(1, 2) = 42;
    // The label carries the fingerprint of the text as it stands; with any other label the reader
    // would rebuild the file and the planted 42 would not show.
    ASSERT_TRUE(planted.writeToFile(workfile, true, "BLAST matrix of " + sourceFingerprint(path)));
    Registry r({"g1", "g2"});
    readAgain(r);
    EXPECT_THAT(out, HasSubstr("ReadBLASTMatrix: 5 good, 0 fails\nReadBLASTMatrix: Loading Matrix (6 entries)...\n"
                               "ReadBLASTMatrix: Read work file " + workfile + " for " + path + "\n"
                               "ReadBLASTMatrix: ... Done!\n"));
    EXPECT_THAT(out, Not(HasSubstr("Reading text")));
    EXPECT_EQ(r->blastMatrices[0].data, planted.data);

    // One value of the text changed (same size): the work file no longer stands for it.
    std::string text = readFile(path);
    // The replacement is as long as the original, so a fingerprint made from the file size alone
    // would miss the change.
    text.replace(text.find("3.5"), 3, "2.5");
    writeFile(path, text);
    Registry changed({"g1", "g2"});
    readAgain(changed);
    EXPECT_THAT(out, HasSubstr("Work file " + workfile + " was built from other input or settings: it is rebuilt\n"));
    EXPECT_THAT(out, HasSubstr("Reading text"));
    EXPECT_EQ(changed->blastMatrices[0].at(1, 2), 2.5);

    // A work file of another shape cannot belong to these entries: the text is read again.
    planted.resize(2, 2);
    // The label matches the changed text this time, which leaves the shape, 2 by 2 against 2 rows
    // and 3 columns, as the reason to refuse the file.
    ASSERT_TRUE(planted.writeToFile(workfile, true, "BLAST matrix of " + sourceFingerprint(path)));
    Registry again({"g1", "g2"});
    readAgain(again);
    EXPECT_THAT(out, HasSubstr("Reading text"));
    EXPECT_EQ(again->blastMatrices[0].at(0, 0), 0.5);
}

TEST_F(BlastReader, WorkFileFlagAndNoWorkfiles)
{
    Registry r({"g1", "g2"});
    const std::string path = copyFixture("blast/good.blast");
    // With the last argument false the read still succeeds, but the copied fixture stays the one
    // file in the directory.
    captured([&] { EXPECT_TRUE(BlastMatrixReader::Read(*r, 0, 1, path, false)); });
    EXPECT_EQ(listDir(dir).size(), 1u);
    Registry quiet({"g1", "g2"});
    // The setting outweighs the true passed as last argument below.
    quiet.settings.noWorkfiles = 1;
    captured([&] { EXPECT_TRUE(BlastMatrixReader::Read(*quiet, 0, 1, path, true)); });
    EXPECT_EQ(listDir(dir).size(), 1u);
}

TEST_F(BlastReader, BrokenFilesFailWithTheirMessage)
{
    struct Case {
        const char* file;
        std::string last; // the final line printed
    };
    const Case cases[] = {
        {"h0.blast", "ReadBLASTMatrix: w = 3, h = 0\n"},
        {"code3.blast", "ReadBLASTMatrix: group is wrong\n"},
        {"missing_row.blast", "ReadBLASTMatrix - not enough lines (1 of 2)\n"},
        {"no_rows.blast", "ReadBLASTMatrix - not enough lines (0 of 2)\n"},
        {"short_row.blast", "ReadBLASTMatrix - matrix line 1 too short (2 of 3)\n"},
        {"gap_row.blast", "ReadBLASTMatrix - matrix line 1 too short (0 of 3)\n"},
        {"word_row.blast", "ReadBLASTMatrix ERROR: %s matrix row 1: value 3 is not a finite number\n"},
        {"inf_row.blast", "ReadBLASTMatrix ERROR: %s matrix row 2: value 2 is not a finite number\n"},
        {"nul_row.blast", "ReadBLASTMatrix ERROR: %s matrix row 1: a NUL byte, which no text line holds\n"},
        {"empty_name.blast", "ReadBLASTMatrix ERROR: %s entry 2: the protein name \"\" is empty (names are cut at their "
                             "first '|') or holds a control character\n"},
        {"cut_entries.blast", "ReadBLASTMatrix ERROR: %s ends inside its entry list (3 of 5 entries read)\n"},
        {"bad_header.blast", "ReadBLASTMatrix ERROR: %s does not begin with the matrix height and width\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Registry r({"g1", "g2"});
        std::string out;
        EXPECT_FALSE(read(r, c.file, out));
        std::string last = c.last;
        const size_t p = last.find("%s");
        // Messages without a placeholder are compared as they stand.
        if (p != std::string::npos)
            last.replace(p, 2, dir + "/" + c.file);
        // Matching the end of the output also proves that nothing more is printed after the
        // failure.
        EXPECT_THAT(out, EndsWith(last));
        // The flag is set after a failed read too, so it does not tell that a matrix is there; the
        // matrix size does.
        EXPECT_TRUE(r->hasBLAST);
        // Nothing half-read can pass for a matrix, and no work file is left behind.
        EXPECT_EQ(r->blastMatrices[0].width * r->blastMatrices[0].height, 0u);
        EXPECT_EQ(listDir(dir).size(), 1u);
        // All cases share one scratch directory, so a fixture left here would break the file count
        // of the next case.
        unlink((dir + "/" + c.file).c_str());
    }
}

TEST_F(BlastReader, MissingFileAndBadPair)
{
    Registry r({"g1", "g2", "g3"});
    std::string out = captured([&] {
        EXPECT_FALSE(BlastMatrixReader::Read(*r, 0, 2, dir + "/none.blast", true));
        // The path is missing here as well, yet the message is about the pair: the pair is checked
        // before the file. A group cannot be paired with itself, and index 3 is one past the last
        // of three groups.
        EXPECT_FALSE(BlastMatrixReader::Read(*r, 1, 1, dir + "/none.blast", true));
        EXPECT_FALSE(BlastMatrixReader::Read(*r, 1, 3, dir + "/none.blast", true));
    });
    EXPECT_EQ(out, "ReadBLASTMatrix ERROR: File not found: " + dir + "/none.blast\n"
                   "ReadBLASTMatrix ERROR: Invalid group pair (1, 1) for 3 groups\n"
                   "ReadBLASTMatrix ERROR: Invalid group pair (1, 3) for 3 groups\n");
    EXPECT_TRUE(r->hasBLAST);
}

// Matrices are stored per pair but entry lists per group: the file's two row names go to group 1
// and its three column names to group 2, while the slot of pair (0, 1) stays empty.
TEST_F(BlastReader, HigherPairGoesToItsPairIndex)
{
    Registry r({"g1", "g2", "g3"});
    std::string out;
    ASSERT_TRUE(read(r, "good.blast", out, 1, 2));
    EXPECT_EQ(r->blastMatrices[2].height, 2u); // pair (1, 2) of three groups
    EXPECT_TRUE(r->blastMatrices[0].data.empty());
    EXPECT_EQ(r->blastEntries[1].size(), 2u);
    EXPECT_EQ(r->blastEntries[2].size(), 3u);
}

} // namespace
