#pragma once
#include <cstdint>
#include <vector>

class DataHolder;
class MatchingAgent;
class MTRand;
class NodeCandidates;

// Builds a whole alignment from node similarity and topology instead of a random shuffle.
// The groups are placed one after the other, each by a maximum-weight matching of its nodes to
// the positions whose nodes they are most similar to; then sweeps reassign one group at a time
// against all the others, the profit of node v at position p being its similarity to the nodes
// that the other groups hold at p plus `topologyWeight` for every edge of v whose other end's
// partners are adjacent to those nodes (edges that the move would conserve, the other groups
// standing as they are). The matchings run on sparse candidates only: the positions of v's most
// similar nodes, of its neighbours' partners' neighbours, and its own position.
class SeededConstruction {
public:
    SeededConstruction(const DataHolder& data, const NodeCandidates& candidates);

    // Overwrites every group g >= 1 of agent (mappings and indexes; the caller marks the caches
    // stale). The group order and the profit noise come from rand, so that agents differ.
    void Build(MatchingAgent* agent, MTRand& rand, unsigned sweeps, double noise) const;

    static constexpr double topologyWeight = 0.5;
    // Positions per node offered to a matching.
    static constexpr unsigned candidatesPerNode = 12;

private:
    // Reassigns group g against the groups of `others` (bit mask); with `topology` the edges
    // count too, which needs g to be placed already.
    void _AssignGroup(MatchingAgent* agent, MTRand& rand, unsigned g, uint32_t others, bool topology,
                      double noise) const;

    const DataHolder& _data;
    const NodeCandidates& _candidates;
};
