#include "precalc/DataHolder.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <mutex>

#include "input/BlastTabReader.h"
#include "input/GraphletScore.h"
#include "input/ProteinHolder.h"
#include "input/SimilarityList.h"
#include "threads/Threading.h"
#include "util/Console.h"
#include "util/ProgressBar.h"
#include "util/WorkFile.h"

namespace {

bool hasShape(const PairScoreTable& t, uint32_t width, uint32_t height)
{
    return t.width() == width && t.height() == height;
}

// Reads a dense pair table from its work file; a file whose table has another shape (another
// network under a colliding name) is treated like a missing one.
bool readPairWorkFile(const std::string& name, const std::string& record, uint32_t width, uint32_t height,
                      Matrix<double>& m)
{
    if (m.readFromFile(name, record) && m.width == width && m.height == height)
        return true;
    m.clear();
    return false;
}

// Best partners by signature that a graphlet table keeps per node and direction when it is kept
// as listed pairs: enough for the search to tell a node's likely partners apart, few enough that
// the table grows with nodes x candidates.
const unsigned GRAPHLET_CANDIDATES = 32;

// The record shared by the jobs that collect every node's best partners by signature: job r
// writes the candidates of nodes[r] to best[r * GRAPHLET_CANDIDATES ...] (x = 0 marks an unused
// slot), as pairs of the table (y in the second group, x in the first).
struct GraphletBest {
    const std::vector<ProteinNode*>* nodes;
    const std::vector<ProteinNode*>* others;
    bool nodesAreSecond;
    ListedScore* best;
    std::mutex* barLock;
    ProgressBar* bar;
};

void collectGraphletCandidates(const GraphletBest& job, size_t r)
{
    const ProteinNode* node = (*job.nodes)[r];
    // Sized once per worker: the rows of one table are all as long.
    thread_local std::vector<std::pair<double, uint32_t>> scratch;
    scratch.clear();
    for (const ProteinNode* other : *job.others)
        scratch.emplace_back(job.nodesAreSecond ? calcGraphletDistance(other, node) : calcGraphletDistance(node, other),
                             other->id);
    const size_t keep = std::min<size_t>(GRAPHLET_CANDIDATES, scratch.size());
    std::partial_sort(scratch.begin(), scratch.begin() + keep, scratch.end());
    ListedScore* out = job.best + r * GRAPHLET_CANDIDATES;
    for (size_t k = 0; k < GRAPHLET_CANDIDATES; ++k) {
        if (k >= keep) {
            out[k] = ListedScore{0, 0, 0.0};
            continue;
        }
        const uint32_t y = job.nodesAreSecond ? node->id : scratch[k].second;
        const uint32_t x = job.nodesAreSecond ? scratch[k].second : node->id;
        out[k] = ListedScore{y, x, scratch[k].first};
    }
    std::lock_guard<std::mutex> hold(*job.barLock);
    job.bar->Step();
}

// A double as text that reads back to the same value.
std::string exactText(double v)
{
    char text[32];
    snprintf(text, sizeof(text), "%.17g", v);
    return text;
}

// Adler-32 over the graphlet signatures of both groups' nodes in identifier order: what a
// graphlet table is built from besides the names its work file is called after.
uint32_t signatureChecksum(const std::vector<ProteinNode*>& first, const std::vector<ProteinNode*>& second)
{
    uint32_t sum = 1;
    for (const std::vector<ProteinNode*>* group : {&first, &second})
        for (const ProteinNode* node : *group)
            sum = adler32Update(sum, node->proto->graphletCounts, sizeof(node->proto->graphletCounts));
    return sum;
}

} // namespace

bool DataHolder::setupSEQSIMMatrixGroupPair(unsigned i, unsigned j)
{
    const std::vector<std::string>& files = _settings.seqSimFiles;
    const unsigned p = pairIdx(i, j);
    if (files.empty() || p >= files.size())
        return true;
    const std::string& file = files[p];
    if (file.empty() || (!_settings.usePairSeqSim && !_settings.useSeqSim))
        return true;
    Console::Info("DataHolder: Loading sequence similarity matrix (%s)\n", file.c_str());

    // A BLAST report gives another table than a list of the same networks, and each score another one.
    const bool blastTable = p < _settings.seqSimFormats.size() && _settings.seqSimFormats[p] == UserSettings::BLAST_TABLE;
    const char* kind = !blastTable ? "" : _settings.blastTabEValue ? "-evalue" : "-bitscore";
    char name[64];
    snprintf(name, sizeof(name), "seqsim-%u%s.list.bin", pairNamesChecksum(i, j), kind);
    const uint32_t w = nodeCount(i) + 1, h = nodeCount(j) + 1;
    const double null = _settings.pairNullValue;
    // A missing first-column entry is no group at all, which the reader refuses.
    const unsigned first = p < _settings.seqSimFirstGroups.size() ? _settings.seqSimFirstGroups[p]
                                                                 : std::numeric_limits<unsigned>::max();
    const std::string record = "similarity of " + sourceFingerprint(file) + (blastTable ? " blast-tab" : " list") +
                               " first " + std::to_string(first) + " null " + exactText(null) +
                               (blastTable ? " evalue " + std::to_string(_settings.blastTabEValue) : "") +
                               " transform " + std::to_string(_settings.seqSimTransform);
    PairScoreTable& table = *_seqSimScores[p];
    if (table.readFromFile(name, record, w, h, _tableForm)) {
        Console::Info("DataHolder: Read work file %s for %s\n", name, file.c_str());
        return true;
    }
    Console::Info("DataHolder: Loading sequence similarity from text file (may take a while...)\n");
    std::vector<ListedScore> listed;
    if (!(blastTable ? BlastTabReader::Read(*_holder, i, j, first, file, _settings.blastTabEValue != 0,
                                            _settings.seqSimTransform, listed)
                     : readSimilarityList(*_holder, i, j, file, first, null, _settings.seqSimTransform,
                                          _settings.seqSimSkipUnknown != 0, listed)))
        return false;
    table.assign(w, h, null, null, null, listed, PairScoreTable::DegreeTerm(), PairScoreTable::Form::SPARSE);
    if (!_settings.noWorkfiles && table.writeToFile(name, record))
        Console::Info("DataHolder: Wrote work file %s for %s\n", name, file.c_str());
    table.applyForm(_tableForm);
    return true;
}

void DataHolder::transferBLASTScores(unsigned i, unsigned j)
{
    const unsigned ni = nodeCount(i), nj = nodeCount(j);
    const unsigned p = pairIdx(i, j);
    PairScoreTable& t = *_blastScores[p];
    if (!_holder->hasBLAST) {
        // The dummy table would hold -1 everywhere, which is what the combined scores read
        // for an absent table, so it is never allocated: one table less per pair at peak.
        Console::Info("DataHolder: No BLAST data present, using dummy entries for groups %s and %s...\n",
                             _holder->groupNames[i].c_str(), _holder->groupNames[j].c_str());
        t.clear();
        return;
    }
    Console::Info("DataHolder: Transferring BLAST lookup matrix...\n");
    static const Matrix<double> none;
    const Matrix<double>& raw = p < _holder->blastMatrices.size() ? _holder->blastMatrices[p] : none;
    double sum = 0, lowest = -1, highest = -1;
    unsigned used = 0, invalid = 0;
    // Negative entries are no hit: the table's -1 everywhere else covers them and the borders.
    std::vector<ListedScore> listed;
    {
        ProgressBar bar(nj);
        for (const ProteinNode* b : _holder->nodesById[j]) {
            const bool column = b->blastIndex >= 0 && uint32_t(b->blastIndex) < raw.width;
            for (const ProteinNode* a : _holder->nodesById[i]) {
                const bool row = a->blastIndex >= 0 && uint32_t(a->blastIndex) < raw.height;
                const double v = row && column ? raw.at(a->blastIndex, b->blastIndex) : -1.0;
                if (v < 0) {
                    ++invalid;
                    continue;
                }
                listed.push_back(ListedScore{b->id, a->id, v});
                sum += v;
                ++used;
                if (lowest < 0 || v < lowest)
                    lowest = v;
                if (v > highest)
                    highest = v;
            }
            bar.Step();
        }
    }
    sortListedScores(listed, true);
    t.assign(ni + 1, nj + 1, -1.0, 0.0, -1.0, listed, PairScoreTable::DegreeTerm(), _tableForm);
    const double total = double(ni) * double(nj);
    Console::Info("BLAST: Score Sum: %f  (used %u entries, %.3f%%)\n", sum, used, 100.0 * used / total);
    Console::Info("BLAST: Score Avg: %f\n", sum / (total - invalid));
    Console::Info("BLAST: Score Lowest: %f\n", lowest);
    Console::Info("BLAST: Score Highest: %f\n", highest);
    Console::Info("BLAST: Invalid Entries: %u  (%.3f%%)\n", invalid, 100.0 * invalid / total);
}

void DataHolder::setupNodeDistanceMatrix(unsigned i, unsigned j)
{
    if (!_holder->useNodeDegreeDistance)
        return;
    Console::Info("DataHolder: Precalculating node distance scores...\n");
    const unsigned ni = nodeCount(i), nj = nodeCount(j);
    ProgressBar bar(nj + 1);
    // A function of the two degrees: a large table computes it on every read instead.
    const PairScoreTable::DegreeTerm degree{_nodeDegrees[i].data(), _nodeDegrees[j].data(), 1.0};
    _nodeDistScores[pairIdx(i, j)]->assign(ni + 1, nj + 1, _settings.pairNullValue, 0.0, 0.0, {}, degree, _tableForm);
    for (unsigned y = 0; y <= nj; ++y)
        bar.Step();
}

size_t DataHolder::graphletCandidatePairs(uint32_t w, uint32_t h)
{
    return size_t(GRAPHLET_CANDIDATES) * (size_t(w) + h);
}

void DataHolder::setupGraphletMatrix(unsigned i, unsigned j)
{
    if (!_holder->hasGraphletSigs)
        return;
    char name[32];
    snprintf(name, sizeof(name), "grsigs-%u.bin", pairNamesChecksum(i, j));
    Console::Info("DataHolder: Setting up graphlet score lookup matrix (file: %s)...\n", name);
    const uint32_t w = nodeCount(i) + 1, h = nodeCount(j) + 1;
    // The listed form keeps the candidates only, so it stands for the whole table only where that
    // would not fit a cache; the forms chosen by hand (tests) keep every exact distance.
    const bool listedForm = _tableForm == PairScoreTable::Form::AUTOMATIC &&
                            !PairScoreTable::prefersDense(w, h, graphletCandidatePairs(w, h));
    const std::string record = "graphlets of signatures adler32 " +
                               std::to_string(signatureChecksum(_holder->nodesById[i], _holder->nodesById[j])) +
                               " null " + exactText(_settings.pairNullValue) +
                               (listedForm ? " candidates " + std::to_string(GRAPHLET_CANDIDATES) : "");
    PairScoreTable& table = *_graphletScores[pairIdx(i, j)];
    Matrix<double> m;
    const bool read = listedForm ? table.readFromFile(name, record, w, h, PairScoreTable::Form::SPARSE)
                                 : readPairWorkFile(name, record, w, h, m);
    if (read) {
        Console::Info("DataHolder: Read work file %s for the signatures of %s and %s\n", name,
                      _holder->groupNames[i].c_str(), _holder->groupNames[j].c_str());
    } else {
        if (listedForm)
            precalcGraphletCandidates(i, j);
        else
            precalcGraphletScores(i, j, m);
        const bool written = !_settings.noWorkfiles && (listedForm ? table.writeToFile(name, record)
                                                                  : m.writeToFile(name, false, record));
        if (written)
            Console::Info("DataHolder: Dumped graphlet score lookup matrix to file %s\n", name);
    }
    if (!listedForm)
        table.assignDense(m);
}

void DataHolder::precalcGraphletCandidates(unsigned i, unsigned j)
{
    const std::vector<ProteinNode*>& first = _holder->nodesById[i];
    const std::vector<ProteinNode*>& second = _holder->nodesById[j];
    Console::Info("DataHolder: Precalculating graphlet scores (the %u best partners of every node)...\n",
                  GRAPHLET_CANDIDATES);
    // Both directions, so that a node of either group keeps its best partners.
    std::vector<ListedScore> best(GRAPHLET_CANDIDATES * (first.size() + second.size()));
    {
        ProgressBar bar(uint32_t(first.size() + second.size()));
        std::mutex barLock;
        GraphletBest bySecond{&second, &first, true, best.data(), &barLock, &bar};
        runIndexed(_pool, second.size(), [&bySecond](size_t r) { collectGraphletCandidates(bySecond, r); });
        GraphletBest byFirst{&first, &second, false, best.data() + GRAPHLET_CANDIDATES * second.size(), &barLock, &bar};
        runIndexed(_pool, first.size(), [&byFirst](size_t r) { collectGraphletCandidates(byFirst, r); });
    }
    best.erase(std::remove_if(best.begin(), best.end(), [](const ListedScore& e) { return e.x == 0; }), best.end());
    sortListedScores(best, false);
    // Every other pair is taken as no closer than the farthest candidate of the table.
    double background = 0.0;
    for (const ListedScore& e : best)
        background = std::max(background, e.value);
    const double null = _settings.pairNullValue;
    _graphletScores[pairIdx(i, j)]->assign(nodeCount(i) + 1, nodeCount(j) + 1, null, 0.0,
                                          best.empty() ? null : background, best, PairScoreTable::DegreeTerm(),
                                          PairScoreTable::Form::SPARSE);
}

void DataHolder::precalcGraphletScores(unsigned i, unsigned j, Matrix<double>& m)
{
    const std::vector<ProteinNode*>& first = _holder->nodesById[i];
    const std::vector<ProteinNode*>& second = _holder->nodesById[j];
    m.resize(uint32_t(first.size()) + 1, uint32_t(second.size()) + 1);
    Console::Info("DataHolder: Precalculating graphlet scores...\n");
    ProgressBar bar(uint32_t(second.size()) + 1);
    m.at(0, 0) = 0;
    for (const ProteinNode* a : first)
        m.at(0, a->id) = _settings.pairNullValue;
    for (const ProteinNode* b : second)
        m.at(b->id, 0) = _settings.pairNullValue;
    bar.Step();

    // Row r of the table: every node of the first group against node r of the second.
    std::mutex barLock;
    runIndexed(_pool, second.size(), [&](size_t r) {
        const ProteinNode* b = second[r];
        double* out = &m.at(b->id, 0);
        for (const ProteinNode* a : first)
            out[a->id] = calcGraphletDistance(a, b);
        std::lock_guard<std::mutex> hold(barLock);
        bar.Step();
    });
}

void DataHolder::calcCombinedScores(unsigned i, unsigned j)
{
    Console::Info("DataHolder: Precalculating BLAST, graphlets, node log distance to the corresponding combined score "
                  "(if needed)...\n");
    const unsigned p = pairIdx(i, j);
    const uint32_t w = nodeCount(i) + 1, h = nodeCount(j) + 1;
    PairScoreTable& combined = *_combinedScores[p];
    PairScoreTable& blast = *_blastScores[p];
    const PairScoreTable& nodeDist = *_nodeDistScores[p];
    const PairScoreTable& graphlets = *_graphletScores[p];
    const PairScoreTable& seqSim = *_seqSimScores[p];
    const double wNodeDist = _settings.pairWeightNodeDist;
    const double wGraphlets = _settings.pairWeightGraphlets;
    const double wSeqSim = _settings.pairWeightSeqSim;
    // An absent BLAST table (no BLAST input) reads as -1 everywhere: never a hit.
    const bool useBlast = hasShape(blast, w, h);
    const bool useNodeDist = wNodeDist > 0 && hasShape(nodeDist, w, h);
    const bool useGraphlets = wGraphlets > 0 && hasShape(graphlets, w, h);
    const bool useSeqSim = wSeqSim > 0 && hasShape(seqSim, w, h);
    const double threshold = _settings.thresholdBLAST;
    // 0 + sq * 1 is sq (a -0 becomes +0, which no sum starting from +0 tells apart), and the
    // unlisted elements are the similarity table's background when it has no degree term.
    _combinedIsSeqSim[p] = !useBlast && !useNodeDist && !useGraphlets && useSeqSim && wSeqSim == 1.0 &&
                           (seqSim.isDense() || seqSim.uniformUnlisted());
    // Every form of the table evaluates an element by this one expression, in this order.
    auto combine = [&](double b, double nd, double gr, double sq) {
        if (b >= 0 && b <= threshold)
            return b;
        double sum = 0;
        if (useNodeDist)
            sum += nd * wNodeDist;
        if (useGraphlets)
            sum += gr * wGraphlets;
        if (useSeqSim)
            sum += sq * wSeqSim;
        return sum;
    };
    auto at = [&](uint32_t x, uint32_t y) {
        return combine(useBlast ? blast(x, y) : -1.0, useNodeDist ? nodeDist(x, y) : 0.0,
                       useGraphlets ? graphlets(x, y) : 0.0, useSeqSim ? seqSim(x, y) : 0.0);
    };

    // Sparse only when every term is: its listed pairs are those of the BLAST, similarity and
    // graphlet tables, the node-degree term goes on being computed on every read. With both the
    // degree and the graphlet term, an unlisted element would add them in another order than the
    // sum above (another last bit), so that table stays dense.
    bool dense = _tableForm == PairScoreTable::Form::DENSE || (useBlast && blast.isDense()) ||
                 (useNodeDist && (nodeDist.isDense() || nodeDist.listedCount() > 0 || useGraphlets)) ||
                 (useGraphlets && graphlets.isDense()) || (useSeqSim && seqSim.isDense());
    std::vector<ListedScore> listed;
    if (!dense) {
        const PairScoreTable* terms[] = {useBlast ? &blast : nullptr, useSeqSim ? &seqSim : nullptr,
                                         useGraphlets ? &graphlets : nullptr};
        std::vector<uint32_t> columns;
        for (uint32_t y = 1; y < h; ++y) {
            columns.clear();
            for (const PairScoreTable* term : terms)
                if (term && !term->empty())
                    columns.insert(columns.end(), term->rowColumns(y), term->rowColumns(y) + term->rowSize(y));
            std::sort(columns.begin(), columns.end());
            columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
            for (uint32_t x : columns)
                listed.push_back(ListedScore{y, x, at(x, y)});
        }
        dense = _tableForm == PairScoreTable::Form::AUTOMATIC && PairScoreTable::prefersDense(w, h, listed.size());
    }
    if (dense) {
        listed = std::vector<ListedScore>();
        FastMatrix<double>& out = combined.makeDense(w, h);
        std::vector<double> b(w, -1.0), nd(w, 0.0), gr(w, 0.0), sq(w, 0.0);
        for (uint32_t y = 0; y < h; ++y) {
            if (useBlast)
                blast.fillRow(y, b.data());
            if (useNodeDist)
                nodeDist.fillRow(y, nd.data());
            if (useGraphlets)
                graphlets.fillRow(y, gr.data());
            if (useSeqSim)
                seqSim.fillRow(y, sq.data());
            double* row = out.row(y);
            for (uint32_t x = 0; x < w; ++x)
                row[x] = combine(b[x], nd[x], gr[x], sq[x]);
        }
    } else {
        std::vector<double> rowZero(w), columnZero(h);
        for (uint32_t x = 0; x < w; ++x)
            rowZero[x] = at(x, 0);
        for (uint32_t y = 0; y < h; ++y)
            columnZero[y] = at(0, y);
        const double b = useBlast ? blast.background() : -1.0;
        PairScoreTable::DegreeTerm degree;
        double background;
        if (b >= 0 && b <= threshold) {
            background = b;
        } else {
            // An unlisted element is nd * wNodeDist + (gr * wGraphlets + sq * wSeqSim), the same
            // double as the sum above when nd is 0 (no term here is -0).
            background = combine(-1.0, 0.0, useGraphlets ? graphlets.background() : 0.0,
                                 useSeqSim ? seqSim.background() : 0.0);
            if (useNodeDist)
                degree = PairScoreTable::DegreeTerm{_nodeDegrees[i].data(), _nodeDegrees[j].data(), wNodeDist};
        }
        combined.assign(w, h, std::move(rowZero), std::move(columnZero), background, listed, degree,
                        PairScoreTable::Form::SPARSE);
    }
    blast.clear();
    Console::Info("DataHolder: BLAST matrix cleared, no longer needed\n");
}
