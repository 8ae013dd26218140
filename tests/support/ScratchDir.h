#pragma once
// Scratch directories of the tests: every file a test writes, and every work file of the code
// under test, lands in a fresh directory under the system's temporary directory.
#include <gtest/gtest.h>

#include <string>

namespace korvel_test {

// A fresh directory, removed with its content by the destructor.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return _path; }
    // path() + "/" + name
    std::string file(const std::string& name) const;
    // Writes a file in the directory and returns its full name.
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::string _path;
};

// Makes dir the working directory for its lifetime, for code that reads and writes its work
// files relative to the current directory.
class InDirectory {
public:
    explicit InDirectory(const std::string& dir);
    ~InDirectory();
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::string _previous;
};

// Runs every test inside its own empty scratch directory.
class ScratchDirTest : public ::testing::Test {
protected:
    ScratchDirTest() : dir(_scratch.path()), _cwd(dir) {}
    // Copies a fixture of testData("input/data/...") into the directory and returns its new name.
    std::string copyFixture(const std::string& name) const;

    ScratchDir _scratch;
    const std::string dir;

private:
    InDirectory _cwd;
};

} // namespace korvel_test
