#include "util/HelpLine.h"

namespace {

const size_t COLUMN = 44;

} // namespace

std::string helpLine(const std::string& name, const std::string& params, const std::string& text)
{
    std::string line = (name.size() == 1 ? "  -" : "  --") + name;
    if (!params.empty())
        line += ' ' + params;
    line += line.size() + 1 < COLUMN ? std::string(COLUMN - line.size(), ' ') : std::string(1, ' ');
    return line + text + '\n';
}
