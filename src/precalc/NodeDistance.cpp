#include "precalc/NodeDistance.h"

#include <algorithm>
#include <cmath>

namespace {

// ln(k + 2) for the degrees that almost every node has, so that a distance table over two
// networks costs table look-ups instead of two logarithms per node pair. Filled once at
// start-up, read-only afterwards, so worker threads may share it.
struct LogTable {
    static const unsigned SIZE = 4096;
    double values[SIZE];
    LogTable()
    {
        for (unsigned k = 0; k < SIZE; ++k)
            values[k] = std::log(double(k + 2));
    }
    double operator()(unsigned degree) const
    {
        return degree < SIZE ? values[degree] : std::log(double(degree) + 2.0);
    }
};
const LogTable logPlus2;

// One direction: log-degree difference scaled by the log of the larger degree + 2, below 1.
double directionDistance(double logA, double logB, unsigned degreeA, unsigned degreeB)
{
    return std::fabs(logA - logB) / logPlus2(std::max(degreeA, degreeB));
}

} // namespace

NodeDegree nodeDegreeOf(const ProteinNode* node)
{
    return NodeDegree{node->proto->logInDegree, node->proto->logOutDegree, node->inDegree(), node->outDegree()};
}

double nodeDegreeDistance(const NodeDegree& a, const NodeDegree& b)
{
    const double in = directionDistance(a.logIn, b.logIn, a.in, b.in);
    const double out = directionDistance(a.logOut, b.logOut, a.out, b.out);
    return (out + in) * 0.5;
}

double calcNodeDegreeDistance(const ProteinNode* a, const ProteinNode* b)
{
    return nodeDegreeDistance(nodeDegreeOf(a), nodeDegreeOf(b));
}
