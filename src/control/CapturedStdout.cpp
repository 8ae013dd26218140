/*
 * Points descriptor 1 at a temporary file and later back at its saved duplicate; without a
 * temporary file or duplicate, output is left alone.
 */
#include "control/CapturedStdout.h"

#include <unistd.h>

#include <iostream>

CapturedStdout::CapturedStdout() : _file(tmpfile())
{
    // Text still buffered from before would otherwise end up in the temporary file.
    std::cout.flush();
    fflush(stdout);
    _saved = _file ? dup(STDOUT_FILENO) : -1;
    if (_saved >= 0)
        dup2(fileno(_file), STDOUT_FILENO);
}

CapturedStdout::~CapturedStdout()
{
    Restore();
    if (_file)
        fclose(_file);
}

void CapturedStdout::Restore()
{
    // Makes a second call harmless, as when the destructor follows CopyToStderr.
    if (_saved < 0)
        return;
    std::cout.flush();
    fflush(stdout);
    dup2(_saved, STDOUT_FILENO);
    close(_saved);
    _saved = -1;
}

void CapturedStdout::CopyToStderr()
{
    Restore();
    if (!_file)
        return;
    rewind(_file);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof(buf), _file)) > 0;)
        fwrite(buf, 1, n, stderr);
}
