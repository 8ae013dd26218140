#pragma once

// The commit the build was configured from ("git describe --always --dirty"), or a note that the
// sources were no git checkout. Written by CMake into the build tree.
const char* buildCommit();
