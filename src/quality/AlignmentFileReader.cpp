/*
 * Opens an alignment file for a derived reader's stream parser and, through begin, resets the
 * output and shared bookkeeping that the parser needs empty before its first line.
 */
#include "quality/AlignmentFileReader.h"

#include <fstream>

bool AlignmentFileReader::Read(const std::string& file, Alignment& out)
{
    std::ifstream in(file);
    if (!in) {
        _error = file + ": cannot open " + _kind + " file";
        return false;
    }
    return Read(in, file, out);
}

void AlignmentFileReader::begin(Alignment& out)
{
    const unsigned N = unsigned(_networks.groupNames.size());
    out.Reset(N);
    _columnGroup.clear();
    _seenOn.assign(N, {});
    for (unsigned g = 0; g < N; ++g)
        _seenOn[g].assign(_networks.nodesById[g].size() + 1, 0);
}
