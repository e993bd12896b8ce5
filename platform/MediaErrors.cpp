/*
 * Trims a framework message from its end: "No file. " becomes "No file".
 */
#include "platform/MediaErrors.h"

namespace platform {

std::string MediaErrorText(const char* frameworkText)
{
    std::string text = frameworkText ? frameworkText : "";
    while (!text.empty()) {
        // Unsigned, so that UTF-8 bytes from 0x80 up are kept.
        const auto last = static_cast<unsigned char>(text.back());
        if (last > ' ' && last != '.' && last != 0x7f)
            break;
        text.pop_back();
    }
    return text;
}

} // namespace platform
