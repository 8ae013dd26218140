/*
 * Keeps the members of all clusters in one array, where cluster c ends at the offset at which c +
 * 1 begins.
 */
#include "clusters/ClusterSet.h"

unsigned ClusterSet::groupCount(unsigned c) const
{
    unsigned groups = 0;
    // Counts changes of group: members of groups 0, 0, 2 give 2.
    for (const Member* m = begin(c); m != end(c); ++m)
        groups += m == begin(c) || m[-1].group != m->group;
    return groups;
}

void ClusterSet::clear()
{
    // The leading 0 is the first cluster's start, which add relies on.
    _offsets.assign(1, 0);
    _members.clear();
    _confidence.clear();
    _fringeOf.clear();
}

void ClusterSet::add(const Member* first, const Member* last, double confidence, unsigned fringeOf)
{
    _fringeOf.push_back(fringeOf);
    _members.insert(_members.end(), first, last);
    _offsets.push_back(uint32_t(_members.size()));
    _confidence.push_back(confidence);
}
