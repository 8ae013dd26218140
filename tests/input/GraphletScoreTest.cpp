/*
 * Checks how graphlet signatures are read into the prototypes of a group and how two signatures
 * are turned into a distance. The reader tests compare the printed messages and then look at the
 * counts and flags of each prototype. The distance tests bypass the reader: SigNode fills in
 * counts and logarithms directly, and the expected values are worked out from the same weight
 * table the code uses.
 */
#include <cmath>
#include <numeric>

#include "InputTestSupport.h"
#include "input/GraphletScore.h"

using namespace korvel_test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// 73 counts per signature, at indices 0 to 72.
const unsigned K = NodePrototype::GRAPHLET_ORBITS;

TEST(GraphletSigs, ReadsBlankLinesCrlfDuplicatesAndExcessFields)
{
    Registry r({"g1", "g2"});
    const std::string path = fixture("graphlet/good.sig");
    bool ok = false;
    // Reading into group 1 shows that the index is honoured: the prototypes of group 0 must stay
    // empty.
    const std::string out = captured([&] { ok = r->ReadGraphletSigs(path, 1); });
    EXPECT_TRUE(ok) << out;
    EXPECT_THAT(out, HasSubstr("ReadGraphletSigs: Ignoring duplicate for C\n"));
    // Fields after the last count bring only a message, whereas a missing count fails the whole
    // read.
    EXPECT_THAT(out, HasSubstr("ReadGraphletSigs(" + path + ") Line 8: Excess data at end of line\n"));
    // The repeated C is not counted, so the number is that of distinct names.
    EXPECT_THAT(out, HasSubstr("ReadGraphletSigs: " + path + " -> 4 entries\n"));
    EXPECT_TRUE(r->hasGraphletSigs);
    EXPECT_TRUE(r->prototypes[0].empty());
    ASSERT_EQ(r->prototypes[1].size(), 4u);
    for (const char* name : {"A", "B", "C", "D"})
        EXPECT_TRUE(r->getProto(name, 1)->hasGraphletSig) << name;
    EXPECT_EQ(r->getProto("B", 1)->graphletCounts[0], 1u);
    EXPECT_EQ(r->getProto("B", 1)->graphletCounts[72], 0u);
    const NodePrototype* c = r->getProto("C", 1);
    const NodePrototype* d = r->getProto("D", 1);
    for (unsigned k = 0; k < K; ++k) {
        // Each count equals its index, so a parser that is off by one field fails at once.
        EXPECT_EQ(c->graphletCounts[k], k); // the first signature (C|x) wins over the later C
        EXPECT_EQ(d->graphletCounts[k], k); // the excess 74th field is not a count
    }
}

TEST(GraphletSigs, FailuresStopTheReadWithTheirMessage)
{
    struct Case {
        const char* file;
        std::string message;
        const char* lastGood; // prototype that still got its signature
        const char* unread;   // prototype after the failure, never reached
    };
    // Signatures read before the failing line are kept, so a failed read can leave a group partly
    // filled. lastGood is null where the first line already fails.
    const Case cases[] = {
        {"short72.sig", "Line 3: Expected more data at index 72\n", "A", nullptr},
        {"dup_short.sig", "Line 2: Expected more data at index 10\n", "A", "B"},
        {"negative.sig",
         "Line 1: the count \"-1\" at index 5 is not a whole number from 0 to 18446744073709551615\n", nullptr,
         nullptr},
        {"blank_name.sig", "ReadGraphletSigs ERROR: name empty?!\n", "A", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Registry r({"g1"});
        const std::string path = fixture(std::string("graphlet/") + c.file);
        bool ok = true;
        const std::string out = captured([&] { ok = r->ReadGraphletSigs(path, 0); });
        EXPECT_FALSE(ok);
        // rfind with start position 0 can match only at the beginning, so this asks whether the
        // message starts with "Line"; only those messages carry the path in front.
        const std::string full = c.message.rfind("Line", 0) == 0 ? "ReadGraphletSigs(" + path + ") " + c.message
                                                                 : c.message;
        EXPECT_THAT(out, HasSubstr(full));
        EXPECT_THAT(out, Not(HasSubstr("entries")));
        if (c.lastGood) {
            EXPECT_TRUE(r->getProto(c.lastGood, 0)->hasGraphletSig);
        }
        if (c.unread) {
            // Looked up with count because getProto would create the missing prototype.
            EXPECT_EQ(r->prototypes[0].count(c.unread), 0u);
        }
    }
    // A count that is no whole number is named with its place.
    for (const char* bad : {"1.5", "nan", "18446744073709551616", "7x"}) {
        // A fraction, a word, a number one above the 64-bit maximum and a digit with trailing
        // text: each has to be refused as a whole, not cut, rounded or wrapped.
        SCOPED_TRACE(bad);
        const ScratchDir dir;
        std::string line = "A";
        for (unsigned k = 0; k < K; ++k)
            line += k == 3 ? std::string(" ") + bad : " 1";
        const std::string path = dir.write("bad.sig", line + "\n");
        Registry r({"g1"});
        bool ok = true;
        const std::string out = captured([&] { ok = r->ReadGraphletSigs(path, 0); });
        EXPECT_FALSE(ok);
        EXPECT_THAT(out, HasSubstr("ReadGraphletSigs(" + path + ") Line 1: the count \"" + bad +
                                   "\" at index 3 is not a whole number from 0 to 18446744073709551615\n"));
    }
    // The failing line's own prototype keeps no signature.
    Registry r({"g1"});
    // The second signature lacks just its last count, so the flag may be set only once all 73 have
    // been read.
    captured([&] { r->ReadGraphletSigs(fixture("graphlet/short72.sig"), 0); });
    EXPECT_FALSE(r->getProto("B", 0)->hasGraphletSig);
}

TEST(GraphletSigs, MissingFileStillMarksSignaturesAsLoaded)
{
    Registry r({"g1"});
    const std::string out = captured([&] { EXPECT_FALSE(r->ReadGraphletSigs("/nonexistent/s.sig", 0)); });
    EXPECT_EQ(out, "ReadGraphletSigs ERROR: File not found: /nonexistent/s.sig\n");
    // The holder's flag is set although nothing was read; whether a protein has a signature is
    // told by hasGraphletSig of its prototype.
    EXPECT_TRUE(r->hasGraphletSigs);
}

TEST(GraphletWeights, MatchTheOrbitTable)
{
    EXPECT_DOUBLE_EQ(graphlet_weights[0], 1.0);
    EXPECT_DOUBLE_EQ(graphlet_weights[72], 1.0 - std::log(72.0) / std::log(73.0));
    EXPECT_DOUBLE_EQ(graphlet_weights[71], 1.0 - std::log(69.0) / std::log(73.0));
    EXPECT_DOUBLE_EQ(graphlet_weights[40], 1.0 - std::log(23.0) / std::log(73.0));
    // The distance divides by this sum, so changing a weight calls for a new divisor there and in
    // the tests below.
    EXPECT_NEAR(std::accumulate(graphlet_weights, graphlet_weights + K, 0.0), 30.2473199, 1e-6);
}

// A node with the given counts and the logarithms Prepare would compute.
struct SigNode {
    explicit SigNode(const std::vector<unsigned>& counts)
    {
        // Counts not given are 0, and adding 1 before the logarithm makes the logarithm of a zero
        // count 0.
        for (unsigned k = 0; k < K; ++k) {
            proto.graphletCounts[k] = k < counts.size() ? counts[k] : 0;
            proto.graphletLogs[k] = std::log(double(proto.graphletCounts[k]) + 1.0);
        }
        proto.hasGraphletSig = true;
        // The node points into this same object, so a SigNode must not be copied: the copy's node
        // would still refer to the original's prototype.
        node.proto = &proto;
    }
    NodePrototype proto;
    ProteinNode node;
};

TEST(GraphletDistance, HandComputedValues)
{
    const SigNode zero({});
    const SigNode one({1});
    EXPECT_EQ(calcGraphletDistance(&zero.node, &zero.node), 0.0);
    // Only index 0 differs, with weight 1: |log(1) - log(2)| over log(1 + 2) is about 0.631, and
    // divided by the weight sum about 0.0209.
    EXPECT_DOUBLE_EQ(calcGraphletDistance(&zero.node, &one.node), std::log(2.0) / std::log(3.0) / 30.24731991);

    std::vector<unsigned> big(K), other(K);
    for (unsigned k = 0; k < K; ++k) {
        big[k] = k * 1000 + 5000; // beyond any small-count shortcut
        other[k] = k % 3;
    }
    const SigNode a(big), b(other);
    double expected = 0;
    // Each term stays below its weight, since the difference is at most log(max + 1) and the
    // divisor is log(max + 2). Divided by the weight sum, the total therefore stays below 1.
    for (unsigned k = 0; k < K; ++k)
        expected += graphlet_weights[k] * std::fabs(std::log(big[k] + 1.0) - std::log(other[k] + 1.0))
                    / std::log(double(std::max(big[k], other[k])) + 2.0);
    expected /= 30.24731991;
    // Compared exactly, so the loop above has to add and divide in the same order as the function;
    // an equal formula written differently may differ in the last bits.
    EXPECT_EQ(calcGraphletDistance(&a.node, &b.node), expected);
    EXPECT_EQ(calcGraphletDistance(&b.node, &a.node), expected);
    EXPECT_LT(expected, 1.0);
    EXPECT_GT(expected, 0.0);
}

} // namespace
