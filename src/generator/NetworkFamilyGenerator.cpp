/*
 * Builds a family of related networks and writes it as text files. An ancestral graph is grown
 * first, then copied down a binary tree of network ranges, each branch changing its own copy until
 * a single network is left, which is resized to its requested node count. The ancestor index
 * carried by each node then decides which pairs get a true similarity and which truth group a name
 * belongs to. All random steps draw from one shared stream, so changing their order or number
 * changes the result for a given seed. Names and similarities must exist before the files are
 * written.
 */
#include "generator/NetworkFamilyGenerator.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

namespace {

const unsigned MAX_NETWORKS = 100;

// Rounds to the nearest count, halves upwards: a rate of 0.05 gives 15 for a base of 300, but 0
// for a base of 9.
unsigned countOf(double rate, size_t base)
{
    return unsigned(std::lround(rate * double(base)));
}

// NaN fails both comparisons and so counts as outside.
bool inUnit(double x) { return x >= 0.0 && x <= 1.0; }

unsigned digits(unsigned n)
{
    unsigned d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

std::string padded(unsigned value, unsigned width)
{
    // The comparison guards the unsigned subtraction, which would wrap for a number longer than
    // width. Value 7 at width 3 becomes 007.
    std::string s = std::to_string(value);
    return std::string(width > s.size() ? width - s.size() : 0, '0') + s;
}

// Opens for writing and reports the reason of a failure with the path.
FILE* openOut(const std::string& path, std::string& error)
{
    FILE* f = fopen(path.c_str(), "w");
    if (!f)
        error = path + ": cannot write: " + strerror(errno);
    return f;
}

bool closeOut(FILE* f, const std::string& path, std::string& error)
{
    // The error flag must be read before fclose ends the stream. fclose can fail on its own, since
    // it flushes the buffered rest.
    const bool bad = ferror(f) != 0;
    if (fclose(f) != 0 || bad) {
        error = path + ": write error";
        return false;
    }
    return true;
}

} // namespace

// Reports the first problem found. The order matters: nodesOf may index nodes only once its size
// is known to be 1 or the number of networks. The negated comparisons also reject NaN.
std::string FamilyParams::Validate() const
{
    std::ostringstream why;
    if (networks < 2 || networks > MAX_NETWORKS)
        why << "the number of networks must lie in 2.." << MAX_NETWORKS;
    else if (nodes.size() != 1 && nodes.size() != networks)
        why << "give one node count, or one per network (" << networks << ")";
    else if (attachEdges < 1)
        why << "the number of attachment edges must be at least 1";
    else if (!inUnit(triangleClosure) || !inUnit(inheritance) || !inUnit(duplication) || !inUnit(edgeLoss) ||
             !inUnit(edgeGain) || !inUnit(simMean) || !(loss >= 0.0 && loss < 1.0))
        why << "probabilities and rates must lie in [0, 1] (node loss below 1)";
    else if (!(simNoise >= 0.0) || !(falseHits >= 0.0 && falseHits <= 10.0))
        why << "the similarity noise must be >= 0 and the false-hit fraction in [0, 10]";
    else {
        // The growth starts from a clique of attachEdges + 1 nodes, so this minimum leaves room
        // for at least one attached node.
        const unsigned least = attachEdges + 2;
        for (unsigned g = 0; g < networks && why.str().empty(); ++g)
            if (nodesOf(g) < least)
                why << "every network needs at least " << least << " nodes";
        if (why.str().empty() && ancestralNodes != 0 && ancestralNodes < least)
            why << "the ancestral network needs at least " << least << " nodes";
    }
    return why.str();
}

NetworkFamilyGenerator::NetworkFamilyGenerator(const FamilyParams& params) : _params(params), _random(params.seed)
{
}

void NetworkFamilyGenerator::Generate()
{
    _networks.assign(_params.networks, FamilyGraph());
    growAncestor();
    // The first half gets the extra network when the number is odd: 5 networks split into 0..2 and
    // 3..4. With at least two networks neither half is empty.
    const unsigned mid = (_params.networks + 1) / 2;
    branch(_ancestor, 0, mid);
    branch(_ancestor, mid, _params.networks);
    nameNodes();
    makeSimilarities();
}

void NetworkFamilyGenerator::growAncestor()
{
    unsigned size = _params.ancestralNodes;
    if (size == 0) {
        unsigned smallest = _params.nodesOf(0);
        for (unsigned g = 1; g < _params.networks; ++g)
            smallest = std::min(smallest, _params.nodesOf(g));
        // A smallest network of 300 nodes gives 240 ancestral ones. For very small networks the
        // maximum keeps the size above the seeding clique.
        size = std::max(_params.attachEdges + 2, smallest * 4 / 5);
    }
    const unsigned m = _params.attachEdges;
    _ancestor = FamilyGraph();
    // A clique of m + 1 nodes seeds the growth, so that every later node finds m targets.
    for (unsigned u = 0; u <= m; ++u)
        _ancestor.AddNode(u);
    // Every edge end point once in stubs: a uniform draw from it is a draw by degree.
    std::vector<unsigned> stubs;
    for (unsigned u = 0; u <= m; ++u)
        for (unsigned v = u + 1; v <= m; ++v) {
            _ancestor.AddEdge(u, v);
            stubs.push_back(u);
            stubs.push_back(v);
        }
    for (unsigned t = m + 1; t < size; ++t) {
        const unsigned w = _ancestor.AddNode(t);
        // The new node is not in stubs yet and has no edges, so this first edge cannot be refused.
        unsigned last = stubs[_random.below(stubs.size())];
        _ancestor.AddEdge(w, last);
        stubs.push_back(w);
        stubs.push_back(last);
        for (unsigned e = 1; e < m; ++e) {
            // Bounded retries: a node whose candidates are all taken just gets fewer edges.
            for (unsigned attempt = 0; attempt < 16; ++attempt) {
                unsigned target;
                if (_random.chance(_params.triangleClosure)) {
                    // The last target is already joined to w, so an edge to one of its neighbours
                    // closes a triangle. The list also contains w itself; drawing it makes AddEdge
                    // refuse and costs one attempt.
                    const auto& nb = _ancestor.neighbors(last);
                    target = nb[_random.below(nb.size())];
                } else {
                    target = stubs[_random.below(stubs.size())];
                }
                if (_ancestor.AddEdge(w, target)) {
                    // Only accepted edges enter stubs, which keeps each node in it as often as its
                    // degree.
                    stubs.push_back(w);
                    stubs.push_back(target);
                    last = target;
                    break;
                }
            }
        }
    }
}

// The graph is passed by value, so sibling branches start from the same parent and then diverge.
// With three networks, networks 0 and 1 share one evolve step and then take one each, while
// network 2 takes a single step of its own.
void NetworkFamilyGenerator::branch(FamilyGraph graph, unsigned lo, unsigned hi)
{
    graph = graph.Compacted();
    evolve(graph);
    if (hi - lo == 1) {
        resizeTo(graph, _params.nodesOf(lo));
        _networks[lo] = graph.Compacted();
        return;
    }
    // A range of two or more always splits into two non-empty parts, so the recursion ends at
    // single networks.
    const unsigned mid = lo + (hi - lo + 1) / 2;
    branch(graph, lo, mid);
    branch(graph, mid, hi);
}

void NetworkFamilyGenerator::evolve(FamilyGraph& graph)
{
    std::vector<unsigned> live = graph.LiveNodes();
    // The size is fixed before any change, so duplications and losses are both measured against
    // the entering network: 300 nodes at 0.05 give 15 of each. The draws use the current live
    // list, so a fresh duplicate can be copied or lost too.
    const unsigned n = graph.nodeCount();
    for (unsigned k = countOf(_params.duplication, n); k > 0; --k)
        duplicate(graph, live[_random.below(live.size())], live);
    // Keep enough nodes for an edge whatever the loss rate.
    for (unsigned k = countOf(_params.loss, n); k > 0 && live.size() > 2; --k)
        removeRandom(graph, live);
    // Node removal can strip neighbours of their last edge. They are joined again before the edges
    // are counted and shuffled.
    reconnect(graph);

    auto edges = graph.Edges();
    const size_t edgeCount = edges.size();
    for (size_t i = edges.size(); i > 1; --i)
        std::swap(edges[i - 1], edges[_random.below(i)]);
    // No node loses its last edge: an isolated node would vanish from its edge list.
    unsigned toLose = countOf(_params.edgeLoss, edgeCount);
    // Degrees are checked at the moment of removal, because earlier removals lower them. If too
    // few edges qualify, the list ends first and fewer are lost.
    for (size_t i = 0; i < edges.size() && toLose > 0; ++i) {
        const auto& e = edges[i];
        if (graph.degree(e.first) > 1 && graph.degree(e.second) > 1) {
            graph.RemoveEdge(e.first, e.second);
            --toLose;
        }
    }

    // Read again because the shuffled list still holds the removed edges. Edges gained below are
    // not added to it, so the preferential draws keep the degrees from this point.
    edges = graph.Edges();
    const unsigned toGain = countOf(_params.edgeGain, edgeCount);
    unsigned gained = 0;
    // Refused edges are tried again up to a limit: 30 wanted edges allow 700 attempts. A dense
    // graph may therefore gain fewer.
    for (unsigned attempt = 0; gained < toGain && attempt < 20 * toGain + 100; ++attempt) {
        unsigned a, b;
        const unsigned u = live[_random.below(live.size())];
        if (_random.chance(_params.triangleClosure) && graph.degree(u) >= 2) {
            const auto& nb = graph.neighbors(u);
            // Two neighbours of u become the ends of the new edge, closing a triangle through u.
            // Drawing the same neighbour twice is refused as a self-loop.
            a = nb[_random.below(nb.size())];
            b = nb[_random.below(nb.size())];
        } else {
            a = u;
            b = preferentialNode(edges);
        }
        gained += graph.AddEdge(a, b);
    }
}

// Adds a copy of u with the same ancestor, so it joins the same truth group, and appends it to
// live, which must list exactly the live nodes.
void NetworkFamilyGenerator::duplicate(FamilyGraph& graph, unsigned u, std::vector<unsigned>& live)
{
    const unsigned w = graph.AddNode(graph.ancestor(u));
    live.push_back(w);
    const std::vector<unsigned> nb = graph.neighbors(u);
    for (unsigned v : nb)
        if (_random.chance(_params.inheritance))
            graph.AddEdge(w, v);
    // A copy that inherited nothing still gets one edge, to a random neighbour of the original.
    // With three neighbours and inheritance 0.5 this happens once in eight cases.
    if (graph.degree(w) == 0)
        graph.AddEdge(w, nb.empty() ? u : nb[_random.below(nb.size())]);
}

void NetworkFamilyGenerator::removeRandom(FamilyGraph& graph, std::vector<unsigned>& live)
{
    const size_t i = _random.below(live.size());
    graph.RemoveNode(live[i]);
    // Filling the gap with the last entry avoids shifting the list, at the price of its index
    // order. The list must not be empty.
    live[i] = live.back();
    live.pop_back();
}

void NetworkFamilyGenerator::resizeTo(FamilyGraph& graph, unsigned target)
{
    std::vector<unsigned> live = graph.LiveNodes();
    // Sizes are corrected by the same duplication and random loss as in evolve, so added nodes
    // keep a valid ancestor.
    while (live.size() < target)
        duplicate(graph, live[_random.below(live.size())], live);
    while (live.size() > target)
        removeRandom(graph, live);
    reconnect(graph);
}

void NetworkFamilyGenerator::reconnect(FamilyGraph& graph)
{
    const auto edges = graph.Edges();
    const std::vector<unsigned> live = graph.LiveNodes();
    for (unsigned u : live) {
        // With edges present, the draw yields a node that already has a neighbour, so it cannot be
        // u and the first attempt succeeds. Without edges the draw may hit u and is repeated,
        // which needs at least two live nodes to end.
        while (graph.degree(u) == 0) {
            const unsigned v = edges.empty() ? live[_random.below(live.size())] : preferentialNode(edges);
            graph.AddEdge(u, v);
        }
    }
}

unsigned NetworkFamilyGenerator::preferentialNode(const std::vector<std::pair<unsigned, unsigned>>& edges)
{
    // A random end point of a random edge: a draw by degree. The callers take the edge list
    // after their last node removal, so every end point is alive.
    const auto& e = edges[_random.below(edges.size())];
    // A node of degree 6 in a graph of 20 edges is returned with probability 6/20 * 1/2 = 6/40,
    // its share of all end points. The edge list must not be empty.
    return _random.chance(0.5) ? e.first : e.second;
}

std::string NetworkFamilyGenerator::NetworkName(unsigned g) const
{
    return "net" + std::to_string(g + 1);
}

void NetworkFamilyGenerator::nameNodes()
{
    _names.assign(_params.networks, {});
    for (unsigned g = 0; g < _params.networks; ++g) {
        const unsigned n = _networks[g].nodeCount();
        // The node order follows the ancestry; a random permutation of the numbers
        // makes sure the byte order of the names says nothing about it.
        std::vector<unsigned> number(n);
        for (unsigned i = 0; i < n; ++i)
            number[i] = i;
        for (unsigned i = n; i > 1; --i)
            std::swap(number[i - 1], number[_random.below(i)]);
        // Network 0 gets the prefix A, network 25 gets Z and network 26 gets N27_. The underscore
        // separates the network number from the node number.
        const std::string prefix = g < 26 ? std::string(1, char('A' + g)) : "N" + std::to_string(g + 1) + "_";
        // The width fits the largest number, n - 1, so 300 nodes run from 000 to 299 and names
        // within a network all have the same length.
        const unsigned width = digits(n - 1);
        _names[g].resize(n);
        for (unsigned i = 0; i < n; ++i)
            _names[g][i] = prefix + padded(number[i], width);
    }
}

void NetworkFamilyGenerator::makeSimilarities()
{
    const unsigned N = _params.networks;
    const unsigned ancestors = _ancestor.nodeCount();
    // members[g][a]: the nodes of network g that descend from ancestral node a.
    std::vector<std::vector<std::vector<unsigned>>> members(N, std::vector<std::vector<unsigned>>(ancestors));
    // Duplicates copy the ancestor of their original, so every index stays below the size of the
    // ancestral network.
    for (unsigned g = 0; g < N; ++g)
        for (unsigned u = 0; u < _networks[g].nodeCount(); ++u)
            members[g][_networks[g].ancestor(u)].push_back(u);

    _similarities.clear();
    for (unsigned a = 0; a < N; ++a)
        for (unsigned b = a + 1; b < N; ++b) {
            std::vector<SimilarityHit> hits;
            std::set<std::pair<unsigned, unsigned>> listed;
            for (unsigned anc = 0; anc < ancestors; ++anc)
                for (unsigned u : members[a][anc])
                    for (unsigned v : members[b][anc]) {
                        // Every cross pair of descendants gets a hit, so 2 nodes in one network
                        // and 3 in the other give 6. The draw is limited to 0.01..1: at mean 0.7
                        // and noise 0.15, a normal value of 2.5 would give 1.075 and is stored as
                        // 1.
                        const double s = _params.simMean + _params.simNoise * _random.normal();
                        hits.push_back({u, v, std::min(1.0, std::max(0.01, s))});
                        listed.insert({u, v});
                    }
            const unsigned na = _networks[a].nodeCount();
            const unsigned nb = _networks[b].nodeCount();
            // A fraction of 0.2 for networks of 300 and 200 nodes asks for 40 false hits, with at
            // most 900 attempts. Fewer result when unrelated, unused pairs are scarce.
            const unsigned wanted = countOf(_params.falseHits, std::min(na, nb));
            unsigned made = 0;
            for (unsigned attempt = 0; made < wanted && attempt < 20 * wanted + 100; ++attempt) {
                const unsigned u = unsigned(_random.below(na));
                const unsigned v = unsigned(_random.below(nb));
                // Related pairs are rejected first; the insertion then both tests and records the
                // pair, so no false hit appears twice.
                if (_networks[a].ancestor(u) == _networks[b].ancestor(v) || !listed.insert({u, v}).second)
                    continue;
                hits.push_back({u, v, 0.05 + 0.4 * _random.uniform()});
                ++made;
            }
            // Lists are stored in pair order, and WriteFiles finds them again by counting pairs in
            // the same order.
            _similarities.push_back(std::move(hits));
        }
}

bool NetworkFamilyGenerator::WriteFiles(const std::string& dir, std::string& error) const
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = dir + ": cannot create directory: " + ec.message();
        return false;
    }
    const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    for (unsigned g = 0; g < _params.networks; ++g)
        if (!writeEdgeList(base + EdgeListFile(g), g, error))
            return false;
    // Advances with the inner loop, in step with the stored lists: for four networks (0,3) is 2
    // and (1,2) is 3. The first failure ends the writing and leaves the files already written in
    // place.
    unsigned pair = 0;
    for (unsigned a = 0; a < _params.networks; ++a)
        for (unsigned b = a + 1; b < _params.networks; ++b, ++pair)
            if (!writeSimilarities(base + SimilarityFile(a, b), a, b, pair, error))
                return false;
    return writeTruth(base + TruthFile(), error);
}

bool NetworkFamilyGenerator::writeEdgeList(const std::string& path, unsigned g, std::string& error) const
{
    const auto& names = _names[g];
    // Pointers into the name table avoid copying strings. Both the order within a line and the
    // order of lines compare the names pointed to, not the addresses, so the output does not
    // depend on memory layout.
    std::vector<std::pair<const std::string*, const std::string*>> lines;
    for (const auto& e : _networks[g].Edges()) {
        const std::string* x = &names[e.first];
        const std::string* y = &names[e.second];
        lines.emplace_back(std::min(x, y, [](auto p, auto q) { return *p < *q; }),
                           std::max(x, y, [](auto p, auto q) { return *p < *q; }));
    }
    std::sort(lines.begin(), lines.end(), [](const auto& p, const auto& q) {
        return *p.first != *q.first ? *p.first < *q.first : *p.second < *q.second;
    });
    FILE* f = openOut(path, error);
    if (!f)
        return false;
    for (const auto& l : lines)
        fprintf(f, "%s %s\n", l.first->c_str(), l.second->c_str());
    return closeOut(f, path, error);
}

bool NetworkFamilyGenerator::writeSimilarities(const std::string& path, unsigned a, unsigned b, unsigned pair,
                                                std::string& error) const
{
    // Sorted as a copy, since the stored hits stay in the order in which they were made.
    std::vector<SimilarityHit> hits = _similarities[pair];
    const auto& na = _names[a];
    const auto& nb = _names[b];
    std::sort(hits.begin(), hits.end(), [&](const SimilarityHit& p, const SimilarityHit& q) {
        return na[p.first] != na[q.first] ? na[p.first] < na[q.first] : nb[p.second] < nb[q.second];
    });
    FILE* f = openOut(path, error);
    if (!f)
        return false;
    for (const auto& h : hits)
        fprintf(f, "%s %s %.4f\n", na[h.first].c_str(), nb[h.second].c_str(), h.value);
    return closeOut(f, path, error);
}

bool NetworkFamilyGenerator::writeTruth(const std::string& path, std::string& error) const
{
    const unsigned ancestors = _ancestor.nodeCount();
    std::vector<std::vector<const std::string*>> groups(ancestors);
    for (unsigned g = 0; g < _params.networks; ++g)
        for (unsigned u = 0; u < _networks[g].nodeCount(); ++u)
            groups[_networks[g].ancestor(u)].push_back(&_names[g][u]);
    FILE* f = openOut(path, error);
    if (!f)
        return false;
    // Based on the largest ancestor index: 240 ancestral nodes give three digits, so index 7 is
    // written as OG007.
    const unsigned width = digits(ancestors - 1);
    for (unsigned anc = 0; anc < ancestors; ++anc) {
        auto& members = groups[anc];
        // An ancestral node without descendants in any network gets no line, so the group numbers
        // in the file can have gaps.
        if (members.empty())
            continue;
        std::sort(members.begin(), members.end(), [](auto p, auto q) { return *p < *q; });
        fprintf(f, "OG%s", padded(anc, width).c_str());
        for (const std::string* name : members)
            fprintf(f, " %s", name->c_str());
        fputc('\n', f);
    }
    return closeOut(f, path, error);
}
