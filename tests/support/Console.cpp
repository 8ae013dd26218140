/*
 * Keeps one capture open between the start and stop calls, which share it through a file-local
 * pointer, and strips redraws from collected text.
 */
#include "support/Console.h"

#include <memory>

namespace korvel_test {

namespace {

std::unique_ptr<Console::Capture> current;

} // namespace

void startCapture()
{
    current.reset(new Console::Capture);
}

std::string stopCapture()
{
    const std::string text = current ? current->Text() : std::string();
    current.reset();
    return text;
}

std::string withoutProgressBars(const std::string& text)
{
    std::string out;
    size_t k = 0;
    while (k < text.size()) {
        // Example: "a\n\r[=] 5% (1/20)\r\nb" becomes "a\nb". A redraw without its closing carriage
        // return drops the rest of the text.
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
