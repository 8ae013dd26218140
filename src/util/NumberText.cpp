#include "util/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

template <typename T, typename... Format>
bool parseWhole(std::string_view text, T& out, Format... format)
{
    if (text.empty())
        return false;
    // from_chars takes a leading '-' for every signed type and a leading zero run; a '+' or a
    // blank it refuses by itself.
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, format...);
    if (error != std::errc() || stop != end)
        return false;
    out = value;
    return true;
}

template <typename T>
bool parseReal(std::string_view text, T& out)
{
    // from_chars reads "inf" and "nan" too: a value that no table or score can hold.
    T value{};
    if (!parseWhole(text, value, std::chars_format::general) || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

} // namespace

bool parseWholeCount(std::string_view text, uint64_t& out)
{
    return !text.empty() && text[0] != '-' && parseWhole(text, out);
}

bool parseWholeInteger(std::string_view text, int64_t& out)
{
    return parseWhole(text, out);
}

bool parseFiniteReal(std::string_view text, double& out)
{
    return parseReal(text, out);
}

bool parseFiniteReal(std::string_view text, float& out)
{
    return parseReal(text, out);
}
