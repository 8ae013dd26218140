#include "precalc/NodeDistance.h"

#include <algorithm>
#include <cmath>

namespace {

// One direction: log-degree difference scaled by the log of the larger degree + 2, below 1.
double directionDistance(double logA, double logB, unsigned degreeA, unsigned degreeB)
{
    return std::fabs(logA - logB) / std::log(double(std::max(degreeA, degreeB) + 2));
}

} // namespace

double calcNodeDegreeDistance(const ProteinNode* a, const ProteinNode* b)
{
    const double in = directionDistance(a->proto->logInDegree, b->proto->logInDegree, a->inDegree(), b->inDegree());
    const double out =
        directionDistance(a->proto->logOutDegree, b->proto->logOutDegree, a->outDegree(), b->outDegree());
    return (out + in) * 0.5;
}
