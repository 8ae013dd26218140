// Inputs as they come from the field, through the binary: compressed files, edge lists with a
// header line, similarity lists with proteins of no network or raw scores, and the work file of a
// list that changed between runs.
#include <zlib.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "support/ProgramRun.h"

using namespace korvel_test;

namespace {

// Ends in a slash so that a file name can be appended directly. The runs work in the scratch
// directory, so fixtures need this prefix, while files a test writes there go by their bare names.
const std::string FIXTURES = std::string(KORVEL_TEST_DATA_DIR) + "/e2e/fixtures/";

bool contains(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

// The ASSERT macros return from this helper only, which is why it must be void. After a failure
// here the calling test is marked failed but still goes on.
void writeGzip(const std::string& path, const std::string& text)
{
    gzFile f = gzopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(gzwrite(f, text.data(), unsigned(text.size())), int(text.size()));
    // gzclose writes out what is still buffered and the gzip trailer, so a write error may show
    // only here.
    ASSERT_EQ(gzclose(f), Z_OK);
}

// Groups a and b from the given edge lists and the list of b's proteins against a's.
std::vector<std::string> pairRun(const std::string& a, const std::string& b, const std::string& list,
                                 std::vector<std::string> more = {})
{
    // The third name after --seqsim is the group of the list's first column: in a line "B1 A1 0.5"
    // the first protein belongs to b and the second to a. --no-save is part of the list, so a test
    // that saves has to take it out.
    std::vector<std::string> args = {"--grnum", "2", "--groups", "a", "b", "--edgelist", "a", a, "--edgelist", "b", b,
                                     "--seqsim", "a", "b", "b", list, "--pop", "8", "--threads", "2", "--maxiter", "1",
                                     "--no-save"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Runs the same three inputs once as text and once compressed, and expects the same node and
// connection counts from both.
TEST(RealDataInputE2E, CompressedInputsReadAsTheirText)
{
    ScratchDir dir;
    for (const char* name : {"net_a.el", "net_b.el", "b_a.sim"})
        writeGzip(dir.file(std::string(name) + ".gz"), readFile(FIXTURES + name));
    const RunResult plain = run(pairRun(FIXTURES + "net_a.el", FIXTURES + "net_b.el", FIXTURES + "b_a.sim"), dir.path());
    ASSERT_EQ(plain.status, 0) << plain.out;
    const RunResult packed = run(pairRun("net_a.el.gz", "net_b.el.gz", "b_a.sim.gz"), dir.path());
    ASSERT_EQ(packed.status, 0) << packed.out;
    EXPECT_TRUE(contains(packed.out, "ReadNetworkEdgelist: net_a.el.gz -> 8 nodes and 10 connections (group 0)\n"))
        << packed.out;
    EXPECT_TRUE(contains(plain.out, FIXTURES + "net_a.el -> 8 nodes and 10 connections (group 0)\n"));
    EXPECT_TRUE(contains(packed.out, "ReadNetworkEdgelist: net_b.el.gz -> 7 nodes"));
    EXPECT_TRUE(contains(packed.out, "ReadSEQSIMMatrix: ... Done!\n"));

    // A damaged compressed file ends the read with a message, never with a part of the network.
    const std::string whole = readFile(dir.file("net_a.el.gz"));
    // The last 8 bytes of a gzip file are its checksum and length. Cutting 12 removes these and 4
    // bytes of the compressed data, so the stream stays unfinished although its start can still be
    // unpacked.
    dir.write("cut.el.gz", whole.substr(0, whole.size() - 12));
    const RunResult cut = run(pairRun("cut.el.gz", "net_b.el.gz", "b_a.sim.gz"), dir.path());
    EXPECT_NE(cut.status, 0);
    // The expected text stops before the line number, which depends on how much can be unpacked
    // ahead of the cut.
    EXPECT_TRUE(contains(cut.err, "ReadNetworkEdgelist ERROR: cut.el.gz cannot be read past line")) << cut.err;
}

TEST(RealDataInputE2E, HeaderAndCommentLinesOfAnEdgeListAreNamed)
{
    ScratchDir dir;
    dir.write("a.el", "protein1 protein2\n# from the database\n" + readFile(FIXTURES + "net_a.el"));
    const RunResult r = run(pairRun("a.el", FIXTURES + "net_b.el", FIXTURES + "b_a.sim"), dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    // The fixture alone gives 8 nodes and 10 connections. The header read as an edge adds
    // protein1, protein2 and the connection between them, hence 10 and 11; the # line adds
    // nothing.
    EXPECT_TRUE(contains(r.out, "ReadNetworkEdgelist: a.el: 1 lines starting with # skipped\n"
                                "ReadNetworkEdgelist: a.el -> 10 nodes and 11 connections (group 0)\n"))
        << r.out;
    EXPECT_TRUE(contains(r.err, "ReadNetworkEdgelist WARNING: a.el line 1: \"protein1 protein2\" looks like a header "
                                "(neither name occurs again); it is read as an edge: remove the line or start it "
                                "with #\n"))
        << r.err;
    // A first edge whose names occur again is no header.
    const RunResult plain = run(pairRun(FIXTURES + "net_a.el", FIXTURES + "net_b.el", FIXTURES + "b_a.sim"), dir.path());
    EXPECT_FALSE(contains(plain.err, "looks like a header")) << plain.err;
}

TEST(RealDataInputE2E, UnknownProteinsStopTheRunUnlessSkipped)
{
    ScratchDir dir;
    dir.write("list.sim", readFile(FIXTURES + "b_a.sim") + "B9 A1 0.5\nB2 A77 0.5\n");
    const RunResult strict = run(pairRun(FIXTURES + "net_a.el", FIXTURES + "net_b.el", "list.sim"), dir.path());
    EXPECT_EQ(strict.status, 1) << strict.out;
    // Only the first unknown name is expected in the message, with its line and column.
    EXPECT_TRUE(contains(strict.err, "ReadSEQSIMMatrix ERROR: Unknown first protein on line 4: 'B9'\n")) << strict.err;

    const RunResult skipping =
        run(pairRun(FIXTURES + "net_a.el", FIXTURES + "net_b.el", "list.sim", {"-c", "seqSimSkipUnknown=1"}),
            dir.path());
    ASSERT_EQ(skipping.status, 0) << skipping.out;
    // Both appended lines drop out, 2 of 3 + 2 = 5, and each column has one distinct unknown name.
    EXPECT_TRUE(contains(skipping.err, "ReadSEQSIMMatrix: list.sim: 2 of 5 lines skipped for naming proteins that "
                                       "are not in the networks (1 distinct names in the first column, not in b; 1 "
                                       "in the second column, not in a)\n"))
        << skipping.err;
}

TEST(RealDataInputE2E, TransformOptionAndChangedListInTheSameDirectory)
{
    ScratchDir dir;
    // No networks are given, as the option's value is refused on the command line. That ends with
    // status 2, unlike the status 1 of an unknown protein in a list.
    const RunResult bad = runKorvel({"--seqsim-transform", "log"}, dir.path());
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(contains(bad.err, "Error: option 'seqsim-transform': \"log\" is refused, the transform must be given, "
                                  "max, protein, rank or evalue\n"))
        << bad.err;

    // Raw bitscores as given are clamped, and said so; the next run, on changed values in the same
    // directory, rebuilds the work file instead of reading the table of the first.
    dir.write("list.sim", "B1 A1 250\nB2 A2 80\nB3 A3 0.7\n");
    const RunResult raw = run(pairRun(FIXTURES + "net_a.el", FIXTURES + "net_b.el", "list.sim"), dir.path());
    ASSERT_EQ(raw.status, 0) << raw.out;
    // 250 and 80 lie above 1 and are clamped, while 0.7 is in range, which makes two. The warning
    // quotes the value as it is written in the list.
    EXPECT_TRUE(contains(raw.err, "ReadSEQSIMMatrix WARNING: list.sim: 2 similarities outside [0, 1] were clamped "
                                  "(the first on line 1: '250')"))
        << raw.err;
    // The following runs depend on this work file being left in the directory.
    EXPECT_TRUE(contains(raw.out, "DataHolder: Wrote work file seqsim-"));
    // Only 80 becomes 90, so the file keeps its name and length. The next run also changes the
    // transform, so both the input and the settings differ from those of the stored table.
    dir.write("list.sim", "B1 A1 250\nB2 A2 90\nB3 A3 0.7\n");
    const RunResult changed = run(
        pairRun(FIXTURES + "net_a.el", FIXTURES + "net_b.el", "list.sim", {"--seqsim-transform", "max"}), dir.path());
    ASSERT_EQ(changed.status, 0) << changed.out;
    EXPECT_TRUE(contains(changed.out, "was built from other input or settings: it is rebuilt\n")) << changed.out;
    EXPECT_FALSE(contains(changed.err, "clamped"));
    // List and transform are the same as in the run before, so this time the rebuilt work file
    // must be read and the text list left alone.
    const RunResult again = run(
        pairRun(FIXTURES + "net_a.el", FIXTURES + "net_b.el", "list.sim", {"--seqsim-transform", "max"}), dir.path());
    EXPECT_TRUE(contains(again.out, "DataHolder: Read work file seqsim-")) << again.out;
    EXPECT_FALSE(contains(again.out, "from text file"));
}

// Takes one compressed state through its three uses: written by a fresh run, resumed and saved
// again, then read by the evaluation tool.
TEST(RealDataInputE2E, CompressedStateFileIsResumedAndJudged)
{
    ScratchDir dir;
    std::vector<std::string> args = pairRun(FIXTURES + "net_a.el", FIXTURES + "net_b.el", FIXTURES + "b_a.sim",
                                            {"-c", "stateCompression=1", "--save", "run.state"});
    // The save has to take place here, so --no-save goes. Erasing at the end iterator is
    // undefined, so this line relies on pairRun putting the option in.
    args.erase(std::find(args.begin(), args.end(), "--no-save"));
    const RunResult first = run(args, dir.path());
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const std::string packed = readFile(dir.file("run.state"));
    ASSERT_GT(packed.size(), 2u);
    EXPECT_EQ(packed.substr(0, 2), "\x1f\x8b") << "gzip magic";

    // Neither networks nor a save name are given: the state supplies the run, which saves back to
    // the file it resumed.
    const RunResult resumed = run({"--resume", "run.state", "--maxiter", "1", "--threads", "2"}, dir.path());
    ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
    EXPECT_TRUE(contains(resumed.out, "=== Loaded state ===\n")) << resumed.out;
    // The setting is saved with the state, so the resumed run writes it compressed again.
    EXPECT_EQ(readFile(dir.file("run.state")).substr(0, 2), "\x1f\x8b");

    // The resumed run has saved by now, so the state and the mapping beside it come from the same
    // save.
    const RunResult judged = runTool(KORVEL_EVAL_BINARY, {"--resume", "run.state", "--mapping", "run.state.mmapping", "--tsv"}, dir);
    EXPECT_EQ(judged.status, 0) << judged.err;
    EXPECT_TRUE(contains(judged.out, "\nHITS\ta,b\t")) << judged.out;
}

} // namespace
