/*
 * Builds help rows, with helpLine joining dashes, name and parameters and helpRow padding them.
 */
#include "util/HelpLine.h"

namespace {

const size_t COLUMN = 44;

} // namespace

std::string helpLine(const std::string& name, const std::string& params, const std::string& text)
{
    return helpRow((name.size() == 1 ? "-" : "--") + name + (params.empty() ? "" : " " + params), text);
}

std::string helpRow(const std::string& left, const std::string& text)
{
    std::string line = "  " + left;
    // "  -c" gets 40 blanks; from 43 characters on, one.
    line += line.size() + 1 < COLUMN ? std::string(COLUMN - line.size(), ' ') : std::string(1, ' ');
    return line + text + '\n';
}
