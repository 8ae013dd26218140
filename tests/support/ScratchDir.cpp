/*
 * Creates uniquely named temporary directories, writes files into them and switches the working
 * directory for a scope. ScratchDirTest destroys its members in reverse order, so the old working
 * directory returns before the scratch one is removed.
 */
#include "support/ScratchDir.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/Files.h"

namespace korvel_test {

ScratchDir::ScratchDir()
{
    const char* base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/korvel-test-XXXXXX";
    // mkdtemp overwrites the X characters in place, so templ then holds the real name.
    if (!mkdtemp(&templ[0]))
        throw std::runtime_error("mkdtemp failed");
    _path = templ;
}

ScratchDir::~ScratchDir()
{
    // With an error_code, remove_all reports filesystem errors without throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

std::string ScratchDir::file(const std::string& name) const
{
    return _path + "/" + name;
}

std::string ScratchDir::write(const std::string& name, const std::string& content) const
{
    const std::string full = file(name);
    writeFile(full, content);
    return full;
}

InDirectory::InDirectory(const std::string& dir)
{
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof(buf)) || chdir(dir.c_str()) != 0)
        throw std::runtime_error("cannot change into " + dir);
    _previous = buf;
}

InDirectory::~InDirectory()
{
    if (chdir(_previous.c_str()) != 0)
        ADD_FAILURE() << "cannot change back into " << _previous;
}

std::string ScratchDirTest::copyFixture(const std::string& name) const
{
    // "a/b.txt" is stored as "b.txt"; without a slash, npos + 1 wraps to 0 and keeps the whole
    // name.
    return _scratch.write(name.substr(name.rfind('/') + 1), readFile(testData("input/data/" + name)));
}

} // namespace korvel_test
