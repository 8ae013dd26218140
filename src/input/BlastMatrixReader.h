#pragma once
#include <string>

class ProteinHolder;

// BLAST matrices of the groups a < b: the height and width, the entry list (1 or 2 for the group,
// then the protein name) and the rows of numbers. With useWorkfile the parsed matrix is cached in
// file + ".bin" (never written when work files are off). False, with a message, on a fault.
class BlastMatrixReader {
public:
    static bool Read(ProteinHolder& registry, unsigned a, unsigned b, const std::string& file, bool useWorkfile);
};
