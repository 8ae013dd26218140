#include "evolution/AssignmentSolver.h"

#include <algorithm>
#include <cmath>

// GCC 12 reports a default-constructed node record of LEMON's SmartDigraph as maybe
// uninitialized where it is copied into the graph's vector; the record is fully assigned.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <lemon/network_simplex.h>
#include <lemon/smart_graph.h>

void AssignmentSolver::solveByFlow(const std::vector<Arc>& arcs, unsigned nodes, unsigned positions,
                                   std::vector<char>& chosen)
{
    // One unit from the source through every node, a candidate arc and a position to the sink,
    // or straight from the source to the sink for a node left unmatched.
    typedef lemon::SmartDigraph Digraph;
    Digraph graph;
    graph.reserveNode(int(nodes + std::min<size_t>(positions, arcs.size()) + 2));
    graph.reserveArc(int(arcs.size() + nodes + std::min<size_t>(positions, arcs.size()) + 1));
    const Digraph::Node source = graph.addNode(), sink = graph.addNode();
    std::vector<Digraph::Node> nodeVertex(size_t(nodes) + 1);
    Digraph::ArcMap<long long> cost(graph);
    for (unsigned v = 1; v <= nodes; ++v) {
        nodeVertex[v] = graph.addNode();
        cost[graph.addArc(source, nodeVertex[v])] = 0;
    }
    std::vector<int> positionVertex(positions, -1);
    std::vector<Digraph::Node> positionNode;
    std::vector<Digraph::Arc> candidate;
    candidate.reserve(arcs.size());
    for (const Arc& a : arcs) {
        int& vertex = positionVertex[a.position];
        if (vertex < 0) {
            vertex = int(positionNode.size());
            positionNode.push_back(graph.addNode());
            cost[graph.addArc(positionNode.back(), sink)] = 0;
        }
        const Digraph::Arc arc = graph.addArc(nodeVertex[a.node], positionNode[size_t(vertex)]);
        cost[arc] = -std::max(1LL, (long long)std::llround(a.profit * 1e6));
        candidate.push_back(arc);
    }
    const Digraph::Arc bypass = graph.addArc(source, sink);
    cost[bypass] = 0;
    Digraph::ArcMap<int> capacity(graph, 1);
    capacity[bypass] = int(nodes);
    lemon::NetworkSimplex<Digraph, int, long long> flow(graph);
    flow.costMap(cost).upperMap(capacity).stSupply(source, sink, int(nodes));
    flow.run();
    chosen.assign(arcs.size(), 0);
    for (size_t i = 0; i < arcs.size(); ++i)
        chosen[i] = flow.flow(candidate[i]) != 0;
}
#pragma GCC diagnostic pop

void AssignmentSolver::Solve(const std::vector<Arc>& arcs, unsigned nodes, unsigned positions,
                             std::vector<char>& chosen, Method method)
{
    if (method == Method::Flow) {
        solveByFlow(arcs, nodes, positions, chosen);
        return;
    }
    buildRows(arcs, nodes, positions);
    takeCheapest();
    reduceRows();
    for (size_t k = 0; k < _freeRows.size(); ++k)
        augment(_freeRows[k]);
    chosen.assign(arcs.size(), 0);
    for (uint32_t e : _rowEntry)
        if (_entries[e].arc != none)
            chosen[_entries[e].arc] = 1;
}

void AssignmentSolver::buildRows(const std::vector<Arc>& arcs, unsigned nodes, unsigned positions)
{
    const size_t rows = nodes, columns = size_t(positions) + nodes;
    _rowStart.assign(rows + 1, 0);
    for (const Arc& a : arcs)
        ++_rowStart[a.node];
    for (size_t r = 0; r < rows; ++r)
        _rowStart[r + 1] += _rowStart[r] + 1;
    _entries.resize(arcs.size() + rows);
    _rowEntry.assign(_rowStart.begin(), _rowStart.end() - 1);  // fill cursors for now
    for (size_t i = 0; i < arcs.size(); ++i) {
        // Profits are positive, so adding a half and truncating rounds to the nearest millionth.
        const int64_t profit = std::max<int64_t>(1, int64_t(arcs[i].profit * 1e6 + 0.5));
        _entries[_rowEntry[arcs[i].node - 1]++] = {-profit, arcs[i].position, uint32_t(i)};
    }
    for (size_t r = 0; r < rows; ++r)
        _entries[_rowEntry[r]] = {0, uint32_t(positions + r), none};

    _rowPrice.assign(rows, 0);
    _columnPrice.assign(columns, 0);
    _columnRow.assign(columns, none);
    _rowEntry.assign(rows, none);
    _distance.assign(columns, 0);
    _reachedBy.assign(columns, none);
    _reachedFrom.assign(columns, none);
    _state.assign(columns, 0);
}

void AssignmentSolver::assign(uint32_t row, uint32_t entry)
{
    _columnRow[_entries[entry].column] = row;
    _rowEntry[row] = entry;
}

void AssignmentSolver::takeCheapest()
{
    // With all column prices 0, a row's price is its cheapest cost, and it takes that column
    // unless an earlier row holds it already.
    _freeRows.clear();
    for (uint32_t r = 0; r + 1 < _rowStart.size(); ++r) {
        uint32_t best = _rowStart[r];
        for (uint32_t e = best + 1; e < _rowStart[r + 1]; ++e)
            if (_entries[e].cost < _entries[best].cost)
                best = e;
        _rowPrice[r] = _entries[best].cost;
        if (_columnRow[_entries[best].column] == none)
            assign(r, best);
        else
            _freeRows.push_back(r);
    }
}

void AssignmentSolver::reduceRows()
{
    // A free row takes its cheapest column and lowers that column's price by the gap to its
    // second cheapest, so that the row it displaces, tried again at once, meets the higher
    // price. On a tie the second column is taken when free; otherwise the displaced row waits
    // for the next round, which keeps ties from cycling. Column prices only fall, and only on
    // assigned columns, so a free column keeps price 0 as the optimum of this rectangular
    // problem requires; the reduced costs stay non-negative. Rows that bid a column's price
    // down in small steps could take long; past a budget of entries scanned the rows still free
    // are left to the searches.
    size_t budget = size_t(reductionRounds) * _entries.size();
    for (int round = 0; round < reductionRounds && !_freeRows.empty(); ++round) {
        const size_t count = _freeRows.size();
        size_t k = 0, waiting = 0;
        while (k < count) {
            const uint32_t r = _freeRows[k];
            const size_t length = _rowStart[r + 1] - _rowStart[r];
            if (length > budget) {
                std::copy(_freeRows.begin() + k, _freeRows.begin() + count, _freeRows.begin() + waiting);
                _freeRows.resize(waiting + count - k);
                return;
            }
            budget -= length;
            ++k;
            int64_t first = INT64_MAX, second = INT64_MAX;
            uint32_t e1 = none, e2 = none;
            for (uint32_t e = _rowStart[r]; e < _rowStart[r + 1]; ++e) {
                const int64_t h = _entries[e].cost - _columnPrice[_entries[e].column];
                if (h < first) {
                    second = first;
                    e2 = e1;
                    first = h;
                    e1 = e;
                } else if (h < second) {
                    second = h;
                    e2 = e;
                }
            }
            const bool gap = e2 == none || first < second;
            uint32_t displaced = _columnRow[_entries[e1].column];
            if (gap && e2 != none) {
                _columnPrice[_entries[e1].column] -= second - first;
                _rowPrice[r] = second;
            } else {
                _rowPrice[r] = first;
                if (!gap && displaced != none) {
                    e1 = e2;
                    displaced = _columnRow[_entries[e2].column];
                }
            }
            if (displaced != none)
                _rowEntry[displaced] = none;
            assign(r, e1);
            if (displaced == none)
                continue;
            if (gap)
                _freeRows[--k] = displaced;
            else
                _freeRows[waiting++] = displaced;
        }
        _freeRows.resize(waiting);
    }
}

void AssignmentSolver::augment(uint32_t start)
{
    // Dijkstra from the free row over reduced costs (non-negative), through the rows of the
    // columns it settles, to the nearest free column. Columns at or beyond the nearest free one
    // found so far can not lie on the path and are not queued.
    auto later = [](const std::pair<int64_t, uint32_t>& a, const std::pair<int64_t, uint32_t>& b) { return a > b; };
    _reached.clear();
    _settled.clear();
    _heap.clear();
    uint32_t row = start, sink = none;
    int64_t rowDistance = 0, bound = INT64_MAX;
    for (;;) {
        const int64_t base = rowDistance - _rowPrice[row];
        for (uint32_t e = _rowStart[row]; e < _rowStart[row + 1] && sink == none; ++e) {
            const uint32_t c = _entries[e].column;
            if (_state[c] == 2)
                continue;
            const int64_t d = base + _entries[e].cost - _columnPrice[c];
            if (d >= bound || (_state[c] == 1 && d >= _distance[c]))
                continue;
            if (_state[c] == 0) {
                _state[c] = 1;
                _reached.push_back(c);
            }
            _distance[c] = d;
            _reachedBy[c] = e;
            _reachedFrom[c] = row;
            if (_columnRow[c] == none) {
                bound = d;
                // Nothing queued is nearer than this row: the free column ends the search.
                if (d == rowDistance)
                    sink = c;
            }
            _heap.emplace_back(d, c);
            std::push_heap(_heap.begin(), _heap.end(), later);
        }
        if (sink != none)
            break;
        uint32_t c;
        do {
            std::pop_heap(_heap.begin(), _heap.end(), later);
            c = _heap.back().second;
            rowDistance = _heap.back().first;
            _heap.pop_back();
        } while (_state[c] == 2 || rowDistance != _distance[c]);
        _state[c] = 2;
        if (_columnRow[c] == none) {
            sink = c;
            break;
        }
        _settled.push_back(c);
        row = _columnRow[c];
    }

    // New prices keep every reduced cost non-negative and make the path's arcs tight.
    const int64_t total = _distance[sink];
    for (uint32_t c : _settled) {
        const int64_t delta = total - _distance[c];
        _columnPrice[c] -= delta;
        _rowPrice[_columnRow[c]] += delta;
    }
    _rowPrice[start] += total;
    for (uint32_t c = sink;;) {
        const uint32_t r = _reachedFrom[c], previous = _rowEntry[r];
        assign(r, _reachedBy[c]);
        if (r == start)
            break;
        c = _entries[previous].column;
    }
    for (uint32_t c : _reached)
        _state[c] = 0;
}
