#pragma once
// Files of the tests: the checked-in fixtures and what the code under test writes.
#include <string>
#include <vector>

namespace korvel_test {

// A fixture below tests/, found through the compile-time KORVEL_TEST_DATA_DIR.
std::string testData(const std::string& path);
// The whole file, byte for byte ("" when it cannot be read).
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);
// The names in a directory, "." and ".." left out, in no particular order.
std::vector<std::string> listDir(const std::string& dir);
std::vector<std::string> splitLines(const std::string& text);

} // namespace korvel_test
