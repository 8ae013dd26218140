#pragma once
#include <string>

// What the command line sets for this run alone; never saved in a state file.
struct RunOptions {
    int maxSeconds = 0;
    int maxIterations = 0;
    int maxSameIterations = 0;
    int threadCount = 0;
    int noWorkfiles = 0;
    int noSave = 0;
    // --edge-table: 1 writes the aligned network as an edge table, base.edgetable.tsv, at every save.
    int edgeTable = 0;
    int autosaveSeconds = 0;
    std::string resumeFile;
    std::string saveFile;
    std::string resultPrefix;
    std::string logFile;
    unsigned logInterval = 10;
    int acceptEmpty = 0;
    int createState = 0;
};
