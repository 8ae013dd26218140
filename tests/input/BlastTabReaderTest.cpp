/*
 * Checks how a tabular BLAST report becomes a sorted list of protein pairs, each with the distance
 * 1 - similarity. The fixture creates and numbers the proteins, writes the report text to a
 * scratch file, and spreads the listed pairs over a table prefilled with 0.75, so a cell that
 * keeps this value was not listed. The tests vary the score, the transform and the group of the
 * first column, and then feed in lines that must stop the read.
 */
#include "InputTestSupport.h"

#include "input/BlastTabReader.h"
#include "input/SimilarityTransform.h"

using namespace korvel_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Groups g (a1 a2 a3) and h (b1 b2), numbered; hits listed with h's proteins first.
class BlastTabReaderTest : public ScratchDirTest {
protected:
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        for (const char* a : {"a1", "a2", "a3"})
            registry->Get(0, a, true);
        for (const char* b : {"b1", "b2"})
            registry->Get(1, b, true);
        // A new node has identifier 0, so numbering has to follow the creation of all proteins. It
        // gives a1 to a3 the numbers 1 to 3 and b1 and b2 the numbers 1 and 2.
        registry->setupNodeIDs();
    }
    // Reads text as the report of the pair with the given first-column group, the listed pairs
    // spread over a table of the two groups (border included) that holds 0.75 elsewhere.
    bool read(const std::string& text, unsigned first, bool useEValue, Matrix<double>& table, std::string& out,
              unsigned transform = SimilarityTransform::GIVEN)
    {
        writeFile(dir + "/hits.tsv", text);
        bool ok = false;
        std::vector<ListedScore> listed;
        out = captured(
            [&] { ok = BlastTabReader::Read(*registry, 0, 1, first, dir + "/hits.tsv", useEValue, transform, listed); });
        // Identifiers start at 1, so three proteins of g need four columns and two of h need three
        // rows; row 0 and column 0 belong to no protein.
        table.resize(4, 3);
        std::fill(table.data.begin(), table.data.end(), 0.75);
        for (size_t k = 0; k < listed.size(); ++k) {
            if (k > 0) {
                // The order is strict, by row and then by column, so a pair listed twice fails
                // here as well.
                EXPECT_TRUE(listed[k - 1].y < listed[k].y ||
                            (listed[k - 1].y == listed[k].y && listed[k - 1].x < listed[k].x));
            }
            table.at(listed[k].y, listed[k].x) = listed[k].value;
        }
        return ok;
    }
    static std::string hit(const std::string& q, const std::string& s, const std::string& evalue,
                           const std::string& bits)
    {
        // The eight middle fields are fixed filler that completes the 12 fields of a line; the
        // tests vary the names, the e-value and the bit score.
        return q + "\t" + s + "\t90.0\t100\t10\t0\t1\t100\t1\t100\t" + evalue + "\t" + bits + "\n";
    }

    Registry registry{{"g", "h"}};
};

TEST_F(BlastTabReaderTest, EachTransformWithTheBestHitPerPair)
{
    // Seven hits, with a comment line and a blank line that are passed over. b1|sp|x is cut to b1,
    // so a1 and b1 have two hits and the stronger one (200, 1e-50) counts. b9, a7 and a9 are
    // unknown, which leaves four hits for three pairs.
    const std::string report = "# BLASTP 2.12.0+\n" + hit("b1", "a1", "1e-50", "200") +
                               hit("b1|sp|x", "a1", "1e-20", "80") + hit("b2", "a2", "0.0", "400") +
                               hit("b2", "a3", "2e-5", "40") + "\n" + hit("b9", "a1", "1e-200", "800") +
                               hit("b1", "a7", "1e-10", "30") + hit("b2", "a9", "3", "10");
    struct Case {
        bool useEValue;
        // GIVEN leaves the choice of score to useEValue, while EVALUE takes the e-value even when
        // useEValue is false.
        unsigned transform;
        // For a3 and b2 the per-protein value is sqrt(40/40 * 40/400) = sqrt(0.1), and by rank it
        // is sqrt(1/1 * 1/2). The skipped hit of b9 does not count as a1's best here, or a1b1
        // would be below 1.
        double a1b1, a2b2, a3b2;  // expected similarities
        const char* summary;
    };
    // -log10(2e-5) is 5 - log10(2), about 4.699, which gives a similarity of about 0.026. An
    // e-value of 0.0 has no finite logarithm and is expected as similarity 1.
    const double evalueA3b2 = (5 - std::log10(2.0)) / 180;
    // The divisor 800 is the score of the skipped b9 hit: 200/800 = 0.25, 400/800 = 0.5 and 40/800
    // = 0.05. With the kept hits alone it would be 400 and these values would double.
    const Case cases[] = {
        // The largest score of the file, hits of other proteins included.
        {false, SimilarityTransform::GIVEN, 0.25, 0.5, 0.05, "similarity = bit score / 800\n"},
        {false, SimilarityTransform::MAXIMUM, 0.25, 0.5, 0.05, "similarity = bit score / 800\n"},
        {true, SimilarityTransform::GIVEN, 50.0 / 180, 1.0, evalueA3b2, "similarity = -log10(e-value) / 180\n"},
        {false, SimilarityTransform::EVALUE, 50.0 / 180, 1.0, evalueA3b2, "similarity = -log10(e-value) / 180\n"},
        // a3's best hit is b2, b2's is a2 (ten times a3's score); ranks 1 and 2.
        {false, SimilarityTransform::PER_PROTEIN, 1.0, 1.0, std::sqrt(0.1), "similarity = bit score (per protein)\n"},
        {false, SimilarityTransform::RANK, 1.0, 1.0, std::sqrt(0.5), "similarity = bit score (by rank)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.useEValue << " " << SimilarityTransform::name(c.transform));
        Matrix<double> t;
        std::string out;
        ASSERT_TRUE(read(report, 1, c.useEValue, t, out, c.transform)) << out;
        // Rows: identifiers in h, columns: identifiers in g.
        ASSERT_EQ(t.height, 3u);
        ASSERT_EQ(t.width, 4u);
        EXPECT_NEAR(t.at(1, 1), 1 - c.a1b1, 1e-12);
        EXPECT_NEAR(t.at(2, 2), 1 - c.a2b2, 1e-12);
        EXPECT_NEAR(t.at(2, 3), 1 - c.a3b2, 1e-12);
        // A pair without a hit is left out of the list, not listed with distance 1.
        EXPECT_EQ(t.at(1, 2), 0.75);  // no hit
        EXPECT_EQ(t.at(0, 0), 0.75);
        EXPECT_THAT(out, HasSubstr("ReadBlastTab: " + dir + "/hits.tsv: 3 of 7 hits skipped for naming proteins that "
                                   "are not in the networks (1 distinct names in the query column, not in h; 2 in "
                                   "the subject column, not in g)\n"));
        EXPECT_THAT(out, HasSubstr(std::string("-> 3 protein pairs from 4 hits, ") + c.summary));
        EXPECT_THAT(out, Not(HasSubstr("swapped")));
    }
}

TEST_F(BlastTabReaderTest, SwappedColumnsAreNamed)
{
    Matrix<double> t;
    std::string out;
    // The call names h as the first-column group, but two of the three lines start with a protein
    // of g. The reader only prints its hint: the third line fits, so the read succeeds.
    ASSERT_TRUE(read(hit("a1", "b1", "1e-5", "30") + hit("a2", "b2", "1e-9", "60") + hit("b1", "a3", "1e-9", "60"), 1,
                     false, t, out));
    EXPECT_THAT(out, HasSubstr("ReadBlastTab: " + dir + "/hits.tsv: the columns look swapped: 2 of 3 lines name a "
                               "protein of g in the first column and 2 one of h in the second; the first-column "
                               "group is probably g\n"));
}

TEST_F(BlastTabReaderTest, QueriesMayComeFromTheLowerGroup)
{
    Matrix<double> t;
    std::string out;
    ASSERT_TRUE(read(hit("a3", "b1", "1e-5", "30") + hit("a1", "b2", "1e-9", "60"), 0, false, t, out)) << out;
    // The table keeps h in its rows although g now fills the first column. The best score is 60,
    // so a3 with b1 has 1 - 30/60 = 0.5 and a1 with b2 has 1 - 60/60 = 0.
    EXPECT_NEAR(t.at(1, 3), 0.5, 1e-12);
    EXPECT_EQ(t.at(2, 1), 0.0);
}

TEST_F(BlastTabReaderTest, MalformedLinesStopTheReadWithTheirNumber)
{
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {hit("b1", "a1", "1e-5", "30") + "b1\ta2\t90.0\t100\n",
         "line 2: expected 12 fields (query, subject, identity, length, mismatches, gap openings, query start, query "
         "end, subject start, subject end, e-value, bit score), found 4\n"},
        {"\n" + hit("b1", "a1", "1e-5x", "30"), "line 2: the e-value \"1e-5x\" is not a finite number of at least 0\n"},
        {hit("b1", "a1", "1e-5", "-3"), "line 1: the bit score \"-3\" is not a finite number of at least 0\n"},
        {hit("b1", "a1", "1e-5", "nan"), "line 1: the bit score \"nan\" is not a finite number of at least 0\n"},
        // One infinite score would make every other similarity 0.
        {hit("b1", "a1", "1e-5", "inf"), "line 1: the bit score \"inf\" is not a finite number of at least 0\n"},
        {hit("b1", "a1", "1e-5", "30") + hit("b2", "a1", "1e-5", "1e999"),
         "line 2: the bit score \"1e999\" is not a finite number of at least 0\n"},
        {hit("b1", "a1", "1e-5", "30") + std::string("\0", 1) + hit("b2", "a1", "1e-5", "30"),
         "line 2: a NUL byte, which no text line holds\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Matrix<double> t;
        std::string out;
        EXPECT_FALSE(read(c.text, 1, false, t, out));
        EXPECT_THAT(out, HasSubstr("ReadBlastTab ERROR: " + dir + "/hits.tsv " + c.message));
    }
    std::vector<ListedScore> t;
    // Called directly, because the read helper creates its report file before each call.
    const std::string out =
        captured([&] { EXPECT_FALSE(BlastTabReader::Read(*registry, 0, 1, 1, "/nonexistent/x.tsv", false, 0, t)); });
    EXPECT_THAT(out, HasSubstr("ReadBlastTab ERROR: File not found: /nonexistent/x.tsv\n"));
}

} // namespace
