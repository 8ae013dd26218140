#pragma once
#include <string>
#include <vector>

// Similarity files registered per pair of groups (index pairIndex), read at preparation: either
// empty or one entry per pair, "" where a pair has none.
struct InputRegistrations {
    enum SeqSimFormat { SIMILARITY_LIST = 0, BLAST_TABLE = 1 };
    std::vector<std::string> seqSimFiles;
    // The group whose proteins stand in the file's first column.
    std::vector<unsigned> seqSimFirstGroups;
    std::vector<unsigned> seqSimFormats;
};
