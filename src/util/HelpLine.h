#pragma once
#include <string>

// One line of a program's --help: "  --name params", padded to a common column, then the sentence.
// A name of one letter is shown with one dash (-c), every other with two.
std::string helpLine(const std::string& name, const std::string& params, const std::string& text);
// The same for any left part: "  " + left, padded, then the sentence.
std::string helpRow(const std::string& left, const std::string& text);
