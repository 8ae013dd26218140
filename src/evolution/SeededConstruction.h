#pragma once
#include <chrono>
#include <cstdint>
#include <vector>

#include "evolution/AssignmentSolver.h"

class DataHolder;
class MatchingAgent;
class MTRand;
class NodeCandidates;
class ProgressBar;

// Builds a whole alignment from node similarity and topology instead of a random shuffle.
// The groups are placed one after the other, each by a maximum-weight matching of its nodes to
// the positions whose nodes they are most similar to; then sweeps reassign one group at a time
// against all the others, the profit of node v at position p being its similarity to the nodes
// that the other groups hold at p plus seededEdgeWeight for every edge of v whose other end's
// partners are adjacent to those nodes (edges that the move would conserve, the other groups
// standing as they are). Everything is sparse: the similarity counts only v's listed candidates
// (NodeCandidates), and the matchings see the positions of those candidates, of v's
// neighbours' partners' neighbours, and v's own position.
class SeededConstruction {
public:
    SeededConstruction(const DataHolder& data, const NodeCandidates& candidates);

    // Overwrites every group g >= 1 of agent (mappings and indexes; the caller marks the caches
    // stale). Sweeps reassign group 0 too, by moving the tuples around its fixed order. The group
    // order and the profit noise come from rand, so that agents differ. A bar, when given, steps
    // once per group placed or reassigned: Steps(sweeps) times in all. False when the stop time
    // (stopAt) ended it before its last group.
    bool Build(MatchingAgent* agent, MTRand& rand, unsigned sweeps, double noise, ProgressBar* bar = nullptr) const;
    unsigned Steps(unsigned sweeps) const;
    // Further sweeps over a whole alignment (every group placed), each in its own random order;
    // the bar steps once per group reassigned. False when the stop time ended it early.
    bool Sweep(MatchingAgent* agent, MTRand& rand, unsigned sweeps, double noise, ProgressBar* bar = nullptr) const;
    // Reassigns group g of a whole alignment against all the others, as a sweep does.
    void Reassign(MatchingAgent* agent, MTRand& rand, unsigned g, double noise) const;
    // From this time on, Build and Sweep stop before their next group (and step the bar no
    // more): every group stays a whole permutation, so the agent is complete, only less refined.
    // Never by default.
    void stopAt(std::chrono::steady_clock::time_point when) { _stopAt = when; }
    bool pastStop() const { return std::chrono::steady_clock::now() >= _stopAt; }

    // Positions per node offered to a matching: in practice all that a node gathers (pruning
    // to 40 cost 0.016 of edge correctness on the eight-network set).
    static constexpr unsigned candidatesPerNode = 1000;
    // Reassignments of every group after the first placement (the default of seededSweeps).
    static constexpr unsigned sweeps = 8;

private:
    // Reassigns group g against the groups of `others` (bit mask); with `topology` the edges
    // count too, which needs g to be placed already.
    void assignGroup(MatchingAgent* agent, MTRand& rand, unsigned g, uint32_t others, bool topology,
                      double noise) const;
    // Reassigns every group of `order` against all the others, `sweeps` times, shuffling the
    // order before each sweep. False when the stop time ended it early.
    bool sweepGroups(MatchingAgent* agent, MTRand& rand, std::vector<unsigned>& order, unsigned sweeps,
                     double noise, ProgressBar* bar) const;
    static void shuffle(std::vector<unsigned>& order, MTRand& rand);
    // Applies a reassignment of group 0 by moving the other groups' tuples instead.
    void moveTuplesToGroupZero(MatchingAgent* agent) const;

    const DataHolder& _data;
    const NodeCandidates& _candidates;
    const double _edgeWeight;
    const AssignmentSolver::Method _matching;
    std::chrono::steady_clock::time_point _stopAt = std::chrono::steady_clock::time_point::max();
};
