/*
 * Computes quality measures of an alignment from its clusters and the edges of the networks, and
 * prints them as a table or as tab-separated lines. The constructor does all the computing, and
 * the two print methods just read the results. Networks become sorted adjacency arrays, nodes
 * become cluster numbers, and edges become links between clusters, so that edges of different
 * networks can be compared directly. The pair, cluster and truth measures are all taken from these
 * shared arrays, which therefore have to be built first. Measures against a truth are present only
 * if one was passed in.
 */
#include "quality/QualityReport.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "util/tools.h"

namespace {

// An empty denominator gives NaN, meaning "not defined", rather than 0, which would read as a bad
// score. NaN carries on through sums and square roots.
double ratio(double num, size_t den)
{
    return den == 0 ? std::numeric_limits<double>::quiet_NaN() : num / double(den);
}

std::string fixed4(double v) { return numberOrNA(v, "%.4f"); }

// Text that is already too long is returned whole, never cut, so a long value shifts its row but
// stays readable.
std::string padRight(const std::string& s, size_t width)
{
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

std::string padLeft(const std::string& s, size_t width)
{
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

} // namespace

QualityReport::QualityReport(const ProteinHolder& networks, const Alignment& alignment, const TruthGroups* truth)
    : groups(unsigned(networks.groupNames.size())), names(networks.groupNames)
{
    // The order matters: buildClusters needs the node counts and adjacency, pair() needs the links
    // and network sets that buildClusters makes, and the truth measures need tuplesByK.
    buildAdjacency(networks);
    buildClusters(alignment);
    positions = alignment.lines;

    double sumEC = 0, sumICS = 0, sumS3 = 0;
    for (unsigned a = 0; a < groups; ++a)
        for (unsigned b = a + 1; b < groups; ++b) {
            pairs.push_back(pair(a, b, truth));
            sumEC += pairs.back().ec;
            sumICS += pairs.back().ics;
            sumS3 += pairs.back().s3;
        }
    // If a measure is undefined for one pair, its sum is NaN and so is the mean; the pair is not
    // left out.
    meanEC = ratio(sumEC, pairs.size());
    meanICS = ratio(sumICS, pairs.size());
    meanS3 = ratio(sumS3, pairs.size());

    tuplesByK.assign(groups + 1, 0);
    size_t coveredNodes = 0;
    for (unsigned c = 0; c < _clusterCount; ++c) {
        // Indexed by the number of different networks in the cluster, not by its size: three nodes
        // of two networks count under 2.
        ++tuplesByK[unsigned(__builtin_popcount(_networksOf[c]))];
        const size_t size = _memberStart[c + 1] - _memberStart[c];
        // NCV counts nodes that share a cluster with another node, even one of the same network.
        // Unlisted nodes are single clusters and lower it.
        if (size >= 2)
            coveredNodes += size;
    }
    ncv = ratio(double(coveredNodes), totalNodes);
    clusterInteractions();
    // The geometric mean of the two, so it needs ciq from the call above. With NCV 0.81 and CIQ
    // 0.25 it is 0.45.
    ncvCiq = std::sqrt(ncv * ciq);

    if (truth)
        measureTruth(*truth);
}

// Stores the neighbours of all nodes of a network in one array. Those of node u lie from start[u]
// up to, but not including, start[u + 1].
void QualityReport::buildAdjacency(const ProteinHolder& networks)
{
    _start.assign(groups, {});
    _adjacency.assign(groups, {});
    nodes.assign(groups, 0);
    edges.assign(groups, 0);
    for (unsigned g = 0; g < groups; ++g) {
        const auto& byId = networks.nodesById[g];
        auto& start = _start[g];
        auto& adj = _adjacency[g];
        // Identifiers run from 1 to n and the end of node n is read at n + 1, hence n + 2 entries.
        start.assign(byId.size() + 2, 0);
        for (size_t i = 0; i < byId.size(); ++i) {
            const ProteinNode* node = byId[i];
            start[node->id] = adj.size();
            for (const Node* n : node->neighbors)
                adj.push_back(static_cast<const ProteinNode*>(n)->id);
            std::sort(adj.begin() + long(start[node->id]), adj.end());
            start[node->id + 1] = adj.size();
        }
        nodes[g] = byId.size();
        // An edge is listed at both of its end nodes, so the adjacency holds it twice.
        edges[g] = adj.size() / 2;
        totalNodes += nodes[g];
        totalEdges += edges[g];
    }
}

// Extends the alignment to a full partition: each node ends up with a cluster number, so the loops
// over edges need no case for unlisted nodes.
void QualityReport::buildClusters(const Alignment& alignment)
{
    _clusterOf.assign(groups, {});
    // Index 0 stays unused because identifiers start at 1.
    for (unsigned g = 0; g < groups; ++g)
        _clusterOf[g].assign(nodes[g] + 1, 0);
    _members = alignment.members;
    _memberStart = alignment.start;
    _clusterCount = unsigned(alignment.clusterCount());
    // _clusterOf holds c + 1 for now, to tell listed nodes from unlisted ones.
    for (unsigned c = 0; c < _clusterCount; ++c)
        for (size_t m = _memberStart[c]; m < _memberStart[c + 1]; ++m)
            _clusterOf[_members[m].first][_members[m].second] = c + 1;
    for (unsigned g = 0; g < groups; ++g)
        for (unsigned id = 1; id <= nodes[g]; ++id) {
            unsigned& slot = _clusterOf[g][id];
            if (slot != 0) {
                --slot;
                continue;
            }
            // Gives an unlisted node a cluster of its own after the listed ones: with 3 listed
            // clusters the first such node gets number 3. The last entry of _memberStart is
            // already the start of the new cluster, so just its end is appended.
            slot = _clusterCount++;
            _members.emplace_back(g, id);
            _memberStart.push_back(_members.size());
        }
    // One bit per network, so membership tests are single AND operations. This needs group numbers
    // below 32.
    _networksOf.assign(_clusterCount, 0);
    for (unsigned c = 0; c < _clusterCount; ++c)
        for (size_t m = _memberStart[c]; m < _memberStart[c + 1]; ++m)
            _networksOf[c] |= 1u << _members[m].first;

    // Rewrites the edges of each network as pairs of cluster numbers. An edge inside one cluster
    // is kept as a pair of equal numbers.
    _links.assign(groups, {});
    for (unsigned g = 0; g < groups; ++g) {
        std::vector<uint64_t>& links = _links[g];
        for (unsigned u = 1; u <= nodes[g]; ++u)
            for (size_t i = _start[g][u]; i < _start[g][u + 1]; ++i) {
                const unsigned v = _adjacency[g][i];
                // Each edge is seen from both ends; the view from the larger identifier is
                // dropped.
                if (v < u)
                    continue;
                const uint64_t cu = _clusterOf[g][u], cv = _clusterOf[g][v];
                // The smaller cluster number goes into the upper half, so an edge between clusters
                // 5 and 2 gives the key (2, 5) in either direction and in any network.
                links.push_back(cu < cv ? (cu << 32) | cv : (cv << 32) | cu);
            }
        // set_intersection in pair() needs sorted input, and removing duplicates makes several
        // edges between the same two clusters count as one link.
        std::sort(links.begin(), links.end());
        links.erase(std::unique(links.begin(), links.end()), links.end());
    }
}

// Compares two networks by their cluster links. The edge counts used here are therefore numbers of
// distinct links, which can be lower than the edges of the network.
PairQuality QualityReport::pair(unsigned a, unsigned b, const TruthGroups* truth) const
{
    PairQuality q;
    // The network with fewer edges comes first, because EC divides by its links. On a tie the one
    // with fewer nodes is taken, and then a, so the choice is fixed.
    const bool aFirst = edges[a] != edges[b] ? edges[a] < edges[b] : nodes[a] <= nodes[b];
    q.first = aFirst ? a : b;
    q.second = aFirst ? b : a;
    const unsigned f = q.first, s = q.second;
    const std::vector<uint64_t>& first = _links[f];
    const std::vector<uint64_t>& second = _links[s];
    q.firstEdges = first.size();
    std::vector<uint64_t> both;
    std::set_intersection(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(both));
    q.conserved = both.size();
    const uint32_t fBit = 1u << f;
    // Counts the links of the second network whose two clusters both hold a node of the first:
    // those the first network could have matched.
    for (uint64_t link : second)
        q.inducedEdges += (_networksOf[size_t(link >> 32)] & fBit) && (_networksOf[size_t(link & 0xFFFFFFFFu)] & fBit);
    // With 10 links in the first network, 8 induced ones and 6 conserved, EC is 0.6, ICS is 0.75
    // and S3 is 6 / (10 + 8 - 6) = 0.5.
    q.ec = ratio(double(q.conserved), q.firstEdges);
    q.ics = ratio(double(q.conserved), q.inducedEdges);
    q.s3 = ratio(double(q.conserved), q.firstEdges + q.inducedEdges - q.conserved);

    q.nc = std::numeric_limits<double>::quiet_NaN();
    if (truth) {
        const uint32_t pairBits = fBit | 1u << s;
        std::vector<int> labels;
        for (unsigned c = 0; c < _clusterCount; ++c) {
            if ((_networksOf[c] & pairBits) != pairBits)
                continue;
            labels.clear();
            // Labels of unannotated nodes are collected too. They match no annotated first node,
            // so such a pair counts in annotatedPairs but not as correct.
            for (size_t m = _memberStart[c]; m < _memberStart[c + 1]; ++m)
                if (_members[m].first == s)
                    labels.push_back(truth->label(s, _members[m].second));
            std::sort(labels.begin(), labels.end());
            for (size_t m = _memberStart[c]; m < _memberStart[c + 1]; ++m) {
                if (_members[m].first != f)
                    continue;
                const int label = truth->label(f, _members[m].second);
                if (label == TruthGroups::NONE)
                    continue;
                // Each annotated node of the first network is paired with all nodes of the second
                // in the cluster. Label 1 against labels 1, 1, 2 adds 3 pairs, 2 of them correct;
                // the sorting above is what equal_range relies on.
                q.annotatedPairs += labels.size();
                const auto same = std::equal_range(labels.begin(), labels.end(), label);
                q.correctPairs += size_t(same.second - same.first);
            }
        }
        q.nc = ratio(double(q.correctPairs), q.annotatedPairs);
    }
    return q;
}

// Computes CIQ, the weighted share of edges between clusters that are supported by several
// networks. Unlike _links, parallel edges are all kept, as their number is the weight.
void QualityReport::clusterInteractions()
{
    // Every edge between two clusters as (cluster pair, network); after sorting, a run of one
    // cluster pair holds w edges of beta distinct networks.
    std::vector<std::pair<uint64_t, unsigned>> links;
    links.reserve(totalEdges);
    for (unsigned g = 0; g < groups; ++g)
        for (unsigned u = 1; u <= nodes[g]; ++u)
            for (size_t i = _start[g][u]; i < _start[g][u + 1]; ++i) {
                const unsigned v = _adjacency[g][i];
                const uint64_t cu = _clusterOf[g][u], cv = _clusterOf[g][v];
                // Besides the second view of an edge, edges inside a cluster are left out, as they
                // join no two clusters.
                if (v < u || cu == cv)
                    continue;
                links.emplace_back(cu < cv ? (cu << 32) | cv : (cv << 32) | cu, g);
            }
    std::sort(links.begin(), links.end());
    double weighted = 0;
    for (size_t i = 0; i < links.size();) {
        size_t j = i;
        unsigned beta = 0;
        // Counts a network whenever it differs from the one before. This works because sorting
        // puts equal networks of a run side by side: networks 0, 0, 1 give beta 2.
        for (; j < links.size() && links[j].first == links[i].first; ++j)
            beta += j == i || links[j].second != links[j - 1].second;
        if (beta >= 2) {
            const uint64_t key = links[i].first;
            const unsigned both = unsigned(
                __builtin_popcount(_networksOf[size_t(key >> 32)] & _networksOf[size_t(key & 0xFFFFFFFFu)]));
            // both is the number of networks present in the two clusters, so beta / both is the
            // share that has an edge. Three edges from 2 of 3 such networks add 3 * 2 / 3 = 2. It
            // is at least beta, so never zero here.
            weighted += double(j - i) * beta / both;
        }
        i = j;
    }
    // Edges seen in one network add nothing above but still count in the denominator, which lowers
    // the score.
    ciq = ratio(weighted, links.size());
}

// Scores the clusters against the truth groups twice: over all clusters, and over those with a
// node of every network.
void QualityReport::measureTruth(const TruthGroups& truth)
{
    hasTruth = true;
    truthGroups = truth.groupCount();
    annotatedNodes = truth.annotatedNodes();
    unknownTruthNames = truth.unknownNames();
    all = complete = ClusterQuality();
    all.clusters = _clusterCount;
    complete.clusters = tuplesByK[groups];
    // A full mask has one bit per network, 7 for three of them. Shifting a 32-bit value by 32 is
    // undefined, hence the separate case.
    const uint32_t every = groups >= 32 ? 0xFFFFFFFFu : (1u << groups) - 1;
    double entropyAll = 0, entropyComplete = 0;
    std::vector<int> labels;
    for (unsigned c = 0; c < _clusterCount; ++c) {
        labels.clear();
        for (size_t m = _memberStart[c]; m < _memberStart[c + 1]; ++m) {
            const int label = truth.label(_members[m].first, _members[m].second);
            if (label != TruthGroups::NONE)
                labels.push_back(label);
        }
        // A single annotated node has nothing to agree with, so such clusters are left out of SPE
        // and MNE, though they remain in the cluster count.
        if (labels.size() < 2)
            continue;
        std::sort(labels.begin(), labels.end());
        unsigned distinct = 0;
        double entropy = 0;
        // Walks the runs of equal labels; p is the share of one truth group among the annotated
        // nodes, and its entropy term is added.
        for (size_t i = 0; i < labels.size();) {
            size_t j = i;
            while (j < labels.size() && labels[j] == labels[i])
                ++j;
            const double p = double(j - i) / double(labels.size());
            entropy -= p * std::log(p);
            ++distinct;
            i = j;
        }
        // Dividing by the log of the number of groups present limits the value to 1, reached by an
        // even mix: labels 1, 1, 2, 2 give 1, while 1, 1, 1, 2 give about 0.81. With one group the
        // divisor would be log 1 = 0, so 0 is set directly.
        const double normalised = distinct > 1 ? entropy / std::log(double(distinct)) : 0.0;
        const bool correct = distinct == 1;
        for (ClusterQuality* q : {&all, &complete}) {
            if (q == &complete && _networksOf[c] != every)
                continue;
            ++q->annotated;
            if (correct) {
                ++q->correct;
                // Adds the annotated members only; nodes without a label in a correct cluster do
                // not count.
                q->correctNodes += labels.size();
            }
            (q == &all ? entropyAll : entropyComplete) += normalised;
        }
    }
    for (ClusterQuality* q : {&all, &complete}) {
        q->spe = ratio(double(q->correct), q->annotated);
        // Both columns divide by all annotated nodes, so SEN of the complete clusters cannot
        // exceed that of all clusters.
        q->sen = ratio(double(q->correctNodes), annotatedNodes);
        q->mne = ratio(q == &all ? entropyAll : entropyComplete, q->annotated);
    }
}

// Prints the report for reading. The two file names serve as labels only, and truthFile is used
// just when a truth was measured.
void QualityReport::PrintTable(std::ostream& out, const std::string& mappingFile, const std::string& truthFile) const
{
    // Wide enough for the headings "first" and "second", and for the longest network name plus two
    // blanks.
    size_t nameWidth = 7;
    for (const std::string& n : names)
        nameWidth = std::max(nameWidth, n.size() + 2);

    out << "Alignment quality of " << mappingFile << "\n\n";
    out << "Networks\n";
    for (unsigned g = 0; g < groups; ++g)
        out << "  " << padRight(names[g], nameWidth) << padLeft(std::to_string(nodes[g]), 8) << " nodes"
            << padLeft(std::to_string(edges[g]), 9) << " edges\n";
    out << "  positions listed: " << positions << ", clusters (unlisted nodes count as clusters of their own): "
        << _clusterCount << "\n\n";

    out << "Pairs (EC = conserved edges / edges of the first network, which has fewer edges;\n"
           "ICS = conserved edges / edges of the second network among nodes aligned to the first;\n"
           "S3 = conserved / (edges of the first + those edges of the second - conserved)"
        << (hasTruth ? ";\nNC = aligned pairs of one truth group / aligned pairs with an annotated first node" : "")
        << ")\n";
    out << "  " << padRight("first", nameWidth) << padRight("second", nameWidth) << padLeft("conserved", 10)
        << padLeft("EC", 9) << padLeft("ICS", 9) << padLeft("S3", 9) << (hasTruth ? padLeft("NC", 9) : "") << "\n";
    for (const PairQuality& q : pairs)
        out << "  " << padRight(names[q.first], nameWidth) << padRight(names[q.second], nameWidth)
            << padLeft(std::to_string(q.conserved), 10) << padLeft(fixed4(q.ec), 9) << padLeft(fixed4(q.ics), 9)
            << padLeft(fixed4(q.s3), 9) << (hasTruth ? padLeft(fixed4(q.nc), 9) : "") << "\n";
    out << "\n";

    out << "Whole alignment\n";
    const std::pair<const char*, double> whole[] = {{"mean EC", meanEC}, {"mean ICS", meanICS},
                                                    {"mean S3", meanS3}, {"CIQ", ciq},
                                                    {"NCV", ncv},        {"NCV-CIQ", ncvCiq}};
    for (const auto& w : whole)
        out << "  " << padRight(w.first, 36) << padLeft(fixed4(w.second), 10) << "\n";
    // Starts at 2, since a cluster with nodes of one network aligns nothing across networks.
    for (unsigned k = 2; k <= groups; ++k)
        out << "  " << padRight("tuples with nodes of " + std::to_string(k) + " networks", 36)
            << padLeft(std::to_string(tuplesByK[k]), 10) << "\n";

    if (!hasTruth)
        return;
    out << "\nAgainst the truth " << truthFile << " (" << truthGroups << " groups, " << annotatedNodes
        << " annotated nodes";
    if (unknownTruthNames)
        out << "; " << unknownTruthNames << " names in it are no node of any network";
    out << ")\n";
    out << "  " << padRight("", 36) << padLeft("all clusters", 14) << padLeft("with every network", 20) << "\n";
    auto row = [&](const char* label, const std::string& a, const std::string& b) {
        out << "  " << padRight(label, 36) << padLeft(a, 14) << padLeft(b, 20) << "\n";
    };
    row("clusters", std::to_string(all.clusters), std::to_string(complete.clusters));
    row("annotated clusters (>= 2 annotated)", std::to_string(all.annotated), std::to_string(complete.annotated));
    row("correct clusters", std::to_string(all.correct), std::to_string(complete.correct));
    row("SPE (correct / annotated clusters)", fixed4(all.spe), fixed4(complete.spe));
    row("CN (annotated nodes, correct clust.)", std::to_string(all.correctNodes),
        std::to_string(complete.correctNodes));
    row("SEN (CN / annotated nodes)", fixed4(all.sen), fixed4(complete.sen));
    row("MNE (lower is better)", fixed4(all.mne), fixed4(complete.mne));
}

// Prints one measure per line with its scope: a pair of names, "mean", "all", "complete" or "k="
// and a number. Lines that need a truth are left out without one, so readers should look measures
// up by name and scope, not by position.
void QualityReport::PrintTSV(std::ostream& out) const
{
    auto line = [&](const std::string& measure, const std::string& scope, const std::string& value) {
        out << measure << '\t' << scope << '\t' << value << '\n';
    };
    // Six significant digits, where the table has four decimals, so the same value can look
    // different in the two outputs.
    auto real = [](double v) { return numberOrNA(v, "%.6g"); };
    out << "measure\tscope\tvalue\n";
    for (const PairQuality& q : pairs) {
        const std::string scope = names[q.first] + "," + names[q.second];
        line("conserved_edges", scope, std::to_string(q.conserved));
        line("EC", scope, real(q.ec));
        line("ICS", scope, real(q.ics));
        line("S3", scope, real(q.s3));
        if (hasTruth)
            line("NC", scope, real(q.nc));
    }
    line("EC", "mean", real(meanEC));
    line("ICS", "mean", real(meanICS));
    line("S3", "mean", real(meanS3));
    line("CIQ", "all", real(ciq));
    line("NCV", "all", real(ncv));
    line("NCV-CIQ", "all", real(ncvCiq));
    for (unsigned k = 2; k <= groups; ++k)
        line("tuples", "k=" + std::to_string(k), std::to_string(tuplesByK[k]));
    if (!hasTruth)
        return;
    line("annotated_nodes", "all", std::to_string(annotatedNodes));
    for (const auto* q : {&all, &complete}) {
        const std::string scope = q == &all ? "all" : "complete";
        line("annotated_clusters", scope, std::to_string(q->annotated));
        line("correct_clusters", scope, std::to_string(q->correct));
        line("SPE", scope, real(q->spe));
        line("CN", scope, std::to_string(q->correctNodes));
        line("SEN", scope, real(q->sen));
        line("MNE", scope, real(q->mne));
    }
}
