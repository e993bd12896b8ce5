#include "ui/ShownName.h"

#include "platform/NameCase.h"

namespace ui {

QString ShownName(std::string_view bytes)
{
    constexpr char32_t replacement = 0xFFFD;
    std::u32string characters = platform::DecodeName(bytes, replacement);
    for (char32_t& c : characters) {
        if (c < 0x20)
            c += 0x2400; // the Control Pictures block, in the same order
        else if (c == 0x7F)
            c = 0x2421;
    }
    return QString::fromUcs4(characters.data(), static_cast<qsizetype>(characters.size()));
}

} // namespace ui
