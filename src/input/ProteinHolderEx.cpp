/*
 * Forwards the writing and reading of one pair's BLAST matrix; with noWorkfiles set, writing
 * returns false while reading still runs.
 */
#include <cstdio>

#include "input/ProteinHolder.h"
#include "util/tools.h"

bool ProteinHolder::_WriteBLASTMatrixBin(unsigned pairIdx, const std::string& path)
{
    if (settings.noWorkfiles)
        return false;
    return blastMatrices[pairIdx].writeToFile(path, true);
}

bool ProteinHolder::_ReadBLASTMatrixBin(unsigned pairIdx, const std::string& path)
{
    return blastMatrices[pairIdx].readFromFile(path);
}
