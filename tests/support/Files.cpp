/*
 * Small helpers over streams, stat and directory reads that report a failed read through an empty
 * result, so a caller that must tell a missing file from an empty one asks fileExists.
 */
#include "support/Files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace korvel_test {

std::string testData(const std::string& path)
{
    return std::string(KORVEL_TEST_DATA_DIR) + "/" + path;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

bool fileExists(const std::string& path)
{
    struct stat st;
    // stat follows symbolic links and accepts directories too, so a dangling link counts as
    // missing.
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> listDir(const std::string& dir)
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

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // A final line feed adds no empty line, but inner empty lines are kept: "a\n\nb\n" gives "a",
    // "" and "b".
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

} // namespace korvel_test
