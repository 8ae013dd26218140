#include "support/Console.h"

namespace korvel_test {

std::string withoutProgressBars(const std::string& text)
{
    std::string out;
    size_t k = 0;
    while (k < text.size()) {
        if (text[k] == '\r') {
            size_t close = text.find('\r', k + 1);
            k = close == std::string::npos ? text.size() : close + 1;
            // The bar's destructor ends its line with a lone line feed.
            if (k < text.size() && text[k] == '\n' && (out.empty() || out.back() == '\n'))
                ++k;
            continue;
        }
        out += text[k++];
    }
    return out;
}

} // namespace korvel_test
