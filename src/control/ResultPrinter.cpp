/*
 * Turns the best agent of a run into the text of the result files: the alignment list with its
 * statistics, the shared edges, the tuple and edge tables, and the cluster files. The outputs
 * about edges rest on one walk, forEachConservedPair, which reports each connected pair of
 * positions with a bit mask of the groups that have the edge; the callers differ in how they
 * filter, count or name those groups. A position is a row of the alignment and holds at most one
 * node per group. The cluster outputs need BuildClusters first, whose result is then passed to
 * both of their writers.
 */
#include "control/ResultPrinter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

#include "clusters/ClusterBuilder.h"
#include "clusters/ClusterEdgeTableWriter.h"
#include "clusters/ClusterSet.h"
#include "clusters/ClusterTableWriter.h"
#include "config/UserSettings.h"
#include "control/CmdHelp.h"
#include "input/ProteinHolder.h"
#include "model/MatchingAgent.h"
#include "precalc/DataHolder.h"
#include "precalc/NodeCandidates.h"
#include "util/Console.h"
#include "util/tools.h"

namespace {

// The edge correctness of a pair with a network without edges is 0/0: "NA", as korvel-eval says.
struct EdgeCorrectness {
    double value;
};

// Wrapping the value in its own type keeps this NaN rule to edge correctness; other doubles print
// as usual.
std::ostream& operator<<(std::ostream& out, EdgeCorrectness ec)
{
    return std::isnan(ec.value) ? out << "NA" : out << ec.value;
}

// The first group's length stands for all of them: the mappings must be equally long. An agent
// without mappings gives 0, so the loops over positions do nothing.
unsigned mappingLength(const MatchingAgent& agent)
{
    return agent.mappings().empty() ? 0 : unsigned(agent.mappings()[0].ids.size());
}

// Returns a reference, so the "-" for an empty place has to be static to outlive the call.
const std::string& nodeName(const ProteinNode* node)
{
    static const std::string none = "-";
    return node ? node->proto->name : none;
}

// Visits, in position order, every pair of positions x < y at which at least one group holds
// two neighbouring nodes, with the mask of those groups. Walks the neighbour sets from each
// position instead of testing all L^2 position pairs: O(edges * log) rather than O(L^2 * N).
template <typename Visit>
void forEachConservedPair(const MatchingAgent& agent, Visit visit)
{
    const unsigned length = mappingLength(agent);
    const size_t groups = agent.mappings().size();
    const unsigned NOWHERE = 0xFFFFFFFFu;
    // The inverse of the mappings: positionOf[g][id] is the position of node id in group g, or
    // NOWHERE when the node is not placed.
    std::vector<std::vector<unsigned>> positionOf(groups);
    for (size_t g = 0; g < groups; ++g) {
        const NodeMapping& m = agent.mappings()[g];
        for (unsigned p = 0; p < length; ++p) {
            const ProteinNode* node = m.node(p);
            if (!node)
                continue;
            // Grows only as far as the highest id placed in the group, which is why the lookup
            // below checks the size first.
            if (positionOf[g].size() <= node->id)
                positionOf[g].resize(node->id + 1, NOWHERE);
            positionOf[g][node->id] = p;
        }
    }
    // One bit per group for each position y, reused for every x. With 32 bits, the group index
    // must stay below 32.
    std::vector<uint32_t> masks(length, 0);
    std::vector<unsigned> touched;
    for (unsigned x = 0; x < length; ++x) {
        touched.clear();
        for (size_t g = 0; g < groups; ++g) {
            const ProteinNode* u = agent.mappings()[g].node(x);
            if (!u)
                continue;
            for (const Node* n : u->neighbors) {
                // The neighbour lists hold plain Node pointers; the cast relies on every neighbour
                // being a ProteinNode.
                const unsigned id = static_cast<const ProteinNode*>(n)->id;
                const unsigned y = id < positionOf[g].size() ? positionOf[g][id] : NOWHERE;
                // Keeping only y > x counts an edge listed at both of its ends once, and drops an
                // edge from a node to itself.
                if (y == NOWHERE || y <= x)
                    continue;
                // Must come before the bit is set: a mask still at zero means that y is new for
                // this x, so each y enters the list once.
                if (masks[y] == 0)
                    touched.push_back(y);
                // An edge present in groups 0 and 2 gives 1 | 4 = 5, a mask with two bits set.
                masks[y] |= 1u << g;
            }
        }
        // Neighbours arrive group by group in no useful order; sorting gives callers their pairs
        // by rising y.
        std::sort(touched.begin(), touched.end());
        for (unsigned y : touched) {
            visit(x, y, masks[y]);
            // Clears just the entries that were used, so the next x starts from zeros without a
            // pass over the whole array.
            masks[y] = 0;
        }
    }
}

unsigned popCount(uint32_t mask)
{
    return unsigned(__builtin_popcount(mask));
}

// The similarity of node x of the pair's first group and node y of its second, when the pair's
// similarity list has an entry for them. The table keeps distances, 1 - similarity, and the
// unlisted pairs read `unlisted`; a small table is kept dense, where a listed pair of that very
// distance (a similarity of 0 by default) cannot be told from an unlisted one.
bool listedSimilarity(const PairScoreTable* table, uint32_t x, uint32_t y, double unlisted, double& similarity)
{
    // Id 0 marks an empty place in a tuple, and ids beyond the table's size have no entry.
    // `similarity` is left untouched whenever the result is false.
    if (!table || table->empty() || !x || !y || x >= table->width() || y >= table->height())
        return false;
    double distance = 0;
    if (table->isDense()) {
        // With `unlisted` at 1.0, a distance of 0.25 is a listed similarity of 0.75, while a
        // distance of 1.0 counts as unlisted.
        distance = (*table)(x, y);
        if (distance == unlisted)
            return false;
    } else if (!table->findListed(x, y, distance)) {
        // The sparse form knows which pairs are listed, so here a listed similarity of 0 does
        // count.
        return false;
    }
    similarity = 1.0 - distance;
    return true;
}

} // namespace

// Header lines start with "##"; after them comes one row for every position, even one without
// nodes. The row number therefore equals the tuple number used in the two tables.
void ResultPrinter::AsList(const RunResults& run, std::ostream& out)
{
    const MatchingAgent& a = run.best;
    const UserSettings& s = run.settings;
    const std::vector<std::string>& groupNames = run.registry.groupNames;
    const unsigned groups = s.groupCount;
    const unsigned length = mappingLength(a);

    out << "## " << KORVEL_NAME << "\n";
    out << "## Time stamp:         " << generateTimestampStr() << "\n";
    out << "## Running time (sec): " << run.runningSeconds << "\n";
    out << "## Threads:            " << s.threadCount << "\n";
    out << "## Population:         " << s.maxAgents << "\n";
    out << "## Max iterations:     " << s.maxIterations << "\n";
    out << "## Max same:           " << s.maxSameIterations << "\n";
    out << "##\n##\n";
    for (unsigned i = 0; i < groups; ++i) {
        const unsigned n = i + 1;
        out << "## Network " << n << " name:          " << groupNames[i] << "\n";
        out << "## Network " << n << " nodes:         " << run.registry.nodesById[i].size() << "\n";
        out << "## Network " << n << " edges:         " << run.data.groupEdgeCount()[i] << "\n";
        out << "##\n";
    }
    out << "##\n##\n";
    // The edge correctness brings every pair's edit counts up to date, which the raw GED and
    // the pair lines read as they stand (the score does so only with a nonzero weightGED).
    const double score = a.getGlobalScore();
    const double ec = a.getGlobalEdgeCorrectness();
    out << "## Iteration                = " << run.iteration << "\n";
    out << "## Global score             = " << score << "\n";
    out << "## Global GED               = " << a.getGlobalGEDRawFull() << "\n";
    out << "## Global PairSumScore      = " << a.getGlobalPairSumScore() << "\n";
    out << "## Global Edge Correctness  = " << EdgeCorrectness{ec} << "\n";
    out << "##\n##\n";
    // k follows the order in which the agent stores its pairs: for three groups (0,1), (0,2),
    // (1,2) are 0, 1, 2. The loops must keep this nesting to match names with scores.
    unsigned k = 0;
    for (unsigned i = 0; i < groups; ++i) {
        for (unsigned j = i + 1; j < groups; ++j, ++k) {
            const MatchingPair& p = *a.pairs()[k];
            const GEDInfo& g = p.gedInfo();
            const unsigned ged = (g[1] + g[2] + g[3] + g[4] + g[8] + g[12]) / 2;
            out << "## " << groupNames[i] << " vs. " << groupNames[j] << "\tscore: " << p.getFinalScore()
                << "\tGED: " << ged;
            out << "\tPairSumScore: " << p.getPairSumScore();
            out << "\tEdege Correctness: " << EdgeCorrectness{p.getEdgeCorrectness()} << "\n";
        }
    }
    out << "##\n##\n";

    // Indexed by the number of networks that share an edge, up to and including all of them, hence
    // the extra element. Edges of a single network are counted at index 1 but not printed.
    std::vector<unsigned> conserved(groups + 1, 0);
    forEachConservedPair(a, [&](unsigned, unsigned, uint32_t mask) { ++conserved[popCount(mask)]; });
    for (unsigned h = 2; h <= groups; ++h)
        out << "## Aligned interaction between " << h << " networks  " << conserved[h] << "\n";

    out << "##\n##\n## (Lower values are better)\n## Sco  = IndexScore\n## Ged  = IndexGED\n"
           "## Add  = Total Pairwise Edges Added\n## Rem  = Total Pairwise Edges Removed\n"
           "## Flp  = Total Pairwise Edges Flipped\n##\n";
    out << "## ";
    for (unsigned g = 0; g < groups; ++g)
        out << groupNames[g] << "\t";
    out << " Sco\tGed\tAdd\tRem\tFlp\n";

    const size_t pairs = a.pairs().size();
    for (unsigned pos = 0; pos < length; ++pos) {
        for (const NodeMapping& m : a.mappings())
            out << nodeName(m.node(pos)) << "\t";
        // The score of a row is the mean over the network pairs: 0.2, 0.4 and 0.9 give 0.5.
        double sum = 0.0;
        for (const auto& p : a.pairs())
            sum += p->exactPairScore(pos);
        out << sum / double(pairs) << "\t" << "\n";
    }
}

// Each line holds the number of networks sharing the edge, then the two node names for each of
// those networks.
void ResultPrinter::AlignedEdges(const RunResults& run, std::ostream& out)
{
    const MatchingAgent& a = run.best;
    forEachConservedPair(a, [&](unsigned x, unsigned y, uint32_t mask) {
        const unsigned h = popCount(mask);
        if (h < 2)
            return;
        out << h;
        // A bit is set only where the group has nodes at both x and y, so neither node can be null
        // here.
        for (size_t g = 0; g < a.mappings().size(); ++g)
            if (mask & (1u << g))
                out << "\t" << a.mappings()[g].node(x)->proto->name << " " << a.mappings()[g].node(y)->proto->name;
        out << "\n";
    });
}

// Unlike AlignedEdges, this keeps edges that only one network has, with a count of 1.
void ResultPrinter::EdgeTable(const RunResults& run, std::ostream& out)
{
    const MatchingAgent& a = run.best;
    out << "source\ttarget\tconserved\tnetworks\n";
    forEachConservedPair(a, [&](unsigned x, unsigned y, uint32_t mask) {
        // Positions count from 0 inside and from 1 in the file, to agree with the tuple column of
        // AsTable.
        out << x + 1 << "\t" << y + 1 << "\t" << popCount(mask) << "\t";
        const char* separator = "";
        for (size_t g = 0; g < a.mappings().size(); ++g)
            if (mask & (1u << g)) {
                out << separator << run.registry.groupNames[g];
                separator = ",";
            }
        out << "\n";
    });
}

void ResultPrinter::AsTable(const RunResults& run, std::ostream& out)
{
    const MatchingAgent& a = run.best;
    const unsigned groups = run.settings.groupCount;
    const unsigned length = mappingLength(a);
    // Filled in a pass of its own before any row is written, because an edge adds to two rows: one
    // shared between positions 3 and 7 raises both counts.
    std::vector<unsigned> conserved(length, 0);
    forEachConservedPair(a, [&](unsigned x, unsigned y, uint32_t mask) {
        if (popCount(mask) >= 2) {
            ++conserved[x];
            ++conserved[y];
        }
    });
    out << "tuple";
    for (unsigned g = 0; g < groups; ++g)
        out << "\t" << run.registry.groupNames[g];
    out << "\tscore\tconserved_edges\tsim_pairs\tsim_sum\n";
    const PairScoreTables& lists = run.data.seqSimScores();
    for (unsigned pos = 0; pos < length; ++pos) {
        bool any = false;
        for (const NodeMapping& m : a.mappings())
            any = any || m.ids[pos];
        // Empty rows are skipped but keep their number: if only positions 0 and 2 hold nodes, the
        // tuples are 1 and 3.
        if (!any)
            continue;
        out << pos + 1;
        for (size_t g = 0; g < a.mappings().size(); ++g)
            out << "\t" << nodeName(a.mappings()[g].node(pos));
        double score = 0.0, simSum = 0.0;
        unsigned simPairs = 0;
        // The same pair order as in AsList; it indexes both the agent's pairs and the similarity
        // lists.
        for (unsigned i = 0, k = 0; i < groups; ++i) {
            for (unsigned j = i + 1; j < groups; ++j, ++k) {
                score += a.pairs()[k]->exactPairScore(pos);
                double similarity = 0;
                // There may be fewer lists than pairs, so k is checked first. The ids go in as
                // group i, then group j, the order in which the table is laid out.
                if (k < lists.size() && listedSimilarity(lists[k].get(), a.mappings()[i].ids[pos], a.mappings()[j].ids[pos],
                                                         run.settings.pairNullValue, similarity)) {
                    ++simPairs;
                    simSum += similarity;
                }
            }
        }
        // The score is averaged over all pairs, whereas the similarities stay a plain sum; sim_sum
        // divided by sim_pairs gives the mean of the listed ones.
        out << "\t" << score / double(a.pairs().size()) << "\t" << conserved[pos] << "\t" << simPairs << "\t" << simSum
            << "\n";
    }
}

void ResultPrinter::BuildClusters(const RunResults& run, ClusterOutput& out)
{
    // More candidates than the search keeps: a node's hits among many paralogs in another group
    // all count.
    const unsigned candidates = 64;
    // The time reported includes finding the candidates as well as growing the clusters.
    const auto start = std::chrono::steady_clock::now();
    // Node degrees say nothing of orthology: pairs without similarity data are left to the edges.
    const NodeCandidates similar(run.data, candidates, run.data.pool(), false);
    ClusterBuilder builder(run.data, similar);
    ClusterParams params;
    params.edgeWeight = run.settings.clusterEdgeWeight;
    params.support = run.settings.clusterSupport;
    params.similaritySupport = run.settings.clusterSimilaritySupport;
    params.memberSupport = run.settings.clusterMemberSupport;
    params.fringe = run.settings.clusterFringe != 0;
    params.split = run.settings.clusterSplit != 0;
    // An alias, so the builder fills the caller's object directly.
    ClusterSet& clusters = out.clusters;
    const unsigned sweeps = builder.build(run.best.mappings(), params, clusters);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Counts the members of every cluster built, before the order below decides which ones are
    // written.
    size_t nodes = 0;
    for (unsigned c = 0; c < clusters.size(); ++c)
        nodes += size_t(clusters.end(c) - clusters.begin(c));
    Console::Info("Clusters: %u clusters of %zu nodes after %u sweeps in %.2f s\n", clusters.size(), nodes, sweeps, seconds);
    // Worked out once here so that the cluster table and its network list the same clusters in the
    // same order.
    out.order = ClusterTableWriter::writtenOrder(clusters, run.settings.clusterMinConfidence);
}

// Needs a ClusterOutput already filled by BuildClusters; the run supplies only the names.
void ResultPrinter::Clusters(const RunResults& run, const ClusterOutput& clusters, std::ostream& out)
{
    ClusterTableWriter::write(clusters.clusters, clusters.order, run.registry, out);
}

void ResultPrinter::ClusterEdgeTable(const RunResults& run, const ClusterOutput& clusters, std::ostream& out)
{
    ClusterEdgeTableWriter::write(clusters.clusters, clusters.order, run.registry, out);
}
