#include <cstdio>

#include "input/ProteinHolder.h"
#include "util/tools.h"

namespace {

// Keyed by the names and degrees of the group's nodes, so a rerun on the same network finds it.
std::string _MakeConnectivityMatrixFilename(const std::map<std::string, ProteinNode*>& nodes)
{
    uint32_t names = 1, degrees = 1;
    char text[64];
    for (const auto& entry : nodes) {
        const ProteinNode* n = entry.second;
        names = adler32Update(names, entry.first.c_str(), entry.first.size() + 1);
        const int len = snprintf(text, sizeof(text), "[%u/%u/%u]", n->degree(), n->outDegree(), n->inDegree());
        degrees = adler32Update(degrees, text, size_t(len));
    }
    snprintf(text, sizeof(text), "conn-matrix-%u-%u.bin", names, degrees);
    return text;
}

} // namespace

bool ProteinHolder::_WriteConnectivityMatrixBin(unsigned group)
{
    if (settings.noWorkfiles)
        return false;
    return connectivityMatrices[group].writeToFile(_MakeConnectivityMatrixFilename(nodesByName[group]), true);
}

bool ProteinHolder::_ReadConnectivityMatrixBin(unsigned group)
{
    Matrix<unsigned char>& m = connectivityMatrices[group];
    if (!m.readFromFile(_MakeConnectivityMatrixFilename(nodesByName[group])))
        return false;
    // The name is only a checksum; a table of another size would be indexed out of range.
    const uint32_t side = uint32_t(nodesByName[group].size() + 1);
    if (m.width != side || m.height != side) {
        m.clear();
        return false;
    }
    return true;
}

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
