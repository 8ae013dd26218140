/*
 * Builds one shell command line from a quoted binary and its arguments, runs it with both output
 * streams redirected to files in the scratch directory, and reads those files back once the shell
 * has returned. The directory object must outlive the run, since its destructor deletes the tree
 * that holds the captured output.
 */
#pragma once
// Runs a built tool in a scratch directory and collects its exit status and output.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A fresh directory below the test temp directory, removed by the destructor.
class ScratchDir {
public:
    ScratchDir()
    {
        // mkdtemp fills in the trailing X characters in place, so it needs a writable,
        // null-terminated copy. If it fails, _path stays empty and the destructor removes nothing.
        std::string tmpl = testing::TempDir() + "korvel_quality_XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()))
            _path = buf.data();
    }
    ~ScratchDir()
    {
        if (!_path.empty())
            std::system(("rm -rf '" + _path + "'").c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return _path; }
    std::string file(const std::string& name) const { return _path + "/" + name; }
    void write(const std::string& name, const std::string& content) const
    {
        std::ofstream(file(name), std::ios::binary) << content;
    }

private:
    std::string _path;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs binary with args inside dir; stdout and stderr are kept apart.
inline ToolRun runTool(const std::string& binary, const std::vector<std::string>& args, const ScratchDir& dir)
{
    std::string cmd = "cd " + shellQuote(dir.path()) + " && " + shellQuote(binary);
    for (const std::string& a : args)
        cmd += " " + shellQuote(a);
    cmd += " >" + shellQuote(dir.file(".out")) + " 2>" + shellQuote(dir.file(".err"));
    ToolRun r;
    const int raw = std::system(cmd.c_str());
    // A binary the shell cannot find shows up as status 127; -1 means the shell itself did not
    // exit normally.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(dir.file(".out"));
    r.err = readFile(dir.file(".err"));
    return r;
}

inline std::string fixturePath(const std::string& name)
{
    return std::string(KORVEL_TEST_DATA_DIR) + "/quality/data/" + name;
}
