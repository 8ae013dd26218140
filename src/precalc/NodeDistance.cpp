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

double calcNodeDegreeDistance(const ProteinNode* a, const ProteinNode* b)
{
    const double in = directionDistance(a->proto->logInDegree, b->proto->logInDegree, a->inDegree(), b->inDegree());
    const double out =
        directionDistance(a->proto->logOutDegree, b->proto->logOutDegree, a->outDegree(), b->outDegree());
    return (out + in) * 0.5;
}
