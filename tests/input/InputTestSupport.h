#pragma once
// Shared scaffolding of the input tests: a scratch working directory, a registry with named
// groups, fixture paths and captured console output.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config/UserSettings.h"
#include "input/ProteinHolder.h"

namespace inputtest {

inline std::string fixture(const std::string& name)
{
    return std::string(KORVEL_TEST_DATA_DIR) + "/input/data/" + name;
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> listDir(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

// Every test runs inside its own empty directory, so work files never land in the source tree.
class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char buf[PATH_MAX];
        ASSERT_NE(getcwd(buf, sizeof(buf)), nullptr);
        _oldCwd = buf;
        std::string templ = (getenv("TMPDIR") ? std::string(getenv("TMPDIR")) : std::string("/tmp"))
                            + "/korvel-input-XXXXXX";
        ASSERT_NE(mkdtemp(&templ[0]), nullptr);
        dir = templ;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(_oldCwd.c_str()), 0);
        for (const std::string& n : listDir(dir))
            unlink((dir + "/" + n).c_str());
        rmdir(dir.c_str());
    }
    // Copies a fixture into the scratch directory (for readers that write next to their input).
    std::string copyFixture(const std::string& name)
    {
        const std::string base = name.substr(name.rfind('/') + 1);
        writeText(dir + "/" + base, readBytes(fixture(name)));
        return dir + "/" + base;
    }

    std::string dir;

private:
    std::string _oldCwd;
};

// A registry with settings sized for the given group names, as the group commands leave it.
struct Registry {
    explicit Registry(const std::vector<std::string>& names, unsigned forceUndirected = 1)
    {
        settings.groupCount = unsigned(names.size());
        settings.pairCount = settings.groupCount * (settings.groupCount - 1) / 2;
        settings.forceUndirectedEdges = forceUndirected;
        holder.reset(new ProteinHolder(settings));
        holder->SetupGroups(settings.groupCount);
        for (const std::string& n : names)
            holder->SetGroupName(n);
        holder->blastMatrices.resize(settings.pairCount);
    }
    ProteinHolder* operator->() { return holder.get(); }
    ProteinHolder& operator*() { return *holder; }
    ProteinNode* node(unsigned g, const std::string& name) { return holder->Get(g, name, false); }
    bool edge(unsigned g, const std::string& a, const std::string& b)
    {
        ProteinNode* na = node(g, a);
        ProteinNode* nb = node(g, b);
        return na && nb && na->successors.count(nb) && nb->predecessors.count(na);
    }

    UserSettings settings;
    std::unique_ptr<ProteinHolder> holder;
};

// Runs f with standard output captured and returns what it printed.
template <typename F>
std::string captured(F&& f)
{
    fflush(stdout);
    ::testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

} // namespace inputtest
