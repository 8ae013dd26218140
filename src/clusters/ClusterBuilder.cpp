/*
 * Turns an alignment of several networks into clusters of nodes, using similarity and the edges
 * that networks have in common. Each alignment position starts as one cluster; build then sweeps
 * nodes into better clusters, peels off members that disagree with the rest, splits loosely tied
 * clusters if asked, and collects the result. All steps share _cluster (the cluster of a node) and
 * _count (members per cluster and group), which must change together. _links and _hits are scratch
 * lists derived from _cluster, so _collectLinks and _gatherHits must run before the lookups that
 * search them.
 */
#include "clusters/ClusterBuilder.h"

#include <algorithm>

#include "precalc/DataHolder.h"
#include "precalc/NodeCandidates.h"
#include "precalc/NodeMapping.h"

namespace {

unsigned bits(uint32_t mask)
{
    return unsigned(__builtin_popcount(mask));
}

} // namespace

// Numbers the nodes of all groups in one flat range: node id of group g has index _base[g] + id -
// 1, as identifiers start at 1. With groups of 3 and 4 nodes the bases are 0 and 3, and node 2 of
// group 1 has index 4.
ClusterBuilder::ClusterBuilder(const DataHolder& data, const NodeCandidates& similar)
    : _data(data), _similar(similar), _groups(data.groupCount())
{
    uint32_t total = 0;
    for (unsigned g = 0; g < _groups; ++g) {
        _base.push_back(total);
        total += _data.edges()[g].nodeCount();
    }
    _cluster.assign(total, NONE);
}

// Returns the number of sweeps run, including a last one that moved nothing. _cluster and _count
// are reset here, so one builder can serve several alignments. A node must stand at one position
// only, since a second would overwrite its cluster but leave it counted at the first.
unsigned ClusterBuilder::build(const std::vector<NodeMapping>& alignment, const ClusterParams& params,
                               ClusterSet& out)
{
    std::fill(_cluster.begin(), _cluster.end(), NONE);
    const uint32_t length = alignment.empty() ? 0 : uint32_t(alignment[0].ids.size());
    // Room for a fringe beside every cluster: cluster length + c holds the members peeled off c.
    const uint32_t clusters = params.fringe ? 2 * length : length;
    _count.assign(size_t(clusters) * _groups, 0);
    for (unsigned g = 0; g < _groups && g < alignment.size(); ++g) {
        for (uint32_t p = 0; p < length && p < alignment[g].ids.size(); ++p) {
            const uint32_t id = alignment[g].ids[p];
            // Identifier 0 is a gap. Nodes that the alignment does not list stay at NONE until a
            // sweep places them.
            if (id && id <= _data.edges()[g].nodeCount()) {
                _clusterOf(g, id) = p;
                ++_count[size_t(p) * _groups + g];
            }
        }
    }
    unsigned sweeps = 0;
    // A sweep without a move would only repeat itself, so it ends the loop; maxSweeps bounds moves
    // that do not settle.
    while (sweeps < params.maxSweeps) {
        ++sweeps;
        if (_sweep(params) == 0)
            break;
    }
    _peel(length, params);
    std::vector<uint32_t> peeledOff(clusters, NONE);
    for (uint32_t c = length; c < clusters; ++c)
        peeledOff[c] = c - length;
    _collect(params.split ? _split(clusters, peeledOff) : clusters, peeledOff, out);
    return sweeps;
}

// Lists, for ordered pairs of clusters, the groups with an edge from the first to the second. Both
// numbers go into one key, so a single sort brings equal pairs together: if groups 0 and 2 have
// edges from cluster 5 to cluster 9, their entries merge into one with groups 101 in binary. With
// peeledOff only the target end is mapped from a fringe to its cluster; as a source the fringe
// keeps its own links.
void ClusterBuilder::_collectLinks(const std::vector<uint32_t>* peeledOff)
{
    _links.clear();
    for (unsigned g = 0; g < _groups; ++g) {
        const Adjacency& adj = _data.edges()[g];
        for (unsigned u = 1; u <= adj.nodeCount(); ++u) {
            const uint32_t cu = _clusterOf(g, u);
            if (cu == NONE)
                continue;
            for (const uint32_t* e = adj.begin(u); e != adj.end(u); ++e) {
                uint32_t cw = _clusterOf(g, Adjacency::idOf(*e));
                if (cw != NONE && peeledOff && (*peeledOff)[cw] != NONE)
                    cw = (*peeledOff)[cw];
                if (cw != NONE)
                    _links.push_back({uint64_t(cu) << 32 | cw, 1u << g});
            }
        }
    }
    std::sort(_links.begin(), _links.end(), [](const Link& a, const Link& b) { return a.key < b.key; });
    // Merges equal keys in place; kept never overtakes i, so no unread entry is overwritten.
    size_t kept = 0;
    for (size_t i = 0; i < _links.size(); ++i) {
        if (kept && _links[kept - 1].key == _links[i].key)
            _links[kept - 1].groups |= _links[i].groups;
        else
            _links[kept++] = _links[i];
    }
    _links.resize(kept);
}

// Relies on the key order that _collectLinks leaves; 0 means that no group has such an edge. The
// answer reflects the clusters at the last _collectLinks, not moves made since.
uint32_t ClusterBuilder::_linkGroups(uint32_t a, uint32_t b) const
{
    const uint64_t key = uint64_t(a) << 32 | b;
    const auto it = std::lower_bound(_links.begin(), _links.end(), key,
                                     [](const Link& l, uint64_t k) { return l.key < k; });
    return it != _links.end() && it->key == key ? it->groups : 0u;
}

// Fills _hits with the similar nodes of one node that lie in other groups and have a cluster now.
// _hitRange and _standing rely on the sort order. Each call replaces the list, so ranges taken
// before it are void.
void ClusterBuilder::_gatherHits(unsigned g, unsigned id)
{
    _hits.clear();
    for (unsigned h = 0; h < _groups; ++h) {
        if (h == g)
            continue;
        for (const NodeCandidates::Entry& e : _similar.candidates(g, id, h)) {
            if (e.similarity <= 0.0f)
                continue;
            const uint32_t c = _clusterOf(h, e.node);
            if (c != NONE)
                _hits.push_back({c, h, e.similarity});
        }
    }
    std::sort(_hits.begin(), _hits.end(), [](const Hit& a, const Hit& b) {
        return a.cluster != b.cluster ? a.cluster < b.cluster : a.group != b.group ? a.group < b.group
                                                                                 : a.similarity > b.similarity;
    });
}

// Half-open range of the hits in cluster c; both ends are equal when there are none.
std::pair<size_t, size_t> ClusterBuilder::_hitRange(uint32_t c) const
{
    const auto less = [](const Hit& h, uint32_t v) { return h.cluster < v; };
    const auto first = std::lower_bound(_hits.begin(), _hits.end(), c, less);
    auto last = first;
    while (last != _hits.end() && last->cluster == c)
        ++last;
    return {size_t(first - _hits.begin()), size_t(last - _hits.begin())};
}

// Weighs how node id of group g fits cluster c, member or not. _hits must be those of this node,
// and _links must be filled. Best hits of 0.9 and 0.6 in two groups, a further 0.5 in the first
// and 2 conserved edges at weight 0.1 give a score of 1.5 + 0.2 = 1.7, with similarMembers 3.
ClusterBuilder::Standing ClusterBuilder::_standing(unsigned g, unsigned id, uint32_t c, size_t first, size_t last,
                                                   double edgeWeight, double minSimilarShare) const
{
    Standing s;
    const uint32_t* count = _count.data() + size_t(c) * _groups;
    for (unsigned h = 0; h < _groups; ++h) {
        if (h != g && count[h] > 0) {
            ++s.present;
            if (_similar.scored(g, h)) {
                ++s.scoredPresent;
                s.scoredMembers += count[h];
            }
        }
    }
    s.similarMembers = unsigned(last - first);
    // Hits are sorted by group, best first: the first of each group is its best member.
    for (size_t i = first; i < last; ++i) {
        if (i == first || _hits[i - 1].group != _hits[i].group) {
            s.score += _hits[i].similarity;
            s.similarGroups |= 1u << _hits[i].group;
        }
    }
    s.supportGroups = s.similarGroups;
    // Skips the edge walk when too few groups are similar. _sweep passes the same
    // similaritySupport that _agrees tests, so it refuses such a cluster anyway; a share of 0
    // never returns here.
    if (bits(s.similarGroups) < minSimilarShare * s.scoredPresent)
        return s;
    // An edge is conserved when a group other than g links the same two clusters. Without clearing
    // bit g, the node's own edge could vouch for itself.
    const uint32_t others = ~(1u << g);
    unsigned conserved = 0;
    uint32_t linked = 0;
    const Adjacency& adj = _data.edges()[g];
    for (const uint32_t* e = adj.begin(id); e != adj.end(id); ++e) {
        const uint32_t cw = _cluster[_base[g] + Adjacency::idOf(*e) - 1];
        if (cw == NONE)
            continue;
        const uint32_t m = _linkGroups(c, cw) & others;
        conserved += m != 0;
        linked |= m;
    }
    s.score += edgeWeight * conserved;
    s.supportGroups |= linked;
    return s;
}

// Reconsiders each node once and returns how many changed cluster. Moves show at once in _cluster
// and _count, so later nodes see them, while _links keep the state from the start of the sweep.
// Candidates are the current cluster and those holding a similar node: edges alone can keep a node
// but never bring it in.
unsigned ClusterBuilder::_sweep(const ClusterParams& params)
{
    _collectLinks();
    unsigned moved = 0;
    for (unsigned g = 0; g < _groups; ++g) {
        for (unsigned id = 1; id <= _data.edges()[g].nodeCount(); ++id) {
            uint32_t& mine = _clusterOf(g, id);
            const uint32_t current = mine;
            _gatherHits(g, id);
            // A candidate must score above 0 to win. If none does, best stays NONE and the node
            // leaves its cluster.
            uint32_t best = NONE;
            double bestScore = 0.0;
            auto consider = [&](uint32_t c, size_t first, size_t last) {
                const Standing s =
                    _standing(g, id, c, first, last, params.edgeWeight, c == current ? 0.0 : params.similaritySupport);
                // Staying needs the support alone: a member is not pushed out by another that does
                // not belong either, which the peel at the end removes first.
                if (c == current ? !_supported(s, params) : !_agrees(s, params))
                    return;
                // The current cluster is weighed first and kept on a tie.
                if (s.score > bestScore) {
                    bestScore = s.score;
                    best = c;
                }
            };
            if (current != NONE) {
                const auto range = _hitRange(current);
                consider(current, range.first, range.second);
            }
            for (size_t first = 0; first < _hits.size();) {
                size_t last = first;
                while (last < _hits.size() && _hits[last].cluster == _hits[first].cluster)
                    ++last;
                if (_hits[first].cluster != current)
                    consider(_hits[first].cluster, first, last);
                first = last;
            }
            if (best == current)
                continue;
            if (current != NONE)
                --_count[size_t(current) * _groups + g];
            if (best != NONE)
                ++_count[size_t(best) * _groups + g];
            mine = best;
            ++moved;
        }
    }
    return moved;
}

// Enough of the other groups present must back the node, by similarity or by a conserved edge:
// with support 0.5 and 3 groups present, 1.5 asks for 2. A node with no other group beside it has
// no support.
bool ClusterBuilder::_supported(const Standing& s, const ClusterParams& params)
{
    return s.present > 0 && bits(s.supportGroups) >= params.support * s.present;
}

// Joining a cluster and surviving the peel both ask for this. Where no present group has
// similarity data, the two similarity thresholds are 0 and support alone decides.
bool ClusterBuilder::_agrees(const Standing& s, const ClusterParams& params)
{
    return _supported(s, params) && bits(s.similarGroups) >= params.similaritySupport * s.scoredPresent &&
           s.similarMembers >= params.memberSupport * s.scoredMembers;
}

// Ranks members for the peel and feeds the confidence: 3 similar of 4 scored members give 0.75.
// Without scored members the share of supporting groups stands in.
double ClusterBuilder::_share(const Standing& s)
{
    if (s.scoredMembers)
        return double(s.similarMembers) / s.scoredMembers;
    return s.present ? double(bits(s.supportGroups)) / s.present : 0.0;
}

// Counting sort of the nodes by cluster: the members of c run from start[c] up to, not including,
// start[c + 1], in rising node index. Every cluster number in use must be below length. For
// _cluster {1, NONE, 0, 1} and length 2, start becomes {0, 1, 3} and members {2, 0, 3}.
void ClusterBuilder::_membersByCluster(uint32_t length, std::vector<uint32_t>& start,
                                      std::vector<uint32_t>& members) const
{
    start.assign(size_t(length) + 1, 0);
    for (uint32_t c : _cluster)
        if (c != NONE)
            ++start[c + 1];
    for (uint32_t c = 0; c < length; ++c)
        start[c + 1] += start[c];
    members.resize(start[length]);
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (uint32_t node = 0; node < _cluster.size(); ++node)
        if (_cluster[node] != NONE)
            members[fill[_cluster[node]]++] = node;
}

// The last base not above the node marks its group. An empty group shares its base with the next
// one and is passed over: with bases 0, 3, 3, node 3 belongs to group 2.
unsigned ClusterBuilder::_groupOf(uint32_t node) const
{
    return unsigned(std::upper_bound(_base.begin(), _base.end(), node) - _base.begin()) - 1;
}

// Removes members in rounds, because each departure changes the standing of the rest. With
// memberSupport 0.6, a member similar to 2 of 4 others falls short of 2.4; once a worse one has
// left, 2 of 3 passes 1.8. Each round but the last removes a member, so the loop ends.
void ClusterBuilder::_peel(uint32_t length, const ClusterParams& params)
{
    std::vector<uint32_t> start, members;
    _membersByCluster(length, start, members);
    // The edges count as the clusters stand after the sweeps, not as the peel thins them.
    _collectLinks();
    std::vector<double> share;
    for (uint32_t c = 0; c < length; ++c) {
        for (;;) {
            // Of the members that disagree, those of the lowest share leave; the others are judged
            // again without them.
            share.clear();
            double lowest = 2.0;
            for (uint32_t k = start[c]; k < start[c + 1]; ++k) {
                const uint32_t node = members[k];
                share.push_back(2.0);
                // The list dates from before the peel, so members already gone are skipped; their
                // 2.0 keeps share aligned with the list.
                if (_cluster[node] != c)
                    continue;
                const unsigned g = _groupOf(node);
                const unsigned id = node - _base[g] + 1;
                _gatherHits(g, id);
                const auto range = _hitRange(c);
                // Weight 0 drops only the edge part of the score, which is not read here; edges
                // still count as support.
                const Standing s = _standing(g, id, c, range.first, range.second, 0.0, 0.0);
                if (_agrees(s, params))
                    continue;
                share.back() = _share(s);
                lowest = std::min(lowest, share.back());
            }
            if (lowest > 1.0)
                break;
            for (uint32_t k = start[c]; k < start[c + 1]; ++k) {
                // lowest is a copy of one of these values, so the exact comparison holds, and
                // members tied on it leave together.
                if (share[k - start[c]] != lowest)
                    continue;
                const uint32_t node = members[k];
                const unsigned g = _groupOf(node);
                --_count[size_t(c) * _groups + g];
                if (params.fringe) {
                    _cluster[node] = length + c;
                    ++_count[size_t(length + c) * _groups + g];
                } else {
                    _cluster[node] = NONE;
                }
            }
        }
    }
}

// Breaks up clusters whose groups fall into blocks that no conserved edge joins, and returns the
// new number of clusters. _links are taken once, so splitting one cluster does not alter how a
// later one is judged. Clusters added here are not split again.
uint32_t ClusterBuilder::_split(uint32_t length, std::vector<uint32_t>& peeledOff)
{
    std::vector<uint32_t> start, members;
    _membersByCluster(length, start, members);
    // A fringe sits beside its cluster: edges to either tie the groups together.
    _collectLinks(&peeledOff);
    uint32_t clusters = length;
    std::vector<unsigned> root(_groups), block(_groups), score;
    std::vector<size_t> size;
    auto find = [&](unsigned g) {
        while (root[g] != g)
            g = root[g] = root[root[g]];
        return g;
    };
    for (uint32_t c = 0; c < length; ++c) {
        // Two groups are joined when an edge of each ties the cluster to one same cluster.
        for (unsigned g = 0; g < _groups; ++g)
            root[g] = g;
        uint32_t linked = 0;
        const auto less = [](const Link& l, uint64_t k) { return l.key < k; };
        for (auto it = std::lower_bound(_links.begin(), _links.end(), uint64_t(c) << 32, less);
             it != _links.end() && it->key >> 32 == c; ++it) {
            if (bits(it->groups) < 2)
                continue;
            linked |= it->groups;
            // Groups 10110 in binary join 2 and 4 to 1. The test above also keeps 0 away from ctz,
            // which is undefined for it.
            const unsigned first = unsigned(__builtin_ctz(it->groups));
            for (uint32_t m = it->groups & (it->groups - 1); m; m &= m - 1)
                root[find(unsigned(__builtin_ctz(m)))] = find(first);
        }
        unsigned blocks = 0;
        for (unsigned g = 0; g < _groups; ++g)
            block[g] = ((linked >> g) & 1) && find(g) == g ? blocks++ : NONE;
        // One block, or no conserved edge at all, leaves the cluster whole.
        if (blocks < 2)
            continue;
        for (unsigned g = 0; g < _groups; ++g)
            if ((linked >> g) & 1)
                block[g] = block[find(g)];
        // A group without conserved edges goes with the block its members are similar to most.
        for (unsigned g = 0; g < _groups; ++g) {
            if (((linked >> g) & 1) || !_count[size_t(c) * _groups + g])
                continue;
            // Each hit is one vote, whatever its similarity. Ties, and a group without votes, go
            // to the lowest block.
            score.assign(blocks, 0);
            for (uint32_t k = start[c]; k < start[c + 1]; ++k) {
                const uint32_t node = members[k];
                if (_cluster[node] != c || _groupOf(node) != g)
                    continue;
                _gatherHits(g, node - _base[g] + 1);
                const auto range = _hitRange(c);
                for (size_t i = range.first; i < range.second; ++i)
                    if ((linked >> _hits[i].group) & 1)
                        ++score[block[_hits[i].group]];
            }
            block[g] = unsigned(std::max_element(score.begin(), score.end()) - score.begin());
        }
        size.assign(blocks, 0);
        for (unsigned g = 0; g < _groups; ++g)
            if (block[g] != NONE)
                size[block[g]] += _count[size_t(c) * _groups + g];
        // The block with most members keeps number c, so a fringe that refers to c still finds it.
        // With 10 clusters, 3 blocks and block 1 kept, block 0 becomes cluster 10 and block 2
        // becomes 11.
        const unsigned kept = unsigned(std::max_element(size.begin(), size.end()) - size.begin());
        // Block b other than the kept one becomes cluster clusters + (b < kept ? b : b - 1).
        _count.resize(size_t(clusters + blocks - 1) * _groups, 0);
        // The parts of a split fringe go on referring to the cluster it was peeled off.
        const uint32_t fringeOf = peeledOff[c];
        peeledOff.resize(clusters + blocks - 1, fringeOf);
        for (unsigned g = 0; g < _groups; ++g) {
            if (block[g] == NONE || block[g] == kept)
                continue;
            const uint32_t to = clusters + (block[g] < kept ? block[g] : block[g] - 1);
            // The new entry is 0, so the swap moves the count and clears the old one in one step.
            std::swap(_count[size_t(c) * _groups + g], _count[size_t(to) * _groups + g]);
            for (uint32_t k = start[c]; k < start[c + 1]; ++k)
                if (_cluster[members[k]] == c && _groupOf(members[k]) == g)
                    _cluster[members[k]] = to;
        }
        clusters += blocks - 1;
    }
    return clusters;
}

// A fringe's reference stays NONE when the cluster it was peeled off was not collected itself.
void ClusterBuilder::_collect(uint32_t length, const std::vector<uint32_t>& peeledOff, ClusterSet& out)
{
    out.clear();
    std::vector<uint32_t> start, nodes;
    _membersByCluster(length, start, nodes);
    // Where each cluster went in out: a fringe refers to a cluster collected before it.
    std::vector<unsigned> placed(length, ClusterSet::NONE);
    // Node indices grow by group, then identifier: the order the clusters list their members in.
    std::vector<ClusterSet::Member> members(nodes.size());
    for (size_t k = 0; k < nodes.size(); ++k) {
        const unsigned g = _groupOf(nodes[k]);
        members[k] = {g, nodes[k] - _base[g] + 1};
    }
    std::vector<uint32_t> perGroup(_groups);
    // The peel and the split have changed the clusters, so the links are rebuilt before _standing
    // reads them.
    _collectLinks();
    for (uint32_t c = 0; c < length; ++c) {
        const ClusterSet::Member* first = members.data() + start[c];
        const ClusterSet::Member* last = members.data() + start[c + 1];
        // Groups rise along the list, so equal groups at both ends mean an empty span or members
        // of one network only, which are left out.
        if (first == last || first->group == (last - 1)->group)
            continue;
        // Confidence: the share of the ordered pairs of members of different groups in which the
        // first has the second among its similar nodes (pairs of groups with similarity data
        // only). Paralogs that agree with the cluster through one member only, and members held by
        // edges alone, lower it. Without any such pair: the mean share of the other groups whose
        // edges support a member.
        std::fill(perGroup.begin(), perGroup.end(), 0);
        for (const ClusterSet::Member* m = first; m != last; ++m)
            ++perGroup[m->group];
        // Three groups of one member each, all with similarity data, give 6 ordered pairs; 5 hits
        // among them make a confidence of 5/6.
        size_t similar = 0, pairs = 0;
        double supported = 0.0;
        for (const ClusterSet::Member* m = first; m != last; ++m) {
            _gatherHits(m->group, m->id);
            const auto range = _hitRange(c);
            similar += range.second - range.first;
            for (unsigned h = 0; h < _groups; ++h)
                if (h != m->group && _similar.scored(m->group, h))
                    pairs += perGroup[h];
            // Used only when pairs is 0: no member then has scored others, so _share returns its
            // share of supporting groups.
            supported += _share(_standing(m->group, m->id, c, range.first, range.second, 0.0, 0.0));
        }
        placed[c] = out.size();
        out.add(first, last, pairs ? double(similar) / double(pairs) : supported / double(last - first),
                peeledOff[c] == NONE ? ClusterSet::NONE : placed[peeledOff[c]]);
    }
}
