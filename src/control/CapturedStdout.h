#pragma once
#include <cstdio>

// Sends what the process writes to standard output into a temporary file, from construction
// until Restore(), so that a tool whose standard output is its result can run the readers, which
// report on standard output. CopyToStderr() shows the captured text when it is needed after all.
class CapturedStdout {
public:
    CapturedStdout();
    ~CapturedStdout();
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;

    void Restore();
    void CopyToStderr();

private:
    FILE* _file;
    int _saved;
};
